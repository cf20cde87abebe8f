#include "audio_file/wav_header.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

namespace tovel_engine {
namespace {

std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads up to `size` bytes at `offset`; returns the count read (short only at the end of the file).
hb::Result<std::size_t, std::string> read_at(int fd, std::uint64_t offset, std::uint8_t* out, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const std::uint64_t at = offset + done;
    if (at > static_cast<std::uint64_t>(INT64_MAX)) break;
    const ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(at));
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("read error: " + std::error_code(errno, std::system_category()).message());
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

}  // namespace

hb::Result<WavHeader, std::string> read_wav_header(int fd) {
  std::uint8_t riff[12];
  auto got = read_at(fd, 0, riff, sizeof riff);
  if (!got) return std::unexpected(got.error());
  if (*got < sizeof riff || std::memcmp(riff, "RIFF", 4) != 0) return std::unexpected(std::string("not a RIFF file"));
  if (std::memcmp(riff + 8, "WAVE", 4) != 0) return std::unexpected(std::string("not a WAVE file"));

  WavHeader header;
  bool have_fmt = false;
  std::optional<std::uint64_t> data_offset;
  std::uint64_t data_size = 0;
  std::uint64_t pos = 12;
  for (;;) {
    std::uint8_t chunk[8];
    got = read_at(fd, pos, chunk, sizeof chunk);
    if (!got) return std::unexpected(got.error());
    if (*got < sizeof chunk) break;
    const std::uint64_t size = le32(chunk + 4);
    const std::uint64_t body = pos + 8;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && !have_fmt) {
      if (size < 16) return std::unexpected(std::string("fmt chunk too short"));
      std::uint8_t fmt[40] = {};
      const std::size_t want = size < sizeof fmt ? static_cast<std::size_t>(size) : sizeof fmt;
      got = read_at(fd, body, fmt, want);
      if (!got) return std::unexpected(got.error());
      if (*got < 16) return std::unexpected(std::string("fmt chunk cut short"));
      header.format_tag = le16(fmt);
      header.channels = le16(fmt + 2);
      header.sample_rate = le32(fmt + 4);
      header.bits_per_sample = le16(fmt + 14);
      if (header.format_tag == kWavFormatExtensible) {
        // cbSize, valid bits, channel mask, then the sub-format GUID whose first two bytes are the tag.
        if (*got < 26) return std::unexpected(std::string("extensible fmt chunk too short"));
        header.format_tag = le16(fmt + 24);
      }
      have_fmt = true;
    } else if (std::memcmp(chunk, "data", 4) == 0 && !data_offset) {
      data_offset = body;
      data_size = size;
    }
    if (have_fmt && data_offset) break;
    pos = body + size + (size & 1u);
  }
  if (!have_fmt) return std::unexpected(std::string("no fmt chunk"));
  if (!data_offset) return std::unexpected(std::string("no data chunk"));
  header.data_offset = *data_offset;
  header.data_size = data_size;
  return header;
}

}  // namespace tovel_engine

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "audio_file/wav_header.h"

namespace tovel_engine {
namespace {

std::string le(std::uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  return out;
}

std::string chunk(const std::string& id, const std::string& body) {
  std::string out = id + le(body.size(), 4) + body;
  if (body.size() % 2 == 1) out.push_back('\0');
  return out;
}

std::string fmt_body(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint16_t bits) {
  const std::uint32_t align = channels * bits / 8u;
  return le(tag, 2) + le(channels, 2) + le(rate, 4) + le(rate * align, 4) + le(align, 2) + le(bits, 2);
}

std::string riff(const std::string& chunks) { return "RIFF" + le(4 + chunks.size(), 4) + "WAVE" + chunks; }

// Reads the header of `bytes` through an anonymous in-memory file.
hb::Result<WavHeader, std::string> read_bytes(const std::string& bytes) {
  const int fd = memfd_create("wav", 0);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  auto header = read_wav_header(fd);
  ::close(fd);
  return header;
}

TEST(ReadWavHeader, SkipsUnknownChunksWithTheirPadByte) {
  // An odd-sized chunk before fmt and one between fmt and data: each is followed by a pad byte.
  const std::string data(12, '\x01');
  const std::string file = riff(chunk("JUNK", std::string(3, 'j')) + chunk("fmt ", fmt_body(1, 2, 44100, 24)) +
                                chunk("LIST", std::string(5, 'l')) + chunk("data", data));
  auto header = read_bytes(file);
  ASSERT_TRUE(header) << header.error();
  EXPECT_EQ(header->format_tag, 1);
  EXPECT_EQ(header->channels, 2);
  EXPECT_EQ(header->sample_rate, 44100u);
  EXPECT_EQ(header->bits_per_sample, 24);
  EXPECT_EQ(header->data_offset, 12u + (8 + 3 + 1) + (8 + 16) + (8 + 5 + 1) + 8);
  EXPECT_EQ(header->data_size, 12u);
}

TEST(ReadWavHeader, TakesTheSubFormatTagOfAnExtensibleFmt) {
  std::string ext = fmt_body(0xFFFE, 6, 48000, 32) + le(22, 2) + le(32, 2) + le(0x3F, 4);
  // Sub-format GUID: the tag in its first two bytes (IEEE float), then the fixed tail.
  ext += le(3, 2) + std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
  auto header = read_bytes(riff(chunk("fmt ", ext) + chunk("data", std::string(24, '\0'))));
  ASSERT_TRUE(header) << header.error();
  EXPECT_EQ(header->format_tag, 3);
  EXPECT_EQ(header->channels, 6);
  EXPECT_EQ(header->bits_per_sample, 32);
}

TEST(ReadWavHeader, KeepsTheDeclaredDataSizeOfACutFile) {
  std::string file = riff(chunk("fmt ", fmt_body(1, 1, 8000, 16)) + chunk("data", std::string(100, '\0')));
  file.resize(file.size() - 60);
  auto header = read_bytes(file);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->data_size, 100u);
}

TEST(ReadWavHeader, RefusesBrokenFiles) {
  const std::string fmt = chunk("fmt ", fmt_body(1, 1, 8000, 16));
  struct Case {
    std::string bytes;
    const char* error;
  } cases[] = {
      {"", "not a RIFF file"},
      {"RIFF\x04\x00\x00\x00", "not a RIFF file"},
      {"RIFX" + le(4, 4) + "WAVE", "not a RIFF file"},
      {"RIFF" + le(4, 4) + "AVI ", "not a WAVE file"},
      {riff(fmt), "no data chunk"},
      {riff(chunk("data", "ab")), "no fmt chunk"},
      {riff(chunk("fmt ", std::string(14, '\0')) + chunk("data", "")), "fmt chunk too short"},
      {riff("fmt " + le(16, 4) + std::string(10, '\0')), "fmt chunk cut short"},
      {riff(chunk("fmt ", fmt_body(0xFFFE, 1, 8000, 16) + le(0, 2)) + chunk("data", "")),
       "extensible fmt chunk too short"},
      // A chunk size that points far past the end of the file ends the search.
      {riff("LIST" + le(0xFFFFFFFF, 4) + fmt), "no fmt chunk"},
  };
  for (const auto& c : cases) {
    auto header = read_bytes(c.bytes);
    ASSERT_FALSE(header) << c.error;
    EXPECT_EQ(header.error(), c.error);
  }
}

TEST(ReadWavHeader, ReportsReadErrors) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  auto header = read_wav_header(fds[0]);
  ::close(fds[0]);
  ::close(fds[1]);
  ASSERT_FALSE(header);
  EXPECT_EQ(header.error(), "read error: Illegal seek");
}

}  // namespace
}  // namespace tovel_engine

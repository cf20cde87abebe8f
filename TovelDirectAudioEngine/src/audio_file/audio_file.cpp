#include "audio_file/audio_file.h"

#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <array>
#include <limits>
#include <memory>
#include <string_view>

#include "audio_file/wav_header.h"
#include "common/text.h"

namespace tovel_engine {
namespace {

constexpr std::array<std::string_view, 12> kDecodedExtensions = {
    "flac", "ogg", "oga", "opus", "mp3", "aif", "aiff", "aifc", "au", "snd", "caf", "w64"};

std::string extension_of(const std::filesystem::path& path) {
  std::string ext = hb::path_to_text(path.extension());
  if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
  return hb::ascii_lower(ext);
}

struct SndFileCloser {
  void operator()(SNDFILE* f) const noexcept { sf_close(f); }
};
using SndFilePtr = std::unique_ptr<SNDFILE, SndFileCloser>;

struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

void fill_from_wav(const std::filesystem::path& path, AudioFileInfo& info) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  FdCloser closer{fd};
  auto header = read_wav_header(fd);
  if (!header) return;
  info.sample_rate = header->sample_rate;
  info.channels = header->channels;
  const std::uint64_t frame_bytes = static_cast<std::uint64_t>(header->channels) * (header->bits_per_sample / 8u);
  info.frames = frame_bytes == 0 ? 0 : header->data_size / frame_bytes;
}

void fill_from_decoder(const std::filesystem::path& path, AudioFileInfo& info) {
  SF_INFO sfinfo{};
  SndFilePtr file(sf_open(path.c_str(), SFM_READ, &sfinfo));
  if (!file || sfinfo.channels <= 0 || sfinfo.channels > std::numeric_limits<std::uint16_t>::max()) return;
  info.sample_rate = sfinfo.samplerate > 0 ? static_cast<std::uint32_t>(sfinfo.samplerate) : 0;
  info.channels = static_cast<std::uint16_t>(sfinfo.channels);
  info.frames = sfinfo.frames > 0 ? static_cast<std::uint64_t>(sfinfo.frames) : 0;
}

}  // namespace

hb::Result<AudioFileInfo, std::string> probe_audio_file(const std::filesystem::path& path,
                                                        const RaufHeaderReader& rauf) {
  AudioFileInfo info;
  info.format = extension_of(path);
  if (info.format == "wav" || info.format == "wave") {
    info.format = "wav";
    info.source_kind = kAudioSourceWav;
    fill_from_wav(path, info);
  } else if (info.format == "rauf") {
    info.source_kind = kAudioSourceRauf;
    if (auto header = rauf.read_rauf_header(path)) {
      info.sample_rate = header->sample_rate;
      info.channels = header->channels;
      info.frames = header->frame_count_known ? header->frame_count : 0;
    }
  } else {
    bool known = false;
    for (auto ext : kDecodedExtensions) known = known || ext == info.format;
    if (!known) return std::unexpected("unknown audio file extension '" + info.format + "'");
    info.source_kind = kAudioSourceDecoded;
    fill_from_decoder(path, info);
  }
  if (info.sample_rate > 0) info.duration_seconds = static_cast<double>(info.frames) / info.sample_rate;
  return info;
}

hb::Result<DecodedAudio, std::string> decode_audio_file(const std::filesystem::path& path) {
  SF_INFO sfinfo{};
  SndFilePtr file(sf_open(path.c_str(), SFM_READ, &sfinfo));
  if (!file) return std::unexpected(std::string(sf_strerror(nullptr)));
  if (sfinfo.channels <= 0 || sfinfo.channels > std::numeric_limits<std::uint16_t>::max()) {
    return std::unexpected("unsupported channel count " + std::to_string(sfinfo.channels));
  }
  auto decoded = hb::catch_exceptions([&]() -> hb::Result<DecodedAudio, std::string> {
    DecodedAudio out;
    out.channels = static_cast<std::uint16_t>(sfinfo.channels);
    out.sample_rate = sfinfo.samplerate > 0 ? static_cast<std::uint32_t>(sfinfo.samplerate) : 0;
    constexpr sf_count_t kChunkFrames = 65536;
    for (;;) {
      const std::size_t at = out.samples.size();
      out.samples.resize(at + static_cast<std::size_t>(kChunkFrames) * out.channels);
      const sf_count_t n = sf_readf_float(file.get(), out.samples.data() + at, kChunkFrames);
      out.samples.resize(at + static_cast<std::size_t>(n > 0 ? n : 0) * out.channels);
      if (n <= 0) break;
    }
    if (sf_error(file.get()) != SF_ERR_NO_ERROR) return std::unexpected(std::string(sf_strerror(file.get())));
    out.samples.shrink_to_fit();
    return out;
  });
  if (!decoded) return std::unexpected(decoded.error());
  return std::move(*decoded);
}

}  // namespace tovel_engine

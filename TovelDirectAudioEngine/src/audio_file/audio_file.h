#pragma once
// Audio file probe (by extension) and whole-file decode to interleaved 32-bit floats.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "audio_file/rauf_header.h"
#include "common/result.h"

namespace tovel_engine {

inline constexpr std::uint8_t kAudioSourceWav = 0;
inline constexpr std::uint8_t kAudioSourceRauf = 1;
inline constexpr std::uint8_t kAudioSourceDecoded = 2;

struct AudioFileInfo {
  std::string format;  // lower-case extension: "wav", "rauf", "flac" ...
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::uint64_t frames = 0;
  double duration_seconds = 0.0;
  std::uint8_t source_kind = kAudioSourceDecoded;
};

// Chooses the source kind by the file's extension (wav/wave, rauf, or a format the decoder
// reads); fails only for an unknown extension. The other fields are read from the file's header
// when it can be read and stay 0 otherwise: reading the audio reports the file's own faults.
hb::Result<AudioFileInfo, std::string> probe_audio_file(
    const std::filesystem::path& path, const RaufHeaderReader& rauf = default_rauf_header_reader());

struct DecodedAudio {
  std::vector<float> samples;  // interleaved
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint64_t frames() const noexcept { return channels == 0 ? 0 : samples.size() / channels; }
};

hb::Result<DecodedAudio, std::string> decode_audio_file(const std::filesystem::path& path);

}  // namespace tovel_engine

#pragma once
// RIFF/WAVE header reader: finds the "fmt " and "data" chunks, skipping every other chunk.
#include <cstdint>
#include <string>

#include "common/result.h"

namespace tovel_engine {

inline constexpr std::uint16_t kWavFormatExtensible = 0xFFFE;

struct WavHeader {
  // For WAVE_FORMAT_EXTENSIBLE, the tag of the sub-format (first two bytes of its GUID).
  std::uint16_t format_tag = 0;
  std::uint16_t channels = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t bits_per_sample = 0;
  // Byte offset of the data chunk's first sample and the size the chunk declares.
  std::uint64_t data_offset = 0;
  std::uint64_t data_size = 0;
};

// Reads from the open file descriptor `fd` by position (the file offset is not used or moved).
// Unknown chunks are skipped together with their pad byte; the search ends at the data chunk
// once the fmt chunk has been seen.
hb::Result<WavHeader, std::string> read_wav_header(int fd);

}  // namespace tovel_engine

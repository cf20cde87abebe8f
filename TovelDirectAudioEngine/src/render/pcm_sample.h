#pragma once
// Conversion of one PCM sample of a WAV data chunk to a 32-bit float.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/result.h"

namespace tovel_engine {

inline constexpr std::uint16_t kWavFormatPcm = 1;
inline constexpr std::uint16_t kWavFormatIeeeFloat = 3;

namespace pcm {

// Little-endian decoders of one sample at `p`; the caller guarantees the bytes are there.
inline float unsigned8(const std::uint8_t* p) noexcept {
  return static_cast<float>(static_cast<int>(p[0]) - 128) / 128.0f;
}
inline float signed16(const std::uint8_t* p) noexcept {
  const auto x = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
  return static_cast<float>(x) / 32768.0f;
}
inline float signed24(const std::uint8_t* p) noexcept {
  const std::uint32_t u = (static_cast<std::uint32_t>(p[0]) << 8) | (static_cast<std::uint32_t>(p[1]) << 16) |
                          (static_cast<std::uint32_t>(p[2]) << 24);
  return static_cast<float>(static_cast<std::int32_t>(u) >> 8) / 8388608.0f;
}
inline float signed32(const std::uint8_t* p) noexcept {
  const std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                          (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  return static_cast<float>(static_cast<std::int32_t>(u)) / 2147483648.0f;
}
inline float float32(const std::uint8_t* p) noexcept {
  std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                    (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
  float v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

// Limits to -1..1; NaN stays NaN.
inline float limit_unit(float v) noexcept {
  if (v < -1.0f) return -1.0f;
  if (v > 1.0f) return 1.0f;
  return v;
}

}  // namespace pcm

// The sample at `offset` of `data` (length `length`) for WAV format tag 1 (unsigned 8-bit, signed
// 16/24/32-bit integers) or 3 (32-bit IEEE float), limited to -1..1 (a NaN float stays NaN).
// Other tags or depths, and a sample that does not fit in the buffer, fail with a text.
hb::Result<float, std::string> pcm_sample_to_f32(const std::uint8_t* data, std::size_t length, std::size_t offset,
                                                 std::uint16_t format_tag, std::uint16_t bits_per_sample);

}  // namespace tovel_engine

#include "render/pcm_sample.h"

#include <fmt/format.h>

namespace tovel_engine {

hb::Result<float, std::string> pcm_sample_to_f32(const std::uint8_t* data, std::size_t length, std::size_t offset,
                                                 std::uint16_t format_tag, std::uint16_t bits_per_sample) {
  float (*decode)(const std::uint8_t*) noexcept = nullptr;
  if (format_tag == kWavFormatPcm) {
    switch (bits_per_sample) {
      case 8: decode = pcm::unsigned8; break;
      case 16: decode = pcm::signed16; break;
      case 24: decode = pcm::signed24; break;
      case 32: decode = pcm::signed32; break;
      default: break;
    }
  } else if (format_tag == kWavFormatIeeeFloat && bits_per_sample == 32) {
    decode = pcm::float32;
  }
  if (decode == nullptr) {
    return std::unexpected(
        fmt::format("unsupported PCM sample format: tag {} with {} bits", format_tag, bits_per_sample));
  }
  const std::size_t bytes = bits_per_sample / 8u;
  if (data == nullptr || offset > length || length - offset < bytes) {
    return std::unexpected(
        fmt::format("PCM sample at offset {} does not fit in a buffer of {} bytes", offset, length));
  }
  return pcm::limit_unit(decode(data + offset));
}

}  // namespace tovel_engine

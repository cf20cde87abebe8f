#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/pcm_sample.h"

namespace tovel_engine {
namespace {

TEST(PcmSampleToF32, ConvertsEachFormat) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::uint16_t tag;
    std::uint16_t bits;
    float expected;
  } cases[] = {
      {{0x00}, 1, 8, -1.0f},
      {{0x80}, 1, 8, 0.0f},
      {{0xFF}, 1, 8, 127.0f / 128.0f},
      {{0x00, 0x80}, 1, 16, -1.0f},
      {{0xFF, 0x7F}, 1, 16, 32767.0f / 32768.0f},
      {{0x01, 0x00}, 1, 16, 1.0f / 32768.0f},
      {{0x00, 0x00, 0x80}, 1, 24, -1.0f},
      {{0xFF, 0xFF, 0xFF}, 1, 24, -1.0f / 8388608.0f},
      {{0x00, 0x00, 0x40}, 1, 24, 0.5f},
      {{0x00, 0x00, 0x00, 0x80}, 1, 32, -1.0f},
      // 2^31 - 1 rounds to 2^31 as a float: exactly 1.
      {{0xFF, 0xFF, 0xFF, 0x7F}, 1, 32, 1.0f},
      {{0x00, 0x00, 0x00, 0x3F}, 3, 32, 0.5f},
      // Floats beyond full scale are limited.
      {{0x00, 0x00, 0x00, 0x40}, 3, 32, 1.0f},
      {{0x00, 0x00, 0x80, 0xFF}, 3, 32, -1.0f},
  };
  for (const auto& c : cases) {
    auto v = pcm_sample_to_f32(c.bytes.data(), c.bytes.size(), 0, c.tag, c.bits);
    ASSERT_TRUE(v.has_value()) << v.error();
    EXPECT_EQ(*v, c.expected) << "tag " << c.tag << " bits " << c.bits;
  }
}

TEST(PcmSampleToF32, ReadsAtOffsetAndKeepsNan) {
  const std::uint8_t bytes[] = {0xAA, 0x00, 0x40, 0x00, 0x00, 0xC0, 0x7F};
  auto v = pcm_sample_to_f32(bytes, sizeof bytes, 1, 1, 16);
  ASSERT_TRUE(v);
  EXPECT_EQ(*v, 0.5f);
  auto nan = pcm_sample_to_f32(bytes, sizeof bytes, 3, 3, 32);
  ASSERT_TRUE(nan);
  EXPECT_TRUE(std::isnan(*nan));
}

TEST(PcmSampleToF32, RefusesUnknownFormatsAndShortBuffers) {
  const std::uint8_t bytes[4] = {};
  EXPECT_EQ(pcm_sample_to_f32(bytes, 4, 0, 1, 12).error(), "unsupported PCM sample format: tag 1 with 12 bits");
  EXPECT_EQ(pcm_sample_to_f32(bytes, 4, 0, 3, 16).error(), "unsupported PCM sample format: tag 3 with 16 bits");
  EXPECT_EQ(pcm_sample_to_f32(bytes, 4, 0, 2, 16).error(), "unsupported PCM sample format: tag 2 with 16 bits");
  EXPECT_EQ(pcm_sample_to_f32(bytes, 4, 2, 1, 24).error(),
            "PCM sample at offset 2 does not fit in a buffer of 4 bytes");
  EXPECT_FALSE(pcm_sample_to_f32(bytes, 4, 5, 1, 8));
  EXPECT_FALSE(pcm_sample_to_f32(bytes, 4, SIZE_MAX, 1, 8));
  EXPECT_FALSE(pcm_sample_to_f32(nullptr, 0, 0, 1, 8));
}

}  // namespace
}  // namespace tovel_engine

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "soundfont/soundfont_envelope.h"

namespace tovel_midi {
namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(SoundfontEnvelope, SanitizeClampsEachStageAndReplacesNonFinite) {
  struct Case {
    SoundfontEnvelope in;
    SoundfontEnvelope out;
  };
  const Case cases[] = {
      {{12.5f, 300.0f, 0.4f, 800.0f}, {12.5f, 300.0f, 0.4f, 800.0f}},
      {{-5.0f, 20000.0f, kNaN, kInf}, {0.0f, 10000.0f, 1.0f, 0.0f}},
      {{kNaN, -kInf, 1.5f, -0.1f}, {0.0f, 0.0f, 1.0f, 0.0f}},
      {{10000.0f, 0.0f, -kInf, 10000.5f}, {10000.0f, 0.0f, 1.0f, 10000.0f}},
      {{kInf, kInf, -2.0f, kNaN}, {0.0f, 0.0f, 0.0f, 0.0f}},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_soundfont_envelope(c.in), c.out);
}

}  // namespace
}  // namespace tovel_midi

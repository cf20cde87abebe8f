#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "components/timeline/state/pitch_curve.h"

namespace tovel_ui {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

PitchCurvePoint pt(float time, float value, std::uint8_t interpolation = 0, std::uint64_t id = 0) {
  return PitchCurvePoint{id, time, value, interpolation};
}

TEST(PitchCurveValue, TableOfShapes) {
  const std::vector<PitchCurvePoint> linear = {pt(0, 0), pt(1, 100)};
  const std::vector<PitchCurvePoint> hold = {pt(0, 10, 7), pt(1, 100)};
  const std::vector<PitchCurvePoint> same_time = {pt(0, 0), pt(0.5f, 10), pt(0.5f, 70), pt(1, 0)};
  const std::vector<PitchCurvePoint> one = {pt(0.25f, 42)};
  struct Case {
    const char* what;
    const std::vector<PitchCurvePoint>* curve;
    float t;
    float expected;
  } cases[] = {
      {"linear middle", &linear, 0.25f, 25},
      {"before first", &linear, -3, 0},
      {"after last", &linear, 9, 100},
      {"hold keeps first value", &hold, 0.9f, 10},
      {"one point anywhere", &one, -5, 42},
      {"one point late", &one, 100, 42},
      {"exact point time", &linear, 1, 100},
      // The last point at 0.5 is found, so the segment runs from 70 to 0.
      {"equal times take the later", &same_time, 0.75f, 35},
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(pitch_curve_value_at(*c.curve, c.t), c.expected) << c.what;
  }
  EXPECT_EQ(pitch_curve_value_at({}, 3), 0.0f);
}

TEST(PitchCurveValue, ZeroLengthSegmentGivesSecondValue) {
  // Points at 0 and 1e-8 apart: anything in between gives the second one.
  const std::vector<PitchCurvePoint> c = {pt(0, 0), pt(1e-8f, 50), pt(2, 0)};
  EXPECT_EQ(pitch_curve_value_at(c, 5e-9f), 50.0f);
}

TEST(PitchCurveTangent, PeakIsFlatAndSlopesAreBounded) {
  // 0 -> 100 -> 0: the peak at index 1 gets a zero tangent.
  const std::vector<PitchCurvePoint> peak = {pt(0, 0, 1), pt(1, 100, 1), pt(2, 0, 1)};
  EXPECT_EQ(pitch_curve_tangent_at(peak, 1), 0.0f);
  EXPECT_FLOAT_EQ(pitch_curve_tangent_at(peak, 0), 100.0f);
  EXPECT_EQ(pitch_curve_tangent_at(peak, 3), 0.0f);
  // Monotone: mean of 100 and 10 is 55, bound 3 * 10 = 30.
  const std::vector<PitchCurvePoint> rise = {pt(0, 0, 1), pt(1, 100, 1), pt(2, 110, 1)};
  EXPECT_FLOAT_EQ(pitch_curve_tangent_at(rise, 1), 30.0f);
  // A single steep slope is clamped to 4800 cents per beat.
  const std::vector<PitchCurvePoint> steep = {pt(0, 0, 1), pt(0.01f, 2400, 1)};
  EXPECT_FLOAT_EQ(pitch_curve_tangent_at(steep, 0), 4800.0f);
  // A linear point contributes no slope to its right.
  const std::vector<PitchCurvePoint> mixed = {pt(0, 0, 0), pt(1, 100, 1)};
  EXPECT_EQ(pitch_curve_tangent_at(mixed, 1), 0.0f);
}

TEST(PitchCurveValue, SmoothSegmentStaysWithinItsEnds) {
  const std::vector<PitchCurvePoint> c = {pt(0, 0, 1), pt(1, 100, 1), pt(2, 0, 1)};
  for (int i = 0; i <= 200; ++i) {
    const float t = static_cast<float>(i) / 100.0f;
    const float v = pitch_curve_value_at(c, t);
    EXPECT_GE(v, -1e-3f) << t;
    EXPECT_LE(v, 100.0f + 1e-3f) << t;
  }
  // Hermite with m0 = 100 (one-sided), m1 = 0 at u = 0.5: 0.125 * 100 + 0.5 * 100 = 62.5.
  EXPECT_NEAR(pitch_curve_value_at(c, 0.5f), 62.5f, 1e-4f);
}

TEST(PitchCurveValue, DamagedPointsStillGiveFiniteValues) {
  const std::vector<std::vector<PitchCurvePoint>> curves = {
      {pt(kNaN, 10), pt(1, 20)},
      {pt(0, kNaN), pt(1, 20, 1), pt(2, kInf, 1)},
      {pt(0, 0, 1), pt(kInf, 5, 1)},
      {pt(-kInf, 3e38f, 0), pt(0, -3e38f, 0), pt(1, 3e38f, 1)},
      {pt(0, 3e38f, 1), pt(1e-30f, -3e38f, 1), pt(1e38f, 3e38f, 1)},
      {pt(kNaN, kNaN)},
  };
  const float times[] = {kNaN, -kInf, kInf, -1, 0, 0.5f, 1, 1.5f, 3e38f};
  for (std::size_t i = 0; i < curves.size(); ++i) {
    for (const float t : times) {
      EXPECT_TRUE(std::isfinite(pitch_curve_value_at(curves[i], t))) << "curve " << i << " t " << t;
    }
    for (std::size_t k = 0; k <= curves[i].size(); ++k) {
      EXPECT_FALSE(std::isnan(pitch_curve_tangent_at(curves[i], k)));
    }
  }
  // The damaged point is skipped: the first curve evaluates as the single point 20.
  EXPECT_EQ(pitch_curve_value_at(curves[0], 0), 20.0f);
}

TEST(SetPitchCurvePoint, MovesNearbyPointOrInserts) {
  std::vector<PitchCurvePoint> c = {pt(1, 0, 0, 7)};
  set_pitch_curve_point(c, 1.01f, 50);
  ASSERT_EQ(c.size(), 1u);
  EXPECT_EQ(c[0].id, 7u);
  EXPECT_EQ(c[0].time, 1.01f);
  EXPECT_EQ(c[0].value, 50.0f);
  EXPECT_EQ(c[0].interpolation, 1);

  set_pitch_curve_point(c, 1.01f + 0.011f, 60);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c[0].id, 7u);
  EXPECT_NE(c[1].id, 7u);
  EXPECT_EQ(c[1].value, 60.0f);

  set_pitch_curve_point(c, -4, 9000);  // time 0, cents clamped; inserted first
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c[0].time, 0.0f);
  EXPECT_EQ(c[0].value, 2400.0f);
  set_pitch_curve_point(c, 0.5f, -9000);
  EXPECT_EQ(c[1].value, -2400.0f);
  for (std::size_t i = 1; i < c.size(); ++i) EXPECT_LE(c[i - 1].time, c[i].time);
}

TEST(SetPitchCurvePoint, NearerCandidateWinsAndTieGoesToEarlier) {
  std::vector<PitchCurvePoint> c = {pt(1.0f, 0, 0, 1), pt(1.016f, 0, 0, 2)};
  set_pitch_curve_point(c, 1.012f, 5);  // 0.012 from #1 (too far), 0.004 from #2
  EXPECT_EQ(c[1].value, 5.0f);
  EXPECT_EQ(c[0].value, 0.0f);
  std::vector<PitchCurvePoint> tie = {pt(1.0f, 0, 0, 1), pt(1.01f, 0, 0, 2)};
  set_pitch_curve_point(tie, 1.005f, 8);
  EXPECT_EQ(tie[0].value, 8.0f);
  EXPECT_EQ(tie[1].value, 0.0f);
}

TEST(SetPitchCurvePoint, NonFiniteInputChangesNothing) {
  std::vector<PitchCurvePoint> c = {pt(1, 10, 0, 3)};
  const auto before = c;
  set_pitch_curve_point(c, kNaN, 5);
  set_pitch_curve_point(c, kInf, 5);
  set_pitch_curve_point(c, 1, kNaN);
  EXPECT_EQ(c, before);
}

TEST(PitchCurveRanges, ReplaceKeepsOutsidePointsAndSorts) {
  std::vector<PitchCurvePoint> c = {pt(0, 1, 0, 1), pt(1, 2, 0, 2), pt(2, 3, 0, 3), pt(3, 4, 0, 4)};
  replace_pitch_curve_range(c, 2.0f, 1.0f, {pt(2.5f, 9, 1, 10), pt(1.5f, 8, 1, 11)});
  std::vector<std::uint64_t> ids;
  for (const auto& p : c) ids.push_back(p.id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 11, 10, 4}));
}

TEST(PitchCurveRanges, SmoothUsesOldValuesAndNeedsThreePoints) {
  std::vector<PitchCurvePoint> two = {pt(0, 0), pt(1, 100), pt(2, 0)};
  const auto before = two;
  smooth_pitch_curve_range(two, 0.5f, 2.0f);  // two points inside
  EXPECT_EQ(two, before);

  std::vector<PitchCurvePoint> c = {pt(0, 0), pt(1, 100), pt(2, 0), pt(3, 40)};
  smooth_pitch_curve_range(c, 3.0f, 0.0f);
  EXPECT_FLOAT_EQ(c[0].value, 25);   // (0 + 0 + 100) / 4, itself standing in for the missing left
  EXPECT_FLOAT_EQ(c[1].value, 50);   // (200 + 0 + 0) / 4
  EXPECT_FLOAT_EQ(c[2].value, 35);   // (0 + 100 + 40) / 4
  EXPECT_FLOAT_EQ(c[3].value, 30);   // (80 + 0 + 40) / 4
  for (const auto& p : c) EXPECT_EQ(p.interpolation, 1);
}

TEST(PitchCurveRanges, VibratoShape) {
  const auto zero = vibrato_pitch_points(1.0f, 1.0f, 0.0f);
  ASSERT_EQ(zero.size(), 3u);
  for (const auto& p : zero) EXPECT_EQ(p.time, 1.0f);

  const auto v = vibrato_pitch_points(0.0f, 1.0f, 100.0f);
  ASSERT_EQ(v.size(), 17u);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const double f = static_cast<double>(i) / 16.0;
    EXPECT_NEAR(v[i].time, f, 1e-6);
    EXPECT_NEAR(v[i].value, 100.0 + 26.0 * std::sin(2.0 * M_PI * 4.0 * f), 1e-3);
    EXPECT_EQ(v[i].interpolation, 1);
    if (i > 0) {
      EXPECT_GT(v[i].id, v[i - 1].id);
    }
  }
  // A huge range is bounded instead of exhausting memory.
  EXPECT_LE(vibrato_pitch_points(0.0f, 3e38f, 0.0f).size(), kMaxVibratoPoints);
  const auto clamped = vibrato_pitch_points(0.0f, 0.25f, 2390.0f);
  for (const auto& p : clamped) EXPECT_LE(p.value, 2400.0f);
}

}  // namespace
}  // namespace tovel_ui

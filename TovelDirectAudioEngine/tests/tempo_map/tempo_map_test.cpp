#include "tempo_map/tempo_map.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "common/audio_thread.h"
#include "common_testing/alloc_counter.h"

namespace tovel_engine {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
using P = TempoMapPoint;
constexpr TempoCurve Hold = TempoCurve::Hold;
constexpr TempoCurve Linear = TempoCurve::Linear;
constexpr TempoCurve Smooth = TempoCurve::Smooth;

TEST(TempoMap, ConstantMapWithoutPoints) {
  TempoMap map({}, 120.0);
  ASSERT_EQ(map.segments().size(), 1u);
  const TempoSegment& s = map.segments()[0];
  EXPECT_EQ(s.start_beat, 0.0);
  EXPECT_EQ(s.end_beat, kInf);
  EXPECT_EQ(s.start_bpm, 120.0);
  EXPECT_EQ(s.end_bpm, 120.0);
  EXPECT_EQ(map.revision(), 1u);
  EXPECT_DOUBLE_EQ(map.beats_to_seconds(4.0), 2.0);
  EXPECT_DOUBLE_EQ(map.seconds_to_beats(2.0), 4.0);
  EXPECT_EQ(map.bpm_at_beat(100.0), 120.0);

  TempoMap fallback;
  EXPECT_TRUE(same_segments(fallback.segments(), map.segments()));
}

TEST(TempoMap, PointsSortedDedupedAndClamped) {
  TempoMap map({P{4.0, 2000.0, Hold}, P{0.0, 5.0, Hold}, P{1e-10, 300.0, Hold}}, 120.0);
  ASSERT_EQ(map.points().size(), 2u);
  EXPECT_EQ(map.points()[0].beat, 0.0);
  EXPECT_EQ(map.points()[0].bpm, 20.0);  // the first of the cluster survives
  EXPECT_EQ(map.points()[1].beat, 4.0);
  EXPECT_EQ(map.points()[1].bpm, 999.0);
  // Equal beats keep their given order before the duplicate is dropped.
  TempoMap same({P{2.0, 90.0, Hold}, P{0.0, 60.0, Hold}, P{2.0, 150.0, Hold}}, 120.0);
  ASSERT_EQ(same.points().size(), 2u);
  EXPECT_EQ(same.points()[1].bpm, 90.0);
}

TEST(TempoMap, DefaultTempoBeforeTheFirstPoint) {
  TempoMap map({P{8.0, 90.0, Hold}}, 120.0);
  ASSERT_EQ(map.segments().size(), 2u);
  EXPECT_EQ(map.segments()[0].start_bpm, 120.0);
  EXPECT_EQ(map.segments()[0].end_beat, 8.0);
  EXPECT_DOUBLE_EQ(map.beats_to_seconds(8.0), 4.0);
  EXPECT_DOUBLE_EQ(map.beats_to_seconds(12.0), 4.0 + 4.0 * 60.0 / 90.0);
  EXPECT_EQ(map.bpm_at_beat(9.0), 90.0);
}

TEST(TempoMap, LinearRamp) {
  TempoMap map({P{0.0, 60.0, Linear}, P{4.0, 120.0, Hold}}, 120.0);
  EXPECT_NEAR(map.beats_to_seconds(4.0), 4.0 * std::log(2.0), 1e-12);
  EXPECT_NEAR(map.beats_to_seconds(4.0), 2.7726, 5e-5);
  EXPECT_NEAR(map.beats_to_seconds(2.0), 4.0 * std::log(1.5), 1e-12);
  EXPECT_NEAR(map.beats_to_seconds(2.0), 1.6219, 5e-5);
  EXPECT_NEAR(map.seconds_to_beats(4.0 * std::log(2.0)), 4.0, 1e-12);
  EXPECT_NEAR(map.seconds_to_beats(4.0 * std::log(1.5)), 2.0, 1e-12);
  EXPECT_NEAR(map.bpm_at_beat(2.0), 90.0, 1e-12);
  EXPECT_EQ(map.bpm_at_beat(10.0), 120.0);
}

TEST(TempoMap, SmoothCurveIsSixteenPieces) {
  TempoMap map({P{0.0, 60.0, Smooth}, P{16.0, 140.0, Hold}}, 120.0);
  ASSERT_EQ(map.segments().size(), 17u);
  for (int k = 0; k < 16; ++k) {
    const double u = (k + 1) / 16.0;
    const TempoSegment& s = map.segments()[static_cast<std::size_t>(k)];
    EXPECT_DOUBLE_EQ(s.start_beat, k);
    EXPECT_DOUBLE_EQ(s.end_bpm, 60.0 + (3.0 - 2.0 * u) * u * u * 80.0);
    if (k > 0) {
      EXPECT_EQ(s.start_seconds, map.beats_to_seconds(k));
    }
  }
  EXPECT_EQ(map.segments()[16].start_bpm, 140.0);
  // A hold point gives one constant segment.
  TempoMap hold({P{0.0, 60.0, Hold}, P{16.0, 140.0, Hold}}, 120.0);
  ASSERT_EQ(hold.segments().size(), 2u);
  EXPECT_EQ(hold.segments()[0].end_bpm, 60.0);
}

TEST(TempoMap, NegativeAndNonFiniteInputs) {
  TempoMap map({P{0.0, 60.0, Linear}, P{4.0, 120.0, Hold}}, 120.0);
  struct Case {
    double value;
    double seconds;
    double beats;
    double bpm;
  };
  const Case cases[] = {
      {-3.0, 0.0, 0.0, 60.0},
      {-0.0, 0.0, 0.0, 60.0},
      {kNaN, 0.0, 0.0, 60.0},
      {-kInf, 0.0, 0.0, 60.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(map.beats_to_seconds(c.value), c.seconds) << c.value;
    EXPECT_EQ(map.seconds_to_beats(c.value), c.beats) << c.value;
    EXPECT_EQ(map.bpm_at_beat(c.value), c.bpm) << c.value;
  }
  EXPECT_EQ(map.beats_to_seconds(kInf), kInf);
  EXPECT_EQ(map.seconds_to_beats(kInf), kInf);
}

// A non-finite tempo would otherwise turn every later segment into NaN.
TEST(TempoMap, NonFiniteTemposAndBeatsAreMended) {
  TempoMap nan_default({}, kNaN);
  EXPECT_EQ(nan_default.default_bpm(), 120.0);
  EXPECT_DOUBLE_EQ(nan_default.beats_to_seconds(4.0), 2.0);
  EXPECT_EQ(TempoMap({}, kInf).default_bpm(), 120.0);
  EXPECT_EQ(TempoMap({}, -kInf).default_bpm(), 120.0);

  TempoMap map({P{0.0, 60.0, Linear}, P{kNaN, 90.0, Hold}, P{2.0, kNaN, Linear}, P{kInf, 200.0, Hold},
                P{4.0, -kInf, Hold}},
               kNaN);
  ASSERT_EQ(map.points().size(), 3u);
  EXPECT_EQ(map.points()[1].bpm, 120.0);
  EXPECT_EQ(map.points()[2].bpm, 120.0);
  for (const TempoSegment& s : map.segments()) {
    EXPECT_FALSE(std::isnan(s.start_seconds));
    EXPECT_FALSE(std::isnan(s.start_bpm));
    EXPECT_FALSE(std::isnan(s.end_bpm));
  }
  EXPECT_TRUE(std::isfinite(map.beats_to_seconds(100.0)));
  EXPECT_NEAR(map.seconds_to_beats(map.beats_to_seconds(3.0)), 3.0, 1e-12);
}

TEST(TempoMap, DecreasingRampInverts) {
  TempoMap map({P{0.0, 200.0, Linear}, P{3.0, 40.0, Smooth}, P{5.0, 300.0, Hold}}, 120.0);
  for (double b : {0.25, 1.0, 2.999, 3.0, 3.7, 4.9, 8.0}) {
    EXPECT_NEAR(map.seconds_to_beats(map.beats_to_seconds(b)), b, 1e-9) << b;
  }
}

TEST(TempoMap, PointsAtNegativeBeatsStartTheMap) {
  TempoMap map({P{-4.0, 60.0, Hold}, P{0.0, 120.0, Hold}}, 90.0);
  EXPECT_EQ(map.segments().front().start_beat, -4.0);
  // Beat 0 lies four beats at 60 BPM after the map's start.
  EXPECT_DOUBLE_EQ(map.beats_to_seconds(0.0), 4.0);
  EXPECT_DOUBLE_EQ(map.beats_to_seconds(-2.0), 4.0);
}

TEST(TempoMap, FromPointsMapsCurveNumbers) {
  const TempoPointInput pts[] = {{0.0, 60.0, 1}, {4.0, 120.0, 7}, {8.0, 60.0, 2}, {12.0, 90.0, 0}};
  const TempoSegmentsAndRevision r = tempo_map_from_points(120.0, pts);
  EXPECT_EQ(r.revision, 1u);
  // Linear (1 piece) + hold (1) + smooth (16) + last.
  ASSERT_EQ(r.segments.size(), 19u);
  EXPECT_EQ(r.segments[1].start_bpm, r.segments[1].end_bpm);
  EXPECT_EQ(tempo_curve_from_number(255), TempoCurve::Hold);
  EXPECT_EQ(tempo_curve_from_number(-1), TempoCurve::Hold);

  const TempoSegmentsAndRevision none = tempo_map_from_points(1200.0, {});
  ASSERT_EQ(none.segments.size(), 1u);
  EXPECT_EQ(none.segments[0].start_bpm, 999.0);
}

TEST(TempoMap, SameSegmentsComparesAsNumbers) {
  std::vector<TempoSegment> a = TempoMap({P{0.0, 60.0, Linear}, P{4.0, 120.0, Hold}}, 120.0).segments();
  std::vector<TempoSegment> b = a;
  EXPECT_TRUE(same_segments(a, b));
  b[0].end_bpm = kNaN;
  EXPECT_FALSE(same_segments(b, b));
  b.pop_back();
  EXPECT_FALSE(same_segments(a, b));
}

// The render converts on the audio thread.
TEST(TempoMap, ConversionsDoNotAllocate) {
  const TempoMap map({P{0.0, 60.0, Smooth}, P{8.0, 140.0, Linear}, P{16.0, 90.0, Hold}}, 120.0);
  const std::uint64_t before = hb::testing::audio_thread_allocations();
  double sum = 0.0;
  {
    hb::AudioThreadScope scope;
    for (int i = 0; i < 1000; ++i) {
      const double b = i * 0.03;
      sum += map.seconds_to_beats(map.beats_to_seconds(b)) + map.bpm_at_beat(b);
    }
  }
  EXPECT_EQ(hb::testing::audio_thread_allocations(), before);
  EXPECT_TRUE(std::isfinite(sum));
}

TEST(DefaultBeatGrouping, Table) {
  using G = std::vector<std::uint16_t>;
  struct Case {
    std::uint16_t n;
    std::uint16_t d;
    G groups;
  };
  const Case cases[] = {
      {6, 8, {3, 3}},       {7, 8, {2, 2, 3}},    {11, 8, {2, 2, 2, 2, 3}}, {6, 4, {6}},
      {5, 6, {5}},          {0, 4, {1}},          {5, 8, {2, 3}},           {9, 8, {3, 3, 3}},
      {12, 8, {3, 3, 3, 3}}, {3, 8, {3}},         {4, 8, {4}},              {10, 8, {10}},
      {13, 8, {2, 2, 2, 2, 2, 3}}, {6, 12, {3, 3}}, {6, 7, {3, 3}},         {6, 9, {3, 3}},
      {6, 3, {6}},          {6, 0, {6}},          {6, 65535, {6}},          {100, 4, {100}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(default_beat_grouping(c.n, c.d), c.groups) << c.n << "/" << c.d;
  }
}

}  // namespace
}  // namespace tovel_engine

// Automation evaluation, fader texts, bar arithmetic and track sends.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "commands/automation_sync.h"
#include "commands/bar_math.h"
#include "commands/track_sends.h"
#include "model_builders.h"

namespace tovel_ui {
namespace {

using model_testing::make_track;

TEST(FaderDb, Texts) {
  struct Case {
    float position;
    const char* text;
  };
  const Case cases[] = {{0.0f, "-\u221e"},   {0.0005f, "-\u221e"}, {0.0015f, "-59.9"}, {1.0f, "+6.0"},
                        {0.5f, "-27.0"},     {kUnityFaderPosition, "+0.0"}, {NAN, "-\u221e"}, {7.0f, "+6.0"}};
  for (const auto& c : cases) EXPECT_EQ(format_fader_db(c.position), c.text) << c.position;
}

TEST(AutomationCurve, ShapesAndDamagedPoints) {
  std::vector<AutomationPoint> pts = {{1, 0.0f, 0.0f, 0.0f, 0, false}, {2, 4.0f, 1.0f, 0.0f, 0, false}};
  EXPECT_EQ(automation_curve_value_at({}, 1.0f, 0.7f), 0.7f);
  EXPECT_EQ(automation_curve_value_at(pts, -1.0f, 0.5f), 0.0f);
  EXPECT_EQ(automation_curve_value_at(pts, 9.0f, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(automation_curve_value_at(pts, 1.0f, 0.5f), 0.25f);
  pts[0].curve = 1;
  EXPECT_EQ(automation_curve_value_at(pts, 3.0f, 0.5f), 0.0f);
  pts[0].curve = 2;
  EXPECT_FLOAT_EQ(automation_curve_value_at(pts, 1.0f, 0.5f), (3.0f - 0.5f) * 0.0625f);
  pts[0].curve = 0;
  pts[0].tension = 1.0f;  // u^(2^2.5)
  EXPECT_NEAR(automation_curve_value_at(pts, 2.0f, 0.5f), std::pow(0.5f, std::exp2(2.5f)), 1e-6);
  pts[0].tension = NAN;
  EXPECT_FLOAT_EQ(automation_curve_value_at(pts, 1.0f, 0.5f), 0.25f);
  // Damaged values still give a finite value.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<AutomationPoint> bad = {{1, nan, nan, inf, 0, false}, {2, inf, 1.0f, 0.0f, 0, false}};
  for (float t : {nan, -inf, 0.0f, 3.0f, inf}) EXPECT_TRUE(std::isfinite(automation_curve_value_at(bad, t, 0.5f)));
}

TEST(AutomationCurve, VolumeFollowsReadLanes) {
  TimelineState s;
  s.tracks = {make_track("a"), make_track("b"), make_track("c")};
  s.tracks[0].automation_lanes = {model_testing::make_volume_lane({{0, 0.0f}, {4, 1.0f}})};
  s.tracks[1].automated_volume = 0.3f;  // no lane: back to the fader
  s.tracks[2].automation_read = false;
  s.tracks[2].automated_volume = 0.3f;  // not reading: left alone
  apply_volume_automation_at_beat(s, 2.0f, "seek");
  EXPECT_FLOAT_EQ(s.tracks[0].automated_volume, 0.5f);
  EXPECT_FLOAT_EQ(s.tracks[1].automated_volume, s.tracks[1].volume);
  EXPECT_FLOAT_EQ(s.tracks[2].automated_volume, 0.3f);
}

TEST(BarMath, MeterLengthsAndBars) {
  std::vector<TimeSignaturePoint> none;
  EXPECT_EQ(meter_lengths_at_beat(none, 3).bar_length, 4.0);
  std::vector<TimeSignaturePoint> pts = {{"a", {}, 0, 3, 4}, {"b", {}, 6, 6, 8}, {"c", {}, 12, 99, 3}};
  EXPECT_EQ(meter_lengths_at_beat(pts, 5.9999995).bar_length, 3.0);
  EXPECT_EQ(meter_lengths_at_beat(pts, 6.0).bar_length, 3.0);
  EXPECT_EQ(meter_lengths_at_beat(pts, 6.0).beat_unit, 0.5);
  // 99/3: numerator 64, denominator 3 snaps to 2 (ties to the smaller).
  EXPECT_EQ(meter_lengths_at_beat(pts, 20).bar_length, 128.0);
  EXPECT_EQ(beat_unit_of_denominator(0), 4.0);
  EXPECT_EQ(beat_unit_of_denominator(6), 1.0);
  EXPECT_EQ(beat_unit_of_denominator(1000), 0.125);

  struct Case {
    double beat;
    std::int64_t bar;
    double start;
  };
  // Bars of 3 beats up to beat 6, of 3 beats (6/8) up to 12, then of 128.
  const Case cases[] = {{0, 0, 0}, {2.9, 0, 0}, {3, 1, 3}, {6, 2, 6}, {11.9, 3, 9}, {12, 4, 12}, {200, 5, 140}, {-1, -1, -3}};
  for (const auto& c : cases) {
    BarPosition p = beat_to_bar_position(pts, c.beat);
    EXPECT_EQ(p.bar, c.bar) << c.beat;
    EXPECT_DOUBLE_EQ(p.bar_start, c.start) << c.beat;
    EXPECT_DOUBLE_EQ(bar_start_beat(pts, c.bar), c.start) << c.beat;
  }
  // A signature inside a bar ends that bar early.
  std::vector<TimeSignaturePoint> odd = {{"a", {}, 0, 4, 4}, {"b", {}, 5, 2, 4}};
  EXPECT_EQ(beat_to_bar_position(odd, 5).bar, 2);
  EXPECT_EQ(bar_start_beat(odd, 2), 5.0);
  EXPECT_EQ(beat_to_bar_position(odd, NAN).bar, 0);
}

TEST(TrackSends, AddedOnlyToBusReturnAndGroupTracksOnce) {
  std::vector<TrackState> tracks = {make_track("track-3"), make_track("bus", TrackKind::Bus),
                                    make_track("ret", TrackKind::Return), make_track("vsti-out:x", TrackKind::Bus),
                                    make_track("aud")};
  tracks[1].name = "Bus A";
  EXPECT_TRUE(add_track_send(tracks, "track-3", "bus"));
  EXPECT_FALSE(add_track_send(tracks, "track-3", "bus"));
  EXPECT_TRUE(add_track_send(tracks, "track-3", "ret"));
  EXPECT_FALSE(add_track_send(tracks, "track-3", "vsti-out:x"));
  EXPECT_FALSE(add_track_send(tracks, "track-3", "aud"));
  EXPECT_FALSE(add_track_send(tracks, "bus", "bus"));
  EXPECT_FALSE(add_track_send(tracks, "missing", "bus"));
  ASSERT_EQ(tracks[0].sends.size(), 2u);
  EXPECT_EQ(tracks[0].sends[1].id, "send-track-3-2");
  EXPECT_EQ(tracks[0].sends[0], (TrackSend{"send-track-3-1", "bus", "Bus A", 0.0f, true, false}));
}

}  // namespace
}  // namespace tovel_ui

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "components/timeline/state/tempo_geometry.h"

namespace tovel_ui {
namespace {

class TempoGeometry : public ::testing::Test {
 protected:
  void SetUp() override { set_invariant_checks(true); }
};

GridStep grid(std::uint8_t kind, std::uint8_t modifier = 0, double adaptive = 0.0) {
  GridStep s;
  s.snap = true;
  s.grid_kind = kind;
  s.modifier = modifier;
  s.adaptive_step = adaptive;
  return s;
}

TEST_F(TempoGeometry, SnapBeatTable) {
  GridStep off = grid(5);
  off.snap = false;
  struct Case {
    const char* what;
    double beat;
    GridStep snap;
    double bar;
    double expected;
  } cases[] = {
      {"dotted quarter", 2.9, grid(7, 1), 4, 3.0},
      {"eighth triplet", 2.9, grid(8, 2), 4, 35.0 * (0.125 * 2.0 / 3.0)},
      {"grid off", 2.9, grid(1), 4, 2.9},
      {"snap off", 2.9, off, 4, 2.9},
      {"unknown kind", 2.9, grid(42), 4, 2.9},
      {"bar of 3 beats", 4.4, grid(2), 3, 3.0},
      {"bar of 0", 4.4, grid(2), 0, 4.4},
      {"adaptive", 1.3, grid(0, 0, 0.5), 4, 1.5},
      {"adaptive 0", 1.3, grid(0, 0, 0.0), 4, 1.3},
      {"adaptive NaN", 1.3, grid(0, 0, std::nan("")), 4, 1.3},
      {"half away from zero", 0.5, grid(5), 4, 1.0},
      {"sixteenth", 0.03, grid(9), 4, 0.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(snap_beat(c.beat, c.snap, c.bar), c.expected, 1e-12) << c.what;
  EXPECT_NEAR(snap_beat(2.9, grid(8, 2), 4), 2.9166667, 1e-7);
}

TimelineState timeline_with_tracks(int n) {
  TimelineState t;
  for (int i = 1; i <= n; ++i) {
    TrackState track;
    track.id = "track-" + std::to_string(i);
    t.tracks.push_back(track);
  }
  return t;
}

TEST_F(TempoGeometry, BeatAtX) {
  TimelineState t = timeline_with_tracks(1);
  t.pixels_per_beat = 50.0f;
  t.scroll_x_beats = 2.0;
  t.snap_enabled = false;
  EXPECT_DOUBLE_EQ(beat_at_x_snapped(t, 25.0f, 0.0), 2.5);
  EXPECT_DOUBLE_EQ(beat_at_x_snapped(t, 25.0f, 1.0), 1.5);
  EXPECT_DOUBLE_EQ(beat_at_x_snapped(t, -500.0f, 0.0), 0.0);  // left of the start
  t.snap_enabled = true;
  t.grid_kind = 5;
  EXPECT_DOUBLE_EQ(beat_at_x_snapped(t, 30.0f, 0.0), 3.0);
  t.pixels_per_beat = 0.0f;  // a zoom of 0 is read as 0.0001 pixels per beat
  EXPECT_TRUE(std::isfinite(beat_at_x_snapped(t, 30.0f, 0.0)));
}

TEST_F(TempoGeometry, TrackAtYAndVisibleRange) {
  TimelineState t = timeline_with_tracks(3);
  t.track_heights["track-2"] = 50.0f;  // rows: 0..96, 96..146, 146..242
  EXPECT_EQ(track_id_at_y(t, 0.0f), "track-1");
  EXPECT_EQ(track_id_at_y(t, 96.0f), "track-2");
  EXPECT_EQ(track_id_at_y(t, 241.0f), "track-3");
  EXPECT_EQ(track_id_at_y(t, 242.0f), std::nullopt);  // below the last row
  EXPECT_EQ(track_id_at_y(t, -1.0f), std::nullopt);
  t.scroll_y = 100.0f;
  EXPECT_EQ(track_id_at_y(t, 0.0f), "track-2");

  const TrackRows three = compute_visible_track_rows(t);
  EXPECT_EQ(visible_track_range(three, 100.0f, 10.0f), (VisibleTrackRange{0, 3, 0.0f, 0.0f}));
  EXPECT_EQ(visible_track_range(TrackRows{}, 0.0f, 100.0f), VisibleTrackRange{});

  TimelineState many = timeline_with_tracks(20);  // rows of 96
  const TrackRows rows = compute_visible_track_rows(many);
  // Top 960 (row 10 starts there), 200 high: rows 10..12 touch it; two more on each side.
  const VisibleTrackRange r = visible_track_range(rows, 960.0f, 200.0f);
  EXPECT_EQ(r.first, 8u);
  EXPECT_EQ(r.end, 15u);
  EXPECT_FLOAT_EQ(r.space_above, 8 * 96.0f);
  EXPECT_FLOAT_EQ(r.space_below, 5 * 96.0f);
}

TEST_F(TempoGeometry, RowsSkipCollapsedGroupChildren) {
  TimelineState t = timeline_with_tracks(3);
  t.tracks[0].kind = TrackKind::Group;
  t.tracks[0].collapsed = true;
  t.tracks[1].parent_id = "track-1";
  t.tracks[2].automation_expanded = true;
  AutomationLane lane;
  lane.id = "lane-1";
  t.tracks[2].automation_lanes = {lane, lane};
  t.tracks[2].automation_lanes[1].visible = false;
  const TrackRows rows = compute_visible_track_rows(t);
  ASSERT_EQ(rows.rows.size(), 2u);
  EXPECT_EQ(rows.rows[1].track_id, "track-3");
  EXPECT_FLOAT_EQ(rows.rows[1].gap, 32.0f + 58.0f);
  EXPECT_FLOAT_EQ(rows.total_height, 96.0f * 2 + 90.0f);
}

TEST_F(TempoGeometry, BarsInRange) {
  const std::vector<TimeSignaturePoint> four_four;
  const auto one = bars_in_range(four_four, 4.5, 5.5);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], (BarSpan{1, 4.0, 8.0}));
  const auto two = bars_in_range(four_four, 3.0, 8.0);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1], (BarSpan{1, 4.0, 8.0}));
  EXPECT_EQ(bars_in_range(four_four, 0.0, 1e12).size(), kMaxListedBars);
  const std::vector<TimeSignaturePoint> three_four = {TimeSignaturePoint{"ts-1", {}, 0.0, 3, 4}};
  const auto waltz = bars_in_range(three_four, -5.0, 6.0);
  ASSERT_EQ(waltz.size(), 2u);
  EXPECT_EQ(waltz[1], (BarSpan{1, 3.0, 6.0}));
}

TEST_F(TempoGeometry, TempoLaneBpmAtY) {
  TimelineState t;
  t.bpm = 120.0f;
  t.tempo_points = {TempoPoint{"tempo-1", 0.0, 120.0, 0}};
  // Regions (34) and markers (30) stand above the tempo lane: its value area starts at 106+64+5.
  const float top = 106.0f + 34.0f + 30.0f + 5.0f;
  EXPECT_DOUBLE_EQ(tempo_lane_bpm_at_y(t, top), 130.0);
  EXPECT_DOUBLE_EQ(tempo_lane_bpm_at_y(t, top + 34.0f), 110.0);
  EXPECT_DOUBLE_EQ(tempo_lane_bpm_at_y(t, top + 17.0f), 120.0);
  EXPECT_DOUBLE_EQ(tempo_lane_bpm_at_y(t, 0.0f), 130.0);

  t.show_regions_ruler = false;
  t.markers_ruler_collapsed = true;
  t.ruler_heights.tempo = 60.0f;  // value area 50
  EXPECT_FLOAT_EQ(tempo_lane_top(t), 128.0f);
  EXPECT_DOUBLE_EQ(tempo_lane_bpm_at_y(t, 128.0f + 5.0f + 25.0f), 120.0);

  // A wide range: 60..300 padded by 36 on each side.
  t.tempo_points.push_back(TempoPoint{"tempo-2", 4.0, 300.0, 0});
  t.bpm = 60.0f;
  EXPECT_DOUBLE_EQ(tempo_lane_bpm_at_y(t, 0.0f), 336.0);
  // Near the floor the range is clamped at 20.
  t.tempo_points = {TempoPoint{"tempo-1", 0.0, 20.0, 0}};
  t.bpm = 20.0f;
  EXPECT_DOUBLE_EQ(tempo_lane_bpm_at_y(t, 1000.0f), 20.0);
  EXPECT_DOUBLE_EQ(tempo_lane_bpm_at_y(t, 0.0f), 35.0);  // 20..30 is re-centred on 25
  t.bpm = std::numeric_limits<float>::quiet_NaN();
  t.tempo_points[0].bpm = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(std::isfinite(tempo_lane_bpm_at_y(t, 140.0f)));
}

TEST_F(TempoGeometry, MoveTempoPoint) {
  TimelineState t;
  t.tempo_points = {TempoPoint{"a", 0.0, 120.0, 0}, TempoPoint{"b", 4.0, 100.0, 0}, TempoPoint{"c", 8.0, 90.0, 0}};
  EXPECT_FALSE(move_tempo_point(t, "c", 4.0000005, 90.0));  // onto b
  EXPECT_EQ(t.tempo_revision, 0u);
  EXPECT_TRUE(move_tempo_point(t, "b", 4.0, 1500.0));       // own beat, new BPM
  EXPECT_EQ(t.tempo_points[1].bpm, 999.0);
  EXPECT_FALSE(move_tempo_point(t, "c", -3.0, 10.0));  // beat 0 is a's
  EXPECT_TRUE(move_tempo_point(t, "c", 2.0, 10.0));    // re-sorted, BPM raised to 20
  EXPECT_EQ(t.tempo_points[1].id, "c");
  EXPECT_EQ(t.tempo_points[1].bpm, 20.0);
  EXPECT_EQ(t.tempo_revision, 2u);
  EXPECT_FALSE(move_tempo_point(t, "zzz", 12.0, 90.0));
  EXPECT_FALSE(move_tempo_point(t, "c", std::nan(""), 90.0));
  EXPECT_FALSE(move_tempo_point(t, "c", 12.0, std::nan("")));
  EXPECT_EQ(t.tempo_revision, 2u);
}

TEST_F(TempoGeometry, MoveClipToTrack) {
  TimelineState t = timeline_with_tracks(3);
  t.tracks[1].kind = TrackKind::Bus;
  ClipState a;
  a.id = "clip-1";
  ClipState b;
  b.id = "clip-2";
  t.tracks[0].clips = {a, b};
  t.grid_kind = 5;
  t.snap_enabled = true;

  move_clip_to_track(t, "clip-1", "track-3", 2.4, true);
  ASSERT_EQ(t.tracks[2].clips.size(), 1u);
  EXPECT_EQ(t.tracks[2].clips[0].start_beat, 2.0f);
  EXPECT_EQ(t.focused_track_id, "track-3");
  EXPECT_EQ(t.selected_clip_ids, std::vector<std::string>{"clip-1"});

  // A bus cannot hold clips: back to the end of its own track, at the new start.
  move_clip_to_track(t, "clip-2", "track-2", -3.0, false);
  ASSERT_EQ(t.tracks[0].clips.size(), 1u);
  EXPECT_EQ(t.tracks[0].clips[0].start_beat, 0.0f);
  EXPECT_TRUE(t.tracks[1].clips.empty());
  EXPECT_EQ(t.focused_track_id, "track-1");

  const TimelineState before = t;
  move_clip_to_track(t, "nope", "track-1", 1.0, false);
  EXPECT_EQ(t, before);
}

TEST_F(TempoGeometry, TrackResizeDrag) {
  TimelineState t = timeline_with_tracks(2);
  EXPECT_FALSE(update_track_resize_drag(t, std::nullopt, 10.0f));
  TrackResizeDrag drag{"track-1", {{"track-1", 96.0f}, {"track-2", 300.0f}}, 100.0f};
  EXPECT_TRUE(update_track_resize_drag(t, drag, 150.0f));
  EXPECT_EQ(t.track_heights.at("track-1"), 146.0f);
  EXPECT_EQ(t.track_heights.at("track-2"), 320.0f);  // clamped
  EXPECT_FALSE(update_track_resize_drag(t, drag, 150.005f));
  EXPECT_TRUE(update_track_resize_drag(t, drag, 100.0f));  // back to the default: not stored
  EXPECT_EQ(t.track_heights.count("track-1"), 0u);
  EXPECT_TRUE(update_track_resize_drag(t, drag, -1000.0f));
  EXPECT_EQ(t.track_heights.at("track-1"), 44.0f);
}

}  // namespace
}  // namespace tovel_ui

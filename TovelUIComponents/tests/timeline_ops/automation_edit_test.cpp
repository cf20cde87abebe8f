#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "commands/automation_sync.h"
#include "common_testing/subprocess.h"
#include "components/timeline/state/automation_edit.h"

namespace tovel_ui {
namespace {

class AutomationEdit : public ::testing::Test {
 protected:
  void SetUp() override { set_invariant_checks(true); }
};

AutomationPoint pt(std::uint64_t id, float beat, float value, std::uint8_t curve = 0, float tension = 0.0f) {
  return AutomationPoint{id, beat, value, tension, curve, false};
}

TimelineState timeline_with_lane(std::vector<AutomationPoint> points,
                                 AutomationTarget target = automation_target::TrackVolume{}) {
  TimelineState t;
  TrackState track;
  track.id = "track-1";
  AutomationLane lane;
  lane.id = "lane-1";
  lane.points = std::move(points);
  lane.target = std::move(target);
  track.automation_lanes.push_back(lane);
  t.tracks.push_back(track);
  return t;
}

TEST_F(AutomationEdit, PointHitTest) {
  const TimelineState t = timeline_with_lane({pt(1, 1.0f, 0.5f), pt(2, 2.0f, 0.5f), pt(3, 4.0f, 0.2f)});
  const auto hit = [&](float beat, float value, float tol = 0.5f) {
    return hit_test_automation_point(t.tracks, "track-1", "lane-1", beat, value, tol);
  };
  EXPECT_EQ(hit(1.5f, 0.5f), 1u);  // equally far from 1 and 2: the first wins
  EXPECT_EQ(hit(4.0f, 0.39f), 3u);
  EXPECT_EQ(hit(4.0f, 0.40001f), std::nullopt);
  EXPECT_EQ(hit(1.9f, 0.6f), 2u);
  EXPECT_EQ(hit(3.0f, 0.5f), std::nullopt);
  EXPECT_EQ(hit(4.0f, 0.2f, 0.0f), 3u);  // a zero tolerance still hits the exact beat
  EXPECT_EQ(hit_test_automation_point(t.tracks, "track-1", "nope", 1.0f, 0.5f, 1.0f), std::nullopt);
  EXPECT_EQ(hit_test_automation_point(t.tracks, "nope", "lane-1", 1.0f, 0.5f, 1.0f), std::nullopt);
}

TEST_F(AutomationEdit, SegmentHitTest) {
  const TimelineState t = timeline_with_lane({pt(1, 0.0f, 0.0f), pt(2, 4.0f, 1.0f, 1), pt(3, 8.0f, 0.0f)});
  const auto hit = [&](float beat, float value) {
    return hit_test_automation_segment(t.tracks, "track-1", "lane-1", beat, value);
  };
  EXPECT_EQ(hit(2.0f, 0.5f), 1u);
  EXPECT_EQ(hit(2.0f, 0.78f), 1u);
  EXPECT_EQ(hit(2.0f, 0.8f), std::nullopt);
  EXPECT_EQ(hit(6.0f, 1.0f), 2u);  // hold segment
  EXPECT_EQ(hit(0.0f, 0.0f), std::nullopt);
  EXPECT_EQ(hit(8.0f, 0.0f), std::nullopt);

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const TimelineState damaged =
      timeline_with_lane({pt(1, 0.0f, nan, 0, nan), pt(2, 1.0f, inf, 2), pt(3, nan, 0.5f), pt(4, 4.0f, 1.0f)});
  for (const float beat : {0.5f, 1.5f, 3.0f}) {
    EXPECT_NO_FATAL_FAILURE(hit_test_automation_segment(damaged.tracks, "track-1", "lane-1", beat, 0.5f));
    EXPECT_TRUE(std::isfinite(automation_curve_value_at(damaged.tracks[0].automation_lanes[0].points, beat, 0.5f)));
  }
}

TEST_F(AutomationEdit, SetPointValue) {
  TimelineState t = timeline_with_lane({pt(7, 2.0f, 0.25f)});
  t.tracks[0].volume = 0.5f;
  t.tracks[0].automated_volume = 0.5f;
  t.playhead_beat = 0.0;

  AutomationPointEdit e = set_automation_point_value(t, "track-1", "lane-1", 2.0005f, 0.75f);
  EXPECT_EQ(e, (AutomationPointEdit{true, 7u}));
  auto& pts = t.tracks[0].automation_lanes[0].points;
  ASSERT_EQ(pts.size(), 1u);
  EXPECT_EQ(pts[0].beat, 2.0f);
  EXPECT_EQ(pts[0].value, 0.75f);
  // The played volume follows the lane at the playhead.
  EXPECT_EQ(t.tracks[0].automated_volume, 0.75f);

  e = set_automation_point_value(t, "track-1", "lane-1", -3.0f, 1.5f);
  ASSERT_TRUE(e.done);
  ASSERT_EQ(pts.size(), 2u);
  EXPECT_EQ(pts[0].id, *e.point_id);
  EXPECT_EQ(pts[0].beat, 0.0f);
  EXPECT_EQ(pts[0].value, 1.0f);
  EXPECT_EQ(pts[0].tension, 0.0f);
  EXPECT_EQ(pts[0].curve, 0);
  EXPECT_EQ(t.tracks[0].automated_volume, 1.0f);

  const TimelineState before = t;
  EXPECT_EQ(set_automation_point_value(t, "track-1", "lane-9", 1.0f, 0.5f), AutomationPointEdit{});
  EXPECT_EQ(set_automation_point_value(t, "track-1", "lane-1", 1.0f, std::nanf("")), AutomationPointEdit{});
  EXPECT_EQ(set_automation_point_value(t, "track-1", "lane-1", std::nanf(""), 0.5f), AutomationPointEdit{});
  EXPECT_EQ(t, before);
}

TEST_F(AutomationEdit, SelectionCurveAndHeader) {
  TimelineState t = timeline_with_lane({pt(1, 0.0f, 0.0f, 2), pt(2, 1.0f, 1.0f, 0, 0.5f), pt(3, 2.0f, 0.0f)},
                                       automation_target::Send{"send-1"});
  auto& pts = t.tracks[0].automation_lanes[0].points;
  select_automation_point(t.tracks, "track-1", "lane-1", 2, false);
  select_automation_point(t.tracks, "track-1", "lane-1", 3, true);
  EXPECT_FALSE(pts[0].selected);
  EXPECT_TRUE(pts[1].selected);
  EXPECT_TRUE(pts[2].selected);
  select_automation_point(t.tracks, "track-1", "lane-1", 3, true);
  EXPECT_FALSE(pts[2].selected);
  clear_automation_point_selection(t.tracks, "track-1");
  EXPECT_FALSE(pts[1].selected);

  EXPECT_EQ(automation_point_curve(t.tracks, "track-1", "lane-1", 2), 0.5f);
  EXPECT_EQ(automation_point_curve(t.tracks, "track-1", "lane-1", 99), 0.0f);
  EXPECT_TRUE(reset_automation_point_curve(t, "track-1", "lane-1", 1));   // smooth step
  EXPECT_TRUE(reset_automation_point_curve(t, "track-1", "lane-1", 2));   // tension
  EXPECT_FALSE(reset_automation_point_curve(t, "track-1", "lane-1", 2));  // already straight
  EXPECT_FALSE(reset_automation_point_curve(t, "track-1", "lane-1", 99));
  pts[2].tension = std::nanf("");
  EXPECT_TRUE(reset_automation_point_curve(t, "track-1", "lane-1", 3));
  EXPECT_EQ(pts[2].tension, 0.0f);

  show_automation_lane_in_header(t.tracks, "track-1", "lane-1");
  EXPECT_EQ(t.tracks[0].selected_automation_target, AutomationTarget{automation_target::Send{"send-1"}});
}

TEST_F(AutomationEdit, LaneRect) {
  TimelineState t = timeline_with_lane({});
  TrackState second;
  second.id = "track-2";
  AutomationLane hidden;
  hidden.id = "lane-h";
  hidden.visible = false;
  AutomationLane a;
  a.id = "lane-a";
  AutomationLane b;
  b.id = "lane-b";
  second.automation_lanes = {a, hidden, b};
  t.tracks.push_back(second);
  t.track_heights["track-2"] = 120.0f;
  EXPECT_EQ(automation_lane_rect(t, "track-2", "lane-b"), std::nullopt);  // lanes not shown
  t.tracks[1].automation_expanded = true;
  EXPECT_EQ(automation_lane_rect(t, "track-2", "lane-a"), (LaneRect{96.0f + 120.0f + 32.0f, 58.0f}));
  EXPECT_EQ(automation_lane_rect(t, "track-2", "lane-b"), (LaneRect{96.0f + 120.0f + 32.0f + 58.0f, 58.0f}));
  EXPECT_EQ(automation_lane_rect(t, "track-2", "lane-h"), std::nullopt);
  EXPECT_EQ(automation_lane_rect(t, "track-9", "lane-a"), std::nullopt);
}

TEST_F(AutomationEdit, LabelsTable) {
  struct Case {
    AutomationTarget target;
    float value;
    std::string text;
  } cases[] = {
      {automation_target::TrackVolume{}, 0.0f, format_fader_db(0.0f) + " dB"},
      {automation_target::TrackVolume{}, 2.0f, format_fader_db(1.0f) + " dB"},
      {automation_target::TrackPan{}, 0.5f, "C"},
      {automation_target::TrackPan{}, 0.0f, "L100"},
      {automation_target::TrackPan{}, 0.625f, "R25"},
      {automation_target::TrackMute{}, 0.5f, "Muté"},
      {automation_target::TrackMute{}, 0.49f, "Ouvrir"},
      {automation_target::Send{"s"}, 0.5f, "50%"},
      {automation_target::PluginParameter{"i", "1", "n"}, 0.123f, "12.3%"},
      {automation_target::PluginParameter{"i", "1", "n"}, std::nanf(""), "0%"},
  };
  for (const auto& c : cases) EXPECT_EQ(automation_value_label(c.target, c.value), c.text) << c.value;
  EXPECT_EQ(pan_label(-0.004f), "C");
  EXPECT_EQ(pan_label(-0.006f), "L1");
  EXPECT_EQ(pan_label(-0.25f), "L25");
  EXPECT_EQ(pan_label(1.0f), "R100");
  EXPECT_EQ(automation_lane_default_value(automation_target::TrackVolume{}), 0.9090909f);
  EXPECT_EQ(automation_lane_default_value(automation_target::TrackMute{}), 0.0f);
}

InsertSlot plugin(std::string id, std::string name, bool with_plugin = true) {
  InsertSlot s;
  s.id = std::move(id);
  s.display_name = std::move(name);
  if (with_plugin) s.class_id = "cls";
  s.parameters = {InsertParameter{"3", "Cutoff", 0, 0, true, false, false},
                  InsertParameter{"4", "Hidden", 0, 0, true, false, true},
                  InsertParameter{"5", "Fixed", 0, 0, false, false, false}};
  return s;
}

TEST_F(AutomationEdit, TargetChoices) {
  TimelineState t = timeline_with_lane({}, automation_target::PluginParameter{"ins-2", "3", "Delay > Cutoff"});
  t.tracks[0].kind = TrackKind::Instrument;
  t.tracks[0].inserts = {plugin("ins-1", "Synth"), plugin("ins-2", "Delay"), plugin("ins-3", "Empty", false)};
  AutomationLane pan;
  pan.id = "lane-2";
  pan.target = automation_target::TrackPan{};
  t.tracks[0].automation_lanes.push_back(pan);

  const LastTouchedParameter elsewhere{"track-2", "x", "1", "p"};
  const LastTouchedParameter here{"track-1", "ins-1", "3", "Synth > Cutoff"};
  EXPECT_EQ(automation_target_choices(t, "track-9"), std::nullopt);
  const auto c = automation_target_choices(t, "track-1", &elsewhere);
  ASSERT_TRUE(c.has_value());
  ASSERT_EQ(c->fixed.size(), 3u);
  EXPECT_FALSE(c->fixed[0].exists);
  EXPECT_TRUE(c->fixed[1].exists);
  EXPECT_FALSE(c->last_touched.has_value());
  ASSERT_TRUE(c->instrument.has_value());
  EXPECT_EQ(c->instrument->insert_id, "ins-1");
  ASSERT_EQ(c->instrument->choices.size(), 1u);
  EXPECT_FALSE(c->instrument->choices[0].exists);
  ASSERT_EQ(c->inserts.size(), 1u);  // the empty slot gives no group
  EXPECT_EQ(c->inserts[0].choices[0].name, "Cutoff");
  const AutomationTarget delay_cutoff = automation_target::PluginParameter{"ins-2", "3", "Delay > Cutoff"};
  EXPECT_EQ(c->inserts[0].choices[0].target, delay_cutoff);
  EXPECT_TRUE(c->inserts[0].choices[0].exists);
  EXPECT_EQ(automation_target_choices(t, "track-1", &here)->last_touched, here);

  t.tracks[0].kind = TrackKind::Audio;
  EXPECT_EQ(automation_target_choices(t, "track-1")->inserts.size(), 2u);
}

}  // namespace
}  // namespace tovel_ui

namespace tovel_ui {
namespace {

TEST(AutomationEditDebug, AddPointLine) {
  if (hb::testing::is_test_child()) {
    TimelineState t = timeline_with_lane({});
    set_automation_point_value(t, "track-1", "lane-1", 2.5f, 0.1234f);
    return;
  }
  hb::testing::ProcessOptions on;
  on.env["HARBEL_AUTOMATION_DEBUG"] = "";
  const auto r = hb::testing::run_child_test("AutomationEditDebug.AddPointLine", on);
  ASSERT_TRUE(r.ok()) << r.err;
  EXPECT_NE(r.err.find("[automation] add_point lane=lane-1 beat=2.500 value=0.123\n"), std::string::npos) << r.err;
  hb::testing::ProcessOptions off;
  off.env["HARBEL_AUTOMATION_DEBUG"] = std::nullopt;
  const auto quiet = hb::testing::run_child_test("AutomationEditDebug.AddPointLine", off);
  EXPECT_EQ(quiet.err.find("add_point"), std::string::npos);
}

}  // namespace
}  // namespace tovel_ui

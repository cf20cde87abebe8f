// Track and clip operations of the model.
#include <gtest/gtest.h>

#include <cmath>

#include "common_testing/subprocess.h"
#include "components/timeline/state/track_clip_ops.h"
#include "model_builders.h"

namespace tovel_ui {
namespace {

using model_testing::make_audio_clip;
using model_testing::make_midi_clip;
using model_testing::make_note;
using model_testing::make_track;
using model_testing::make_volume_lane;

class TrackClipOps : public testing::Test {
 protected:
  model_testing::InvariantChecksOn checks;
};

const clip_content::Midi& midi_of(const TimelineState& s, std::size_t track, std::size_t clip) {
  return std::get<clip_content::Midi>(s.tracks[track].clips[clip].content);
}

TEST_F(TrackClipOps, RemoveClipUpdatesSelectionFocusAndTakes) {
  TimelineState s;
  s.tracks = {make_track("track-1"), make_track("track-2")};
  s.tracks[1].clips = {make_audio_clip("a", 0, 4), make_audio_clip("b", 4, 4), make_audio_clip("c", 8, 4)};
  s.tracks[1].takes = {{"t-1", "Prise 1", "a", false, ""}, {"t-2", "Prise 2", "a", true, ""}, {"t-3", "Prise 3", "b", false, ""}};
  s.tracks[1].takes_expanded = true;
  s.selected_clip_ids = {"a", "c", "a"};
  s.remove_clip("a");
  EXPECT_EQ(s.tracks[1].clips.size(), 2u);
  EXPECT_EQ(s.selected_clip_ids, (std::vector<std::string>{"c"}));
  EXPECT_EQ(s.focused_track_id, "track-2");
  ASSERT_EQ(s.tracks[1].takes.size(), 1u);
  EXPECT_TRUE(s.tracks[1].takes_expanded);
  // A clip that no take names leaves the takes alone.
  s.remove_clip("c");
  EXPECT_TRUE(s.tracks[1].takes_expanded);
  s.remove_clip("b");
  EXPECT_TRUE(s.tracks[1].takes.empty());
  EXPECT_FALSE(s.tracks[1].takes_expanded);
  // A missing clip changes nothing, not even the focus.
  s.focused_track_id = "track-1";
  s.remove_clip("nothing");
  EXPECT_EQ(s.focused_track_id, "track-1");
}

TEST_F(TrackClipOps, NoteOperations) {
  // Two clips share an id here on purpose, which the uniqueness check would stop.
  set_invariant_checks(false);
  TimelineState s;
  s.tracks = {make_track("track-1", TrackKind::Midi)};
  s.tracks[0].clips = {make_audio_clip("m", 0, 4),  // same id, not MIDI: passed over
                       make_midi_clip("m", 0, 4, {make_note(1, 0, 1), make_note(2, 1, 1), make_note(3, 2, 1)})};
  std::uint64_t before = note_edit_count();
  delete_clip_notes(s.tracks, "m", {});
  EXPECT_EQ(note_edit_count(), before);
  delete_clip_notes(s.tracks, "m", {2, 99});
  EXPECT_EQ(note_edit_count(), before + 1);
  ASSERT_EQ(midi_of(s, 0, 1).notes.size(), 2u);
  EXPECT_EQ(midi_of(s, 0, 1).notes[1].id, 3u);

  set_clip_notes_muted(s.tracks, "m", {3}, true);
  EXPECT_TRUE(midi_of(s, 0, 1).notes[1].muted);
  EXPECT_FALSE(midi_of(s, 0, 1).notes[0].muted);

  // An id the clip lacks changes nothing; the others overwrite all but id and release velocity.
  s.snap_enabled = false;
  MidiNote far = make_note(1, 9.0f, 1.0f, 70);
  far.id = 1;
  far.release_velocity = 9;
  far.channel = 30;
  s.update_clip_notes("m", {make_note(77, 20, 1), far});
  const MidiNote& n = midi_of(s, 0, 1).notes[0];
  EXPECT_EQ(n.pitch, 70);
  EXPECT_EQ(n.start_beat, 9.0f);
  EXPECT_FALSE(n.release_velocity);  // kept
  EXPECT_EQ(n.channel, 15);
  // The lengthening looks at the first clip with the id, whatever its content: here the audio clip.
  EXPECT_EQ(s.tracks[0].clips[1].length_beats, 4.0f);
  EXPECT_EQ(midi_of(s, 0, 1).notes.size(), 2u);
  // Without the audio clip in front, the MIDI clip grows to cover its notes.
  s.tracks[0].clips.erase(s.tracks[0].clips.begin());
  s.update_clip_notes("m", {make_note(77, 20, 1)});
  EXPECT_EQ(s.tracks[0].clips[0].length_beats, 10.0f);
}

TEST_F(TrackClipOps, ExtendMidiClipToNotes) {
  struct Case {
    const char* what;
    bool snap;
    std::uint8_t grid;
    float clip_length;
    float expected;
  };
  const Case cases[] = {
      {"one-beat grid", true, 5, 4, 5.0f},
      {"snapping off", false, 5, 4, 4.5f},
      {"never shortened", true, 5, 8, 8.0f},
      {"bar grid of 3/4", true, 2, 4, 6.0f},
      {"fixed 1/8 step", true, 8, 4, 4.375f},
      {"kind 7 uses 0.25", true, 7, 4, 4.5f},
  };
  for (const auto& c : cases) {
    TimelineState s;
    s.time_signature_points = {{"ts", {}, 0, 3, 4}};
    s.time_signature = {3, 4};
    s.tracks = {make_track("track-1", TrackKind::Midi)};
    s.tracks[0].clips = {make_midi_clip("m", 0, c.clip_length, {make_note(1, 3.3f, 1.0f)})};
    s.snap_enabled = c.snap;
    s.grid_kind = c.grid;
    s.extend_midi_clip_to_notes("m");
    EXPECT_FLOAT_EQ(s.tracks[0].clips[0].length_beats, c.expected) << c.what;
  }
  // Damaged notes neither crash nor produce a non-number length.
  TimelineState s;
  s.tracks = {make_track("track-1", TrackKind::Midi)};
  s.tracks[0].clips = {make_midi_clip("m", 0, 4, {make_note(1, NAN, NAN), make_note(2, -5, 1)})};
  s.extend_midi_clip_to_notes("m");
  EXPECT_FALSE(std::isnan(s.tracks[0].clips[0].length_beats));
}

TEST_F(TrackClipOps, RestoreAutomationLanesChoosesTheSelectedTarget) {
  TimelineState s;
  s.tracks = {make_track("track-1")};
  AutomationLane pan;
  pan.target = automation_target::TrackPan{};
  AutomationLane param;
  param.target = automation_target::PluginParameter{"i", "p", "P"};
  struct Case {
    std::optional<AutomationTarget> selected;
    std::vector<AutomationLane> lanes;
    std::optional<AutomationTarget> expected;
  };
  const Case cases[] = {
      {automation_target::TrackPan{}, {param, pan}, automation_target::TrackPan{}},
      {automation_target::PluginParameter{"i", "p", "other"}, {param, pan}, param.target},
      {std::nullopt, {pan}, pan.target},
      {automation_target::TrackPan{}, {}, std::nullopt},
  };
  for (const auto& c : cases) {
    s.tracks[0].selected_automation_target = c.selected;
    restore_track_automation_lanes(s, "track-1", c.lanes);
    EXPECT_EQ(s.tracks[0].selected_automation_target, c.expected);
    EXPECT_EQ(s.tracks[0].automation_lanes.size(), c.lanes.size());
  }
  // The played volume follows a restored volume lane at the playhead.
  s.playhead_beat = 2.0;
  restore_track_automation_lanes(s, "track-1", {make_volume_lane({{0, 0.2f}, {4, 0.6f}})});
  EXPECT_NEAR(s.tracks[0].automated_volume, 0.4f, 1e-6);
  restore_track_automation_lanes(s, "missing", {});
}

TEST_F(TrackClipOps, ControllerLanesAndArticulationPoints) {
  TimelineState s;
  s.tracks = {make_track("track-1", TrackKind::Midi)};
  s.tracks[0].clips = {make_midi_clip("m", 0, 4)};
  set_clip_controller_points(s.tracks, "m", 0, 7, {{1, 2.0f, 0.5f}, {2, 1.0f, 0.1f}, {3, 1.0f, 0.2f}});
  ASSERT_EQ(midi_of(s, 0, 0).controller_lanes.size(), 1u);
  const auto& lane = midi_of(s, 0, 0).controller_lanes[0];
  EXPECT_EQ(lane.height, 80.0f);
  EXPECT_EQ(lane.controller, 7);
  EXPECT_TRUE(lane.visible);
  ASSERT_EQ(lane.points.size(), 3u);
  EXPECT_EQ(lane.points[0].id, 2u);
  EXPECT_EQ(lane.points[1].id, 3u);
  // One lane per kind for kinds 1 to 3, whatever the controller number.
  clip_ensure_controller_lane(s.tracks, "m", 1, 0);
  clip_ensure_controller_lane(s.tracks, "m", 1, 5);
  clip_ensure_controller_lane(s.tracks, "m", 0, 8);
  EXPECT_EQ(midi_of(s, 0, 0).controller_lanes.size(), 3u);
  set_clip_controller_points(s.tracks, "m", 0, 7, {});
  ASSERT_EQ(midi_of(s, 0, 0).controller_lanes.size(), 2u);
  EXPECT_EQ(midi_of(s, 0, 0).controller_lanes[0].kind, 1);

  replace_clip_point_list(s.tracks, "m", {{9, 2.0f, 1}, {5, 1.0f, 2}, {3, 1.0f, 3}, {4, NAN, 1}, {6, -0.0f, 1}, {7, 0.0f, 1}});
  std::vector<std::uint64_t> order;
  for (const auto& p : midi_of(s, 0, 0).articulation_points) order.push_back(p.id);
  EXPECT_EQ(order, (std::vector<std::uint64_t>{6, 7, 3, 5, 9, 4}));
}

TEST_F(TrackClipOps, ClipSettingsEquality) {
  ClipSettings a;
  ClipSettings b;
  EXPECT_TRUE(clip_settings_equal(a, b));
  b.time_ratio = -0.0;
  a.time_ratio = 0.0;
  EXPECT_TRUE(clip_settings_equal(a, b));
  a.source_bpm = NAN;
  b.source_bpm = NAN;
  EXPECT_FALSE(clip_settings_equal(a, b));
  a = b = ClipSettings{};
  a.warp_markers = {{1, 10, 1.0, false}};
  b.warp_markers = {{1, 10, 1.0, true}};
  EXPECT_FALSE(clip_settings_equal(a, b));
  b.warp_markers[0].locked = false;
  EXPECT_TRUE(clip_settings_equal(a, b));
  a.flag_16 = false;
  EXPECT_FALSE(clip_settings_equal(a, b));

  std::vector<TrackState> tracks{make_track("track-1")};
  tracks[0].clips = {make_audio_clip("c", 0, 4)};
  EXPECT_FALSE(update_clip_settings(tracks, "c", ClipSettings{}));
  EXPECT_TRUE(update_clip_settings(tracks, "c", a));
  EXPECT_FALSE(tracks[0].clips[0].settings.flag_16);
  EXPECT_FALSE(update_clip_settings(tracks, "missing", a));
}

TEST_F(TrackClipOps, InsertAndSendOrder) {
  TimelineState s;
  s.tracks = {make_track("track-1")};
  for (const char* id : {"a", "b", "c"}) {
    InsertSlot slot;
    slot.id = id;
    s.tracks[0].inserts.push_back(slot);
    s.master_inserts.push_back(slot);
    s.tracks[0].sends.push_back({id, "bus", "Bus", 0, true, false});
  }
  auto ids = [](const auto& list) {
    std::string out;
    for (const auto& x : list) out += x.id;
    return out;
  };
  set_insert_order(s, "track-1", {"b", "x"});
  EXPECT_EQ(ids(s.tracks[0].inserts), "bac");
  set_insert_order(s, "master", {"c", "c", "a"});
  EXPECT_EQ(ids(s.master_inserts), "cab");
  set_insert_order(s, "missing", {"c"});
  set_send_order(s.tracks, "track-1", {"c", "b"});
  EXPECT_EQ(ids(s.tracks[0].sends), "cba");
}

TEST(TrackClipOpsLog, InsertOrderLogsOnlyWithPluginLogging) {
  if (hb::testing::is_test_child()) {
    TimelineState s;
    s.tracks = {make_track("track-1")};
    for (const char* id : {"a", "b"}) {
      InsertSlot slot;
      slot.id = id;
      s.tracks[0].inserts.push_back(slot);
    }
    set_insert_order(s, "track-1", {"a"});  // unchanged: no line
    set_insert_order(s, "track-1", {"b"});
    return;
  }
  hb::testing::ProcessOptions with;
  with.env["HARBEL_PLUGIN_DEBUG"] = "";
  auto on = hb::testing::run_child_test("TrackClipOpsLog.InsertOrderLogsOnlyWithPluginLogging", with);
  ASSERT_TRUE(on.ok()) << on.err;
  EXPECT_NE(on.err.find("[plugin] set_insert_order track=track-1 [\"a\", \"b\"] -> [\"b\", \"a\"]\n"), std::string::npos)
      << on.err;
  EXPECT_EQ(on.err.find("set_insert_order", on.err.find("set_insert_order") + 1), std::string::npos);
  hb::testing::ProcessOptions without;
  without.env["HARBEL_PLUGIN_DEBUG"] = std::nullopt;
  auto off = hb::testing::run_child_test("TrackClipOpsLog.InsertOrderLogsOnlyWithPluginLogging", without);
  ASSERT_TRUE(off.ok());
  EXPECT_EQ(off.err.find("[plugin]"), std::string::npos);
}

TEST_F(TrackClipOps, TrackHeightsVolumeAndMpe) {
  TimelineState s;
  s.tracks = {make_track("track-1"), make_track("track-2")};
  s.track_heights["track-1"] = 120.0f;
  set_track_heights(s, {{"track-1", 96.005f}, {"track-2", 96.02f}, {"ghost", 150.0f}, {"ghost2", 96.0f}});
  EXPECT_FALSE(s.track_heights.contains("track-1"));
  EXPECT_FLOAT_EQ(s.track_heights.at("track-2"), 96.02f);
  EXPECT_FALSE(s.track_heights.contains("ghost"));

  s.tracks[1].automation_lanes = {make_volume_lane({{0, 0.3f}})};
  s.tracks[1].automated_volume = 0.3f;
  struct VolumeCase {
    std::size_t track;
    float value;
    float volume;
    float played;
  };
  const VolumeCase volume_cases[] = {
      {0, 0.5f, 0.5f, 0.5f}, {0, 3.0f, 1.0f, 1.0f}, {0, NAN, 1.0f, 1.0f},
      {1, 0.7f, 0.7f, 0.3f},  // an enabled volume lane with points keeps the played volume
  };
  for (const auto& c : volume_cases) {
    set_track_volume_sync_automation(s.tracks, s.tracks[c.track].id, c.value);
    EXPECT_FLOAT_EQ(s.tracks[c.track].volume, c.volume);
    EXPECT_FLOAT_EQ(s.tracks[c.track].automated_volume, c.played);
  }
  s.tracks[1].automation_lanes[0].enabled = false;
  set_track_volume_sync_automation(s.tracks, "track-2", 0.6f);
  EXPECT_FLOAT_EQ(s.tracks[1].automated_volume, 0.6f);

  set_track_mpe(s.tracks, "track-1", {MpeMode::Lower, 0, 200.0f, NAN});
  EXPECT_EQ(s.tracks[0].mpe, (MpeTrackConfiguration{MpeMode::Lower, 1, 96.0f, 2.0f}));
  set_track_mpe(s.tracks, "track-1", {MpeMode::Upper, 40, 0.5f, 3.0f});
  EXPECT_EQ(s.tracks[0].mpe, (MpeTrackConfiguration{MpeMode::Upper, 15, 1.0f, 3.0f}));
  EXPECT_EQ(mpe_debug_text(s.tracks[0].mpe),
            "MpeTrackConfiguration { mode: Upper, member_channels: 15, member_pitch_range: 1.0, manager_pitch_range: 3.0 }");
}

TEST_F(TrackClipOps, SongTextTempoAndSignatures) {
  TimelineState s;
  s.selected_song_text_ids = {"a", "b"};
  SongTextEvent a{"a", 1.0, song_text_kind::Chord{"C"}};
  SongTextEvent b{"b", 2.0, song_text_kind::Section{"Verse", 1, ""}};
  replace_song_text_events(s, {}, {a, b});
  ASSERT_EQ(s.song_text.size(), 2u);
  SongTextEvent blank{"b", 3.0, song_text_kind::Chord{"  "}};
  SongTextEvent dup{"a", 4.0, song_text_kind::Lyric{"la", 0, false, std::nullopt, {}}};
  SongTextEvent negative{"n", -1.0, song_text_kind::Chord{"D"}};
  replace_song_text_events(s, {b}, {blank, dup, negative});
  ASSERT_EQ(s.song_text.size(), 1u);
  EXPECT_EQ(s.song_text[0].id, "a");
  EXPECT_EQ(s.song_text[0].beat, 4.0);
  EXPECT_EQ(s.song_text_lyric_indices, (std::vector<std::size_t>{0}));
  EXPECT_TRUE(s.song_text_chord_indices.empty());
  EXPECT_EQ(s.selected_song_text_ids, (std::vector<std::string>{"a"}));

  // Linear-timebase clips keep their time in seconds across a tempo change.
  s.tracks = {make_track("track-1"), make_track("track-2")};
  s.tracks[0].timebase = 1;
  s.tracks[0].clips = {make_audio_clip("lin", 4, 4)};
  s.tracks[1].clips = {make_audio_clip("mus", 4, 4)};
  s.bpm = 120.0f;
  s.selected_tempo_point_id = "old";
  std::uint64_t rev = s.tempo_revision;
  replace_tempo_points(s, {{"tempo-a", 0.0, 60.0, 0}}, 60.0f);
  EXPECT_EQ(s.tempo_revision, rev + 1);
  EXPECT_FLOAT_EQ(s.tracks[0].clips[0].start_beat, 2.0f);
  EXPECT_FLOAT_EQ(s.tracks[0].clips[0].length_beats, 2.0f);
  EXPECT_FLOAT_EQ(s.tracks[1].clips[0].start_beat, 4.0f);
  EXPECT_FALSE(s.selected_tempo_point_id);

  s.selected_time_signature_point_id = "ts-b";
  replace_time_signature_points(s, {{"ts-b", {}, 8.0, 7, 8}, {"ts-a", {}, 0.0, 6, 8}});
  EXPECT_EQ(s.time_signature, (TimeSignature{6, 8}));
  EXPECT_EQ(s.time_signature_points[0].id, "ts-a");
  EXPECT_EQ(s.selected_time_signature_point_id, "ts-b");
  replace_time_signature_points(s, {});
  EXPECT_EQ(s.time_signature, (TimeSignature{4, 4}));
  EXPECT_FALSE(s.selected_time_signature_point_id);
}

TEST_F(TrackClipOps, MoveTrackToIndex) {
  auto names = [](const TimelineState& s) {
    std::string out;
    for (const auto& t : s.tracks) out += t.id;
    return out;
  };
  struct Case {
    const char* track;
    std::size_t target;
    const char* expected;
  };
  // Tracks a, G (group holding b and d), b, c, d.
  const Case cases[] = {
      {"a", 1, "aGbcd"}, {"a", 3, "Gbacd"}, {"a", 99, "Gbcda"}, {"c", 0, "caGbd"},
      {"G", 5, "acGbd"}, {"G", 0, "Gbdac"}, {"missing", 2, "aGbcd"},
  };
  for (const auto& c : cases) {
    TimelineState s;
    s.tracks = {make_track("a"), make_track("G", TrackKind::Group), make_track("b"), make_track("c"), make_track("d")};
    s.tracks[2].parent_id = "G";
    s.tracks[4].parent_id = "G";
    s.track_drag = {1.0f, 2, "a", 3.0f};
    s.move_track_to_index(c.track, c.target);
    EXPECT_EQ(names(s), c.expected) << c.track << " -> " << c.target;
    EXPECT_EQ(s.track_drag, TrackDragState{});
  }
}

}  // namespace
}  // namespace tovel_ui

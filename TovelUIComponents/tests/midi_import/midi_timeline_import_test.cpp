#include <gtest/gtest.h>

#include "components/timeline/midi_import/midi_timeline_import.h"
#include "components/timeline/state/timeline_ids.h"
#include "components/timeline/view/timeline_import_helpers.h"

namespace tovel_ui {
namespace {

MidiImportClip note_clip(std::optional<std::string> name, std::optional<std::uint8_t> channel, float length = 1.0f) {
  MidiImportClip c;
  MidiNote n;
  n.id = next_note_id();
  n.channel = channel.value_or(0);
  c.notes.push_back(n);
  c.name = std::move(name);
  c.has_channel = channel.has_value();
  c.channel = channel.value_or(0);
  c.length = length;
  return c;
}

MidiImportClip lane_clip() {
  MidiImportClip c;
  add_controller_point(c.controller_lanes, 0, 7, 0.0f, 0.5f);
  return c;
}

TimelineState snapped(std::uint8_t kind, std::uint8_t modifier = 0) {
  TimelineState s;
  s.pixels_per_beat = 10.0f;
  s.snap_enabled = true;
  s.grid_kind = kind;
  s.grid_modifier = modifier;
  return s;
}

TEST(MidiTimelineImport, StartBeatFromDropPointAndGrid) {
  struct Case {
    const char* what;
    TimelineState state;
    float x;
    float beat;
  } cases[] = {
      {"left of the area", snapped(5), -50.0f, 0.0f},
      {"one-beat grid", snapped(5), 24.0f, 2.0f},
      {"triplet", snapped(5, 2), 24.0f, static_cast<float>(4.0 * (2.0 / 3.0))},
      {"dotted", snapped(5, 1), 24.0f, 3.0f},
      {"halves away from zero", snapped(5), 25.0f, 3.0f},
      {"grid off", snapped(1), 24.0f, 2.4f},
      {"bar grid in 3/4",
       [] {
         auto s = snapped(2);
         s.time_signature_points.push_back({"ts", {}, 0.0, 3, 4});
         return s;
       }(),
       40.0f, 3.0f},
      {"snap switch off",
       [] {
         auto s = snapped(5);
         s.snap_enabled = false;
         return s;
       }(),
       24.0f, 2.4f},
      {"scrolled",
       [] {
         auto s = snapped(3);
         s.scroll_x_beats = 10.0;
         return s;
       }(),
       0.0f, 12.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(midi_import_start_beat(c.state, c.x), c.beat) << c.what;
}

TEST(MidiTimelineImport, LengthStep) {
  struct Case {
    std::uint8_t kind;
    bool snap;
    float clip_length;
    float want;
  } cases[] = {
      {5, false, 0.05f, 0.25f}, {3, true, 5.1f, 8.0f}, {7, true, 0.3f, 0.5f},  // kind 7 uses 0.25
      {1, true, 0.3f, 0.5f},    {9, true, 0.01f, 0.125f}, {6, true, 1.2f, 1.5f},
  };
  for (const auto& c : cases) {
    TimelineState s = snapped(c.kind);
    s.snap_enabled = c.snap;
    std::vector<MidiImportClip> clips{note_clip("x", 0, c.clip_length)};
    auto edit = prepare_midi_import(s, "/tmp/a.mid", std::move(clips), {}, 0.0f, 1e9f);
    ASSERT_TRUE(edit.has_value());
    edit->apply(s);
    EXPECT_FLOAT_EQ(s.tracks.back().clips[0].length_beats, c.want) << int(c.kind) << " " << c.clip_length;
  }
}

TEST(MidiTimelineImport, TracksNamesAndChannels) {
  TimelineState s = snapped(1);
  s.tracks.push_back(make_new_track("track-1", "Keys", {}, kUnityFaderPosition, 0.0f, false, 0, TrackKind::Instrument));
  s.tracks.push_back(make_new_track("track-2", "Bus", {}, kUnityFaderPosition, 0.0f, false, 0, TrackKind::Bus));
  s.tracks[0].midi_channel = 5;
  ClipState existing;
  existing.id = "clip-41";
  s.tracks[0].clips.push_back(existing);

  // Dropped on the instrument track (row 0): first clip there, later clips on new tracks.
  std::vector<MidiImportClip> clips{note_clip("Lead", 2), note_clip(std::nullopt, 9), lane_clip(), lane_clip()};
  auto edit = prepare_midi_import(s, "/music/song.final.mid", std::move(clips), {}, 0.0f, 10.0f);
  ASSERT_TRUE(edit.has_value());
  edit->apply(s);
  ASSERT_EQ(s.tracks.size(), 5u);
  EXPECT_EQ(s.tracks[0].midi_channel, std::optional<std::uint8_t>(3));
  ASSERT_EQ(s.tracks[0].clips.size(), 2u);
  EXPECT_EQ(s.tracks[0].clips[1].name, "Lead");
  EXPECT_EQ(s.tracks[0].clips[1].id, "clip-42");
  EXPECT_EQ(s.tracks[2].name, "MIDI 3");
  EXPECT_EQ(s.tracks[2].clips[0].name, "song.final Ch 10");
  EXPECT_EQ(s.tracks[2].midi_channel, std::optional<std::uint8_t>(10));
  EXPECT_EQ(s.tracks[3].clips[0].name, "song.final T3");
  EXPECT_EQ(s.tracks[4].clips[0].name, "song.final T4");
  EXPECT_EQ(s.tracks[4].clips[0].id, "clip-45");
  EXPECT_FALSE(s.tracks[3].midi_channel.has_value());
  EXPECT_FLOAT_EQ(s.tracks[3].volume, 10.0f / 11.0f);
  EXPECT_EQ(s.tracks[3].kind, TrackKind::Midi);

  // Dropped on the bus track (row 1, at 96..192 px): a new track for the first clip too.
  std::vector<MidiImportClip> one{lane_clip()};
  edit = prepare_midi_import(s, "/music/.hidden", std::move(one), {}, 0.0f, 100.0f);
  ASSERT_TRUE(edit.has_value());
  EXPECT_EQ(s.tracks.size(), 6u);
  edit->apply(s);
  EXPECT_EQ(s.tracks[5].clips[0].name, ".hidden");
  EXPECT_FALSE(check_invariants(s).has_value()) << *check_invariants(s);
}

TEST(MidiTimelineImport, OptionsAndMarkers) {
  TimelineState s = snapped(5);
  for (int i = 0; i < 3; ++i) s.markers.push_back({"m" + std::to_string(i), "old", "#000000", 100.0 + i});
  auto with_markers = [] {
    MidiImportClip tempo;  // markers only: discarded, its markers kept
    tempo.markers = {{"", 0, 0.0f}, {"Chorus", 8, 0.5f}, {"", 16, 1.0f}};
    MidiImportClip notes = note_clip("n", 0);
    notes.sysex_messages.push_back({{1, 2}, 0, 0.0f, 0});
    return std::vector<MidiImportClip>{tempo, notes, lane_clip()};
  };

  auto edit = prepare_midi_import(s, "/x/a.mid", with_markers(), {}, 20.0f, 1e9f);  // start beat 2
  ASSERT_TRUE(edit.has_value());
  ASSERT_EQ(s.markers.size(), 6u);
  EXPECT_EQ(s.markers[0].name, "MIDI Marker 4");
  EXPECT_EQ(s.markers[0].beat, 2.0);
  EXPECT_EQ(s.markers[1].name, "Chorus");
  EXPECT_EQ(s.markers[2].name, "MIDI Marker 6");
  EXPECT_EQ(s.markers[2].color, "#A78BFA");
  EXPECT_TRUE(s.markers[2].id.starts_with("marker-"));
  edit->apply(s);
  EXPECT_EQ(s.tracks.size(), 2u);

  TimelineState none = snapped(5);
  edit = prepare_midi_import(none, "/x/a.mid", with_markers(), {false, false, false}, 0.0f, 1e9f);
  ASSERT_TRUE(edit.has_value());
  edit->apply(none);
  EXPECT_TRUE(none.markers.empty());
  ASSERT_EQ(none.tracks.size(), 1u);
  EXPECT_TRUE(midi_content(none.tracks[0].clips[0])->sysex_events.empty());

  // Nothing but markers and lanes, with both left out: nothing changes.
  TimelineState empty = snapped(5);
  std::vector<MidiImportClip> only{lane_clip()};
  only[0].markers.push_back({"x", 0, 0.0f});
  EXPECT_FALSE(prepare_midi_import(empty, "/x/a.mid", std::move(only), {false, false, true}, 0.0f, 1e9f));
  EXPECT_EQ(empty, snapped(5));
}

TEST(MidiTimelineImport, HelperRules) {
  EXPECT_EQ(default_import_name("/a/b/song.mid"), "song");
  EXPECT_EQ(default_import_name("/a/b/"), "MIDI importé");
  EXPECT_EQ(default_import_name("/a/b/\xff.mid"), "MIDI importé");
  EXPECT_EQ(default_import_name(""), "MIDI importé");

  std::vector<TrackState> tracks{make_new_track("t", "T", {}, 0.5f, 0.0f, false, 0, TrackKind::Midi)};
  EXPECT_TRUE(set_track_midi_channel(tracks, "t", true, 0));
  EXPECT_EQ(tracks[0].midi_channel, std::optional<std::uint8_t>(1));
  EXPECT_FALSE(set_track_midi_channel(tracks, "t", true, 1));
  EXPECT_TRUE(set_track_midi_channel(tracks, "t", true, 40));
  EXPECT_EQ(tracks[0].midi_channel, std::optional<std::uint8_t>(16));
  EXPECT_TRUE(set_track_midi_channel(tracks, "t", false, 3));
  EXPECT_FALSE(tracks[0].midi_channel.has_value());
  EXPECT_FALSE(set_track_midi_channel(tracks, "missing", true, 3));

  tracks[0].clips.resize(3);
  tracks[0].clips[0].id = "clip-12";
  tracks[0].clips[1].id = "clip-x3";
  tracks[0].clips[2].id = "clip-+99";
  EXPECT_EQ(next_clip_id_number(tracks), 13u);
  EXPECT_EQ(next_clip_id_number({}), 1u);

  TimelineState zoom;
  EXPECT_EQ(grid_subdivision_for_zoom(zoom, 40.0), 0.5);
  EXPECT_EQ(grid_subdivision_for_zoom(zoom, 1e6), 1.0 / 32.0);
  EXPECT_EQ(grid_subdivision_for_zoom(zoom, 2.0), 8.0);
}

}  // namespace
}  // namespace tovel_ui

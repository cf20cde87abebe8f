// Records, ids, clone and the invariant checks of the timeline model.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "components/timeline/state/timeline_ids.h"
#include "components/timeline/state/timeline_state.h"
#include "model_builders.h"
#include "plugin_editor_shells/recorded_takes.h"

namespace tovel_ui {
namespace {

using model_testing::make_midi_clip;
using model_testing::make_note;
using model_testing::make_track;

TEST(ModelRecords, CloneSharesPluginStateBlock) {
  TimelineState s;
  s.tracks.push_back(make_track("track-1"));
  InsertSlot slot;
  slot.id = "insert-track-1-1";
  slot.state = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 3});
  s.tracks[0].inserts.push_back(std::move(slot));
  TimelineState copy = s.clone();
  EXPECT_EQ(copy.tracks[0].inserts[0].state.get(), s.tracks[0].inserts[0].state.get());
  EXPECT_EQ(*copy.tracks[0].inserts[0].state, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(s.tracks[0].inserts[0].state.use_count(), 2);
}

TEST(ModelRecords, NextTrackAndClipIds) {
  struct Case {
    std::vector<std::string> ids;
    std::string expected;
  };
  const Case cases[] = {
      {{}, "track-1"},
      {{"track-2", "track-x"}, "track-3"},
      {{"track-+7", "track-3"}, "track-8"},
      {{"track-4294967296", "track-"}, "track-1"},  // beyond 32 bits and empty: ignored
      {{"track-5a", "master"}, "track-1"},
  };
  for (const auto& c : cases) {
    std::vector<TrackState> tracks;
    for (const auto& id : c.ids) tracks.push_back(make_track(id));
    EXPECT_EQ(next_track_id(tracks), c.expected) << testing::PrintToString(c.ids);
  }
  std::vector<TrackState> tracks{make_track("track-1"), make_track("track-2")};
  tracks[0].clips.push_back(make_midi_clip("clip-4", 0, 4));
  tracks[1].clips.push_back(make_midi_clip("clip-9", 0, 4));
  EXPECT_EQ(next_clip_id(tracks), "clip-10");
}

TEST(ModelRecords, SendTakeAndInsertIds) {
  TrackState t = make_track("track-3");
  t.sends.push_back({"send-track-3-1", "track-9", "Bus", 0, true, false});
  EXPECT_EQ(next_send_id(t), "send-track-3-2");
  // After a removal the next number in use is skipped.
  t.sends = {{"send-track-3-2", "track-9", "Bus", 0, true, false}};
  EXPECT_EQ(next_send_id(t), "send-track-3-3");

  t.clips.push_back(make_midi_clip("clip-1", 0, 4));
  std::vector<TrackState> tracks{t};
  auto take = add_recorded_take(tracks, "track-3", "clip-1", "09:05");
  ASSERT_TRUE(take);
  EXPECT_EQ(*take, "track-3-take-1");
  EXPECT_EQ(tracks[0].takes[0].name, "Prise 1");
  EXPECT_EQ(tracks[0].takes[0].recorded_at, "09:05");

  std::vector<InsertSlot> chain(2);
  chain[0].id = "insert-master-3";
  chain[1].id = "insert-master-1";
  EXPECT_EQ(next_insert_id(chain, "master"), "insert-master-4");
}

TEST(ModelRecords, DefaultOutputsAndInputsByKind) {
  TrackState midi = make_track("track-1", TrackKind::Midi);
  EXPECT_TRUE(std::holds_alternative<track_output::None>(midi.output));
  EXPECT_TRUE(std::holds_alternative<track_midi_input::AllInputs>(midi.midi_input));
  TrackState audio = make_track("track-2", TrackKind::Audio);
  EXPECT_TRUE(std::holds_alternative<track_output::Master>(audio.output));
  EXPECT_TRUE(std::holds_alternative<track_midi_input::None>(audio.midi_input));
  TrackState inst = make_track("track-3", TrackKind::Instrument);
  EXPECT_TRUE(std::holds_alternative<track_output::Master>(inst.output));
  EXPECT_TRUE(std::holds_alternative<track_midi_input::AllInputs>(inst.midi_input));
  EXPECT_TRUE(std::holds_alternative<track_output::None>(make_track("v", TrackKind::Video).output));
  TrackState nan_track = make_new_track("t", "n", {}, NAN, NAN, false, 0, TrackKind::Audio);
  EXPECT_FLOAT_EQ(nan_track.volume, kUnityFaderPosition);
  EXPECT_EQ(nan_track.pan, 0.0f);
}

TEST(ModelRecords, TrackKindTexts) {
  const char* texts[] = {"audio", "midi", "instrument", "bus", "return", "group", "master", "video"};
  for (std::uint8_t k = 0; k < 8; ++k) EXPECT_EQ(track_kind_text(static_cast<TrackKind>(k)), texts[k]);
  EXPECT_EQ(track_kind_text(static_cast<TrackKind>(200)), "audio");
}

TEST(ModelRecords, TakesOverlapExpandsTakeLanes) {
  std::vector<TrackState> tracks{make_track("track-1")};
  tracks[0].clips = {make_midi_clip("a", 0, 4), make_midi_clip("b", 8, 4), make_midi_clip("c", 2, 4)};
  ASSERT_TRUE(add_recorded_take(tracks, "track-1", "a", ""));
  ASSERT_TRUE(add_recorded_take(tracks, "track-1", "b", ""));
  EXPECT_FALSE(tracks[0].takes_expanded);
  ASSERT_TRUE(add_recorded_take(tracks, "track-1", "c", ""));
  EXPECT_TRUE(tracks[0].takes_expanded);
  EXPECT_EQ(tracks[0].takes[2].name, "Prise 3");
  EXPECT_EQ(std::count_if(tracks[0].takes.begin(), tracks[0].takes.end(), [](auto& t) { return t.active; }), 1);
  EXPECT_TRUE(tracks[0].takes[2].active);
  EXPECT_FALSE(add_recorded_take(tracks, "track-1", "missing", ""));
  EXPECT_FALSE(add_recorded_take(tracks, "track-9", "a", ""));
  EXPECT_EQ(take_time_of_day(0), "");
  EXPECT_EQ(take_time_of_day((9ULL * 3600 + 5 * 60 + 59) * 1'000'000'000ULL + 86400ULL * 1'000'000'000ULL), "09:05");
}

// Each case breaks one invariant of a valid state; the check names it.
TEST(ModelRecords, InvariantChecksFindEachViolation) {
  auto valid = [] {
    TimelineState s;
    s.tracks = {make_track("track-1", TrackKind::Midi), make_track("track-2")};
    s.tracks[0].clips.push_back(make_midi_clip("clip-1", 0, 4, {make_note(1, 0, 1), make_note(2, 1, 1)}));
    s.tempo_points = {{"tempo-1", 0, 120, 0}, {"tempo-2", 4, 90, 0}};
    s.time_signature_points = {{"ts-1", {}, 0, 3, 4}};
    s.time_signature = {3, 4};
    s.markers = {{"marker-1", "M", "#000000", 1}, {"marker-2", "M", "#000000", 2}};
    return s;
  };
  ASSERT_EQ(check_invariants(valid()), std::nullopt);
  struct Case {
    const char* what;
    std::function<void(TimelineState&)> damage;
    const char* expected;
  };
  const Case cases[] = {
      {"tempo order", [](TimelineState& s) { std::swap(s.tempo_points[0], s.tempo_points[1]); }, "tempo points"},
      {"marker order", [](TimelineState& s) { s.markers[0].beat = 5; }, "markers"},
      {"signature at 0", [](TimelineState& s) { s.time_signature = {4, 4}; }, "time signature"},
      {"default height", [](TimelineState& s) { s.track_heights["track-1"] = 96.005f; }, "default height"},
      {"played volume", [](TimelineState& s) { s.tracks[1].automated_volume = 0.1f; }, "plays volume"},
      {"note channel", [](TimelineState& s) { std::get<clip_content::Midi>(s.tracks[0].clips[0].content).notes[0].channel = 16; },
       "channel 16"},
      {"note ids", [](TimelineState& s) { std::get<clip_content::Midi>(s.tracks[0].clips[0].content).notes[1].id = 1; },
       "duplicate note"},
      {"track ids", [](TimelineState& s) { s.tracks[1].id = "track-1"; }, "duplicate track"},
      {"clip ids", [](TimelineState& s) { s.tracks[1].clips.push_back(make_midi_clip("clip-1", 0, 1)); }, "duplicate clip"},
      {"articulation order",
       [](TimelineState& s) {
         std::get<clip_content::Midi>(s.tracks[0].clips[0].content).articulation_points = {{5, 1.0f, 1}, {3, 1.0f, 1}};
       },
       "articulation"},
  };
  for (const auto& c : cases) {
    TimelineState s = valid();
    c.damage(s);
    auto e = check_invariants(s);
    ASSERT_TRUE(e) << c.what;
    EXPECT_NE(e->find(c.expected), std::string::npos) << c.what << ": " << *e;
  }
  // A volume lane that is read lets the played volume differ from the fader.
  TimelineState s = valid();
  s.tracks[1].automation_lanes.push_back(model_testing::make_volume_lane({{0, 0.1f}}));
  s.tracks[1].automated_volume = 0.1f;
  EXPECT_EQ(check_invariants(s), std::nullopt);
}

TEST(ModelRecordsDeathTest, HookStopsOnBrokenInvariant) {
  TimelineState s;
  s.tracks = {make_track("track-1"), make_track("track-2")};
  s.tracks[1].automated_volume = 0.2f;
  model_testing::InvariantChecksOn on;
  EXPECT_DEATH(after_model_operation(s), "timeline invariant broken: track track-2 plays volume");
}

}  // namespace
}  // namespace tovel_ui

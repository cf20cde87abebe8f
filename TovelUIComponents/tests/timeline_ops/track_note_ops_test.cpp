#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/timeline/state/track_clip_ops.h"
#include "components/timeline/state/track_note_ops.h"
#include "components/timeline/waveform_cache/waveform_cache_registry.h"

namespace tovel_ui {
namespace {

class TrackNoteOps : public ::testing::Test {
 protected:
  void SetUp() override { set_invariant_checks(true); }
};

TrackState track(std::string id, TrackKind kind, std::optional<std::string> parent = std::nullopt) {
  TrackState t;
  t.id = std::move(id);
  t.kind = kind;
  t.parent_id = std::move(parent);
  return t;
}

std::vector<std::string> ids(const TimelineState& s) {
  std::vector<std::string> out;
  for (const auto& t : s.tracks) out.push_back(t.id);
  return out;
}

TEST_F(TrackNoteOps, InstrumentTrackIdTable) {
  std::vector<TrackState> tracks = {track("inst", TrackKind::Instrument), track("midi-inst", TrackKind::Midi),
                                    track("midi-bus", TrackKind::Midi), track("midi-gone", TrackKind::Midi),
                                    track("bus", TrackKind::Bus), track("midi-audio", TrackKind::Midi),
                                    track("audio", TrackKind::Audio)};
  tracks[1].output = track_output::ToInstrumentTrack{"inst"};
  tracks[2].output = track_output::ToTrack{"bus"};
  tracks[3].output = track_output::ToInstrumentTrack{"nowhere"};
  tracks[5].output = track_output::ToInstrumentTrack{"audio"};
  struct Case {
    const char* id;
    std::optional<std::string> expected;
  } cases[] = {{"inst", "inst"},          {"midi-inst", "inst"},       {"midi-bus", std::nullopt},
               {"midi-gone", std::nullopt}, {"midi-audio", std::nullopt}, {"audio", std::nullopt},
               {"missing", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(instrument_track_id(tracks, c.id), c.expected) << c.id;
}

TEST_F(TrackNoteOps, SetTrackParentFolder) {
  TimelineState s;
  s.tracks = {track("g", TrackKind::Group), track("a", TrackKind::Audio, "g"), track("x", TrackKind::Audio),
              track("g2", TrackKind::Group), track("b", TrackKind::Midi)};
  s.track_drag.track_id = "x";
  s.track_drag.offset = 3.0f;

  EXPECT_TRUE(set_track_parent_folder(s, "b", "g"));
  EXPECT_EQ(ids(s), (std::vector<std::string>{"g", "a", "b", "x", "g2"}));
  EXPECT_EQ(s.tracks[2].parent_id, "g");
  EXPECT_EQ(s.track_drag, TrackDragState{});

  // Already the last child of g, in place: nothing changes.
  EXPECT_FALSE(set_track_parent_folder(s, "b", "g"));
  // A child that is not the last one moves to the end of the children.
  EXPECT_TRUE(set_track_parent_folder(s, "a", "g"));
  EXPECT_EQ(ids(s), (std::vector<std::string>{"g", "b", "a", "x", "g2"}));
  // Same place but new parent: true.
  EXPECT_TRUE(set_track_parent_folder(s, "x", "g"));
  EXPECT_EQ(ids(s), (std::vector<std::string>{"g", "b", "a", "x", "g2"}));

  const auto before = ids(s);
  EXPECT_FALSE(set_track_parent_folder(s, "g2", "g"));  // groups do not nest
  EXPECT_FALSE(set_track_parent_folder(s, "a", "b"));   // not a group
  EXPECT_FALSE(set_track_parent_folder(s, "g", "g"));
  EXPECT_FALSE(set_track_parent_folder(s, "missing", "g"));
  EXPECT_EQ(ids(s), before);
}

// `audio_id` "c" gives an audio clip with the MIDI clip's id ahead of it (a lookup case that the
// invariant checks would refuse, so only read-only tests use it).
std::vector<TrackState> tracks_with_notes(std::string audio_id = "a") {
  TrackState t = track("t", TrackKind::Midi);
  ClipState audio;
  audio.id = audio_id;
  audio.content = clip_content::Audio{"asset", std::nullopt};
  ClipState midi;
  midi.id = "c";
  clip_content::Midi m;
  for (std::uint64_t id = 1; id <= 3; ++id) {
    MidiNote n;
    n.id = id;
    n.velocity = 64;
    m.notes.push_back(n);
  }
  m.notes[2].parameters = NoteParameters{{0.9f, 0.2f, 1.0f, 0.5f, 0.7f}, false};
  midi.content = m;
  t.clips = {audio, midi};
  return {t};
}

TEST_F(TrackNoteOps, FindMidiNoteSkipsOtherContent) {
  const auto tracks = tracks_with_notes("c");
  ASSERT_TRUE(find_midi_note(tracks, "c", 3).has_value());
  EXPECT_EQ(find_midi_note(tracks, "c", 3)->parameters->values[0], 0.9f);
  EXPECT_FALSE(find_midi_note(tracks, "c", 9).has_value());
  EXPECT_FALSE(find_midi_note(tracks, "d", 1).has_value());
}

TEST_F(TrackNoteOps, VelocityAndLevel) {
  auto tracks = tracks_with_notes();
  const std::uint64_t before = note_edit_count();
  const std::vector<std::uint64_t> first = {1};
  const std::vector<std::uint64_t> second = {2};
  set_notes_velocity(tracks, "c", first, 0);
  set_notes_velocity(tracks, "c", second, 200);
  set_notes_velocity(tracks, "missing", second, 5);
  EXPECT_EQ(note_edit_count(), before + 3);
  const auto& notes = std::get<clip_content::Midi>(tracks[0].clips[1].content).notes;
  EXPECT_EQ(notes[0].velocity, 1);
  EXPECT_EQ(notes[1].velocity, 127);
  EXPECT_EQ(notes[2].velocity, 64);

  const std::vector<std::uint64_t> all = {1, 3};
  set_notes_level(tracks, "c", all, 0.8f);
  ASSERT_TRUE(notes[0].parameters.has_value());
  EXPECT_EQ(*notes[0].parameters, (NoteParameters{{0.8f, 0.8f, 0.8f, 0.8f, 0.0f}, true}));
  // From (0.9, 0.2, 1.0, 0.5): delta -0.1.
  const NoteParameters& p = *notes[2].parameters;
  EXPECT_NEAR(p.values[0], 0.8f, 1e-6);
  EXPECT_NEAR(p.values[1], 0.1f, 1e-6);
  EXPECT_NEAR(p.values[2], 0.9f, 1e-6);
  EXPECT_NEAR(p.values[3], 0.4f, 1e-6);
  EXPECT_EQ(p.values[4], 0.0f);
  EXPECT_TRUE(p.flag);
  EXPECT_FALSE(notes[1].parameters.has_value());

  // Setting the same level again leaves the block as it is.
  const auto snapshot = notes[2];
  set_notes_level(tracks, "c", all, 0.8f);
  EXPECT_EQ(notes[2], snapshot);
  set_notes_level(tracks, "c", first, 5.0f);
  EXPECT_EQ(notes[0].parameters->values[0], 1.0f);
  EXPECT_EQ(notes[0].parameters->values[3], 1.0f);
}

TEST_F(TrackNoteOps, SetTimeSignatureTable) {
  struct Case {
    std::uint32_t num;
    std::uint32_t den;
    std::uint16_t want_num;
    std::uint16_t want_den;
    std::vector<std::uint16_t> grouping;
  } cases[] = {
      {7, 12, 7, 8, {2, 2, 3}}, {0, 4, 1, 4, {1}},       {6, 8, 6, 8, {3, 3}},   {5, 3, 5, 2, {5}},
      {11, 8, 11, 8, {2, 2, 2, 2, 3}}, {99, 0, 64, 1, {64}}, {3, 1000, 3, 32, {3}}, {12, 8, 12, 8, {3, 3, 3, 3}},
  };
  for (const auto& c : cases) {
    TimelineState s;
    s.time_signature_points = {TimeSignaturePoint{"ts-1", {}, 0.0, 4, 4}, TimeSignaturePoint{"ts-2", {}, 8.0, 3, 4}};
    ASSERT_TRUE(set_time_signature(s, "ts-1", c.num, c.den));
    EXPECT_EQ(s.time_signature_points[0].numerator, c.want_num) << c.num << "/" << c.den;
    EXPECT_EQ(s.time_signature_points[0].denominator, c.want_den) << c.num << "/" << c.den;
    EXPECT_EQ(s.time_signature_points[0].beat_grouping, c.grouping) << c.num << "/" << c.den;
    EXPECT_EQ(s.time_signature.numerator, c.want_num);
    EXPECT_EQ(s.time_signature.denominator, c.want_den);
    EXPECT_EQ(s.time_signature_revision, 1u);
  }
  TimelineState s;
  EXPECT_FALSE(set_time_signature(s, "nope", 3, 4));
  EXPECT_EQ(s.time_signature_revision, 0u);
}

TEST_F(TrackNoteOps, PeakStateFollowsTheRegistry) {
  EXPECT_TRUE(std::holds_alternative<peak_state::Absent>(peak_state_of_asset("ops-never-seen")));
  waveform_cache_set_state("ops-failed", waveform_state::Failed{"unreadable"});
  const auto failed = peak_state_of_asset("ops-failed");
  ASSERT_TRUE(std::holds_alternative<peak_state::Failed>(failed));
  EXPECT_EQ(std::get<peak_state::Failed>(failed).message, "unreadable");

  waveform_cache_begin("ops-building", WaveformOverview{}, 0);
  const auto building = peak_state_of_asset("ops-building");
  ASSERT_TRUE(std::holds_alternative<peak_state::Building>(building));
  EXPECT_EQ(std::get<peak_state::Building>(building).expected, 1u);

  auto peaks = std::make_shared<PeakData>();
  waveform_cache_finish("ops-building", peaks);
  const auto ready = peak_state_of_asset("ops-building");
  ASSERT_TRUE(std::holds_alternative<peak_state::Ready>(ready));
  EXPECT_EQ(std::get<peak_state::Ready>(ready).peaks.get(), peaks.get());
}

}  // namespace
}  // namespace tovel_ui

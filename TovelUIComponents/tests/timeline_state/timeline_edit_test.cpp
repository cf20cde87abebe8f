// Timeline edits: apply, undo, the edit queue and observer groups.
#include <gtest/gtest.h>

#include "commands/edit_queue.h"
#include "components/timeline/state/timeline.h"
#include "components/timeline/state/track_clip_ops.h"
#include "model_builders.h"
#include "model_random.h"

namespace tovel_ui {
namespace {

using namespace timeline_edit;
using model_testing::make_audio_clip;
using model_testing::make_midi_clip;
using model_testing::make_note;
using model_testing::make_track;
using model_testing::make_volume_lane;

class TimelineEdits : public testing::Test {
 protected:
  model_testing::InvariantChecksOn checks;
};

TimelineState three_tracks() {
  TimelineState s;
  s.tracks = {make_track("track-1"), make_track("track-2", TrackKind::Bus), make_track("track-3", TrackKind::Midi)};
  return s;
}

TEST_F(TimelineEdits, AddClipRefusesTracksWithoutClips) {
  for (const char* track : {"track-2", "missing"}) {
    TimelineState s = three_tracks();
    s.focused_track_id = "track-1";
    s.selected_clip_ids = {"x"};
    TimelineEdit(AddClip{make_audio_clip("clip-1", 0, 4), track}).apply(s);
    EXPECT_EQ(s.focused_track_id, "track-1") << track;
    EXPECT_EQ(s.selected_clip_ids, (std::vector<std::string>{"x"})) << track;
    EXPECT_TRUE(s.tracks[1].clips.empty());
  }
  for (TrackKind kind : {TrackKind::Bus, TrackKind::Return, TrackKind::Group}) {
    TimelineState s;
    s.tracks = {make_track("t", kind)};
    TimelineEdit(AddClip{make_audio_clip("clip-1", 0, 4), "t"}).apply(s);
    EXPECT_TRUE(s.tracks[0].clips.empty());
  }
  TimelineState s = three_tracks();
  TimelineEdit(AddClip{make_audio_clip("clip-1", 0, 4), "track-1"}).apply(s);
  EXPECT_EQ(s.focused_track_id, "track-1");
  EXPECT_EQ(s.selected_clip_ids, (std::vector<std::string>{"clip-1"}));
}

TEST_F(TimelineEdits, AddClipsSelectsWhatWasAdded) {
  TimelineState s = three_tracks();
  s.focused_track_id = "track-2";
  TimelineEdit(AddClips{{{"track-2", make_audio_clip("a", 0, 1)}, {"nope", make_audio_clip("b", 0, 1)}}}).apply(s);
  EXPECT_EQ(s.focused_track_id, "track-2");
  EXPECT_TRUE(s.selected_clip_ids.empty());
  TimelineEdit(AddClips{{{"track-1", make_audio_clip("a", 0, 1)}, {"track-2", make_audio_clip("b", 0, 1)},
                         {"track-3", make_audio_clip("c", 0, 1)}}})
      .apply(s);
  EXPECT_EQ(s.focused_track_id, "track-3");
  EXPECT_EQ(s.selected_clip_ids, (std::vector<std::string>{"a", "c"}));
}

TEST_F(TimelineEdits, ReplaceAndSplitClip) {
  TimelineState s = three_tracks();
  s.tracks[0].clips = {make_audio_clip("c", 0, 8)};
  ClipState moved = make_audio_clip("c", 2, 8);
  TimelineEdit(ReplaceClip{s.tracks[0].clips[0], "track-1", moved, "track-3"}).apply(s);
  EXPECT_TRUE(s.tracks[0].clips.empty());
  ASSERT_EQ(s.tracks[2].clips.size(), 1u);
  EXPECT_EQ(s.tracks[2].clips[0].start_beat, 2.0f);

  SplitClip split{s.tracks[2].clips[0], "track-3",
                  {{"track-3", make_audio_clip("p1", 2, 4)}, {"missing", make_audio_clip("p2", 6, 4)},
                   {"track-2", make_audio_clip("p3", 6, 4)}}};
  TimelineEdit(split).apply(s);
  // Parts go to any kind of track; those for a missing track are still selected.
  EXPECT_EQ(s.tracks[2].clips.size(), 1u);
  EXPECT_EQ(s.tracks[1].clips.size(), 1u);
  EXPECT_EQ(s.selected_clip_ids, (std::vector<std::string>{"p1", "p2", "p3"}));
  EXPECT_EQ(s.focused_track_id, "track-3");
}

TEST_F(TimelineEdits, RemoveTrackMovesFocusAndSelection) {
  struct Case {
    const char* what;
    std::vector<std::string> tracks;
    std::string removed;
    std::vector<std::string> selected;
    std::optional<std::string> expected_focus;
    std::vector<std::string> expected_selected;
  };
  const Case cases[] = {
      {"first, nothing else selected", {"a", "b", "c"}, "a", {"a"}, "b", {"b"}},
      {"middle falls back to the one before", {"a", "b", "c"}, "b", {}, "a", {"a"}},
      {"last remaining selected wins", {"a", "b", "c"}, "b", {"c", "b", "a"}, "a", {"c", "a"}},
      {"only track", {"a"}, "a", {"a"}, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    TimelineState s;
    for (const auto& id : c.tracks) s.tracks.push_back(make_track(id));
    s.selected_track_ids = c.selected;
    s.focused_track_id = c.removed;
    s.anchor_track_id = c.removed;
    s.selected_clip_ids = {"x"};
    s.track_heights[c.removed] = 50.0f;
    auto idx = *s.track_index(c.removed);
    TimelineEdit(RemoveTrack{s.tracks[idx], idx, 50.0f, {}}).apply(s);
    EXPECT_EQ(s.focused_track_id, c.expected_focus) << c.what;
    EXPECT_EQ(s.anchor_track_id, c.expected_focus) << c.what;
    EXPECT_EQ(s.selected_track_ids, c.expected_selected) << c.what;
    EXPECT_TRUE(s.selected_clip_ids.empty());
    EXPECT_TRUE(s.track_heights.empty());
  }
  // A group's children move to the top level; others keep their parent.
  TimelineState s;
  s.tracks = {make_track("g", TrackKind::Group), make_track("h", TrackKind::Group), make_track("a"), make_track("b")};
  s.tracks[2].parent_id = "g";
  s.tracks[3].parent_id = "h";
  TimelineEdit(RemoveTrack{s.tracks[0], 0, std::nullopt, {"a"}}).apply(s);
  EXPECT_FALSE(s.tracks[1].parent_id);
  EXPECT_EQ(s.tracks[2].parent_id, "h");
}

TEST_F(TimelineEdits, NoteEdits) {
  TimelineState s = three_tracks();
  s.snap_enabled = false;
  s.tracks[2].clips = {make_midi_clip("m", 0, 4, {make_note(1, 0, 1)})};
  auto notes = [&] { return std::get<clip_content::Midi>(s.tracks[2].clips[0].content).notes; };
  std::uint64_t count = note_edit_count();
  // An id already present adds nothing but still lengthens the clip to its notes.
  s.tracks[2].clips[0].length_beats = 1.0f;
  TimelineEdit(AddNote{"m", make_note(1, 10, 1)}).apply(s);
  EXPECT_EQ(notes().size(), 1u);
  EXPECT_EQ(s.tracks[2].clips[0].length_beats, 4.0f);
  EXPECT_EQ(note_edit_count(), count + 1);

  TimelineEdit(AddNotes{"m", {make_note(2, 5, 1), make_note(2, 6, 1), make_note(3, 1, 1)}}).apply(s);
  ASSERT_EQ(notes().size(), 3u);
  EXPECT_EQ(notes()[1].start_beat, 5.0f);
  EXPECT_EQ(s.tracks[2].clips[0].length_beats, 6.0f);

  TimelineEdit(SplitNote{"m", make_note(2, 5, 1), {make_note(4, 5, 0.5f), make_note(5, 5.5f, 0.5f)}}).apply(s);
  std::vector<std::uint64_t> ids;
  for (const auto& n : notes()) ids.push_back(n.id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 3, 4, 5}));

  TimelineEdit(SetNotesMuted{"m", {{4, false}}, true}).apply(s);
  EXPECT_TRUE(notes()[2].muted);
  TimelineEdit(DeleteNotes{"m", {make_note(4, 0, 0)}}).apply(s);
  EXPECT_EQ(notes().size(), 3u);
}

TEST_F(TimelineEdits, SetClipSettingsKeepsAMinimumLength) {
  struct Case {
    const char* what;
    bool midi;
    float requested;
    float expected;
  };
  const Case cases[] = {
      {"audio below a quarter beat", false, 0.1f, 0.25f},
      {"audio longer", false, 3.0f, 3.0f},
      {"audio not a number", false, NAN, 0.25f},
      {"midi ends at 6", true, 2.0f, 6.0f},
      {"midi longer", true, 9.0f, 9.0f},
  };
  for (const auto& c : cases) {
    TimelineState s = three_tracks();
    s.tracks[0].clips = {c.midi ? make_midi_clip("c", 0, 8, {make_note(1, 5, 1)}) : make_audio_clip("c", 0, 8)};
    ClipSettings settings;
    settings.stretch_mode = 3;
    TimelineEdit(SetClipSettings{"c", settings, c.requested, {}, 8.0f}).apply(s);
    EXPECT_FLOAT_EQ(s.tracks[0].clips[0].length_beats, c.expected) << c.what;
    EXPECT_EQ(s.tracks[0].clips[0].settings.stretch_mode, 3) << c.what;
  }
}

TEST_F(TimelineEdits, PanAutomationReadAndGlobalLists) {
  TimelineState s = three_tracks();
  TimelineEdit(ChangeTrackPan{"track-1", 3.0f, 0}).apply(s);
  EXPECT_EQ(s.tracks[0].pan, 1.0f);
  TimelineEdit(ChangeTrackPan{"track-1", NAN, 0}).apply(s);
  EXPECT_EQ(s.tracks[0].pan, 1.0f);

  // Turning reading off makes the played volume the fader position at once.
  s.tracks[0].volume = 0.8f;
  s.tracks[0].automation_lanes = {make_volume_lane({{0, 0.1f}})};
  s.tracks[0].automated_volume = 0.1f;
  TimelineEdit(SetAutomationRead{"track-1", false, true}).apply(s);
  EXPECT_EQ(s.tracks[0].automated_volume, 0.8f);
  TimelineEdit(SetAutomationRead{"track-1", true, false}).apply(s);
  EXPECT_FLOAT_EQ(s.tracks[0].automated_volume, 0.1f);

  // A missing track still re-applies the volume automation of the others.
  s.playhead_beat = 0.0;
  s.tracks[0].automation_lanes = {make_volume_lane({{0, 0.3f}})};
  TimelineEdit(SetAutomationRead{"missing", false, true}).apply(s);
  EXPECT_FLOAT_EQ(s.tracks[0].automated_volume, 0.3f);

  // A note for a clip that is not MIDI is not added.
  s.tracks[0].clips = {make_audio_clip("a", 0, 4)};
  TimelineEdit(AddNote{"a", make_note(1, 0, 1)}).apply(s);
  EXPECT_TRUE(std::holds_alternative<clip_content::Audio>(s.tracks[0].clips[0].content));
  EXPECT_EQ(s.tracks[0].clips[0].length_beats, 4.0f);

  TimelineEdit(SetMarkers{{{"m2", "B", "#000000", 8}, {"m1", "A", "#000000", 2}}, {}}).apply(s);
  EXPECT_EQ(s.markers[0].id, "m1");
  TimelineEdit(SetRegions{{{"r", "R", "#000000", 1, 2}}, {}}).apply(s);
  EXPECT_EQ(s.regions.size(), 1u);
  RulerHeights h;
  h.tempo = 40.0f;
  TimelineEdit(SetRulerHeights{h, {}}).apply(s);
  EXPECT_EQ(s.ruler_heights, h);
  TimelineEdit(SetTrackHeights{{{"track-2", 150.0f}}, {}}).apply(s);
  EXPECT_EQ(s.track_heights.at("track-2"), 150.0f);
}

TEST(TimelineEditKinds, NumbersNamesAndObserverGroups) {
  EXPECT_EQ(TimelineEdit::kKindCount, 31u);
  EXPECT_EQ(TimelineEdit(SetRulerHeights{}).kind(), 30);
  EXPECT_EQ(TimelineEdit(RemoveTrack{}).kind_name(), "RemoveTrack");
  std::string groups;
  for (std::uint8_t k = 0; k < 31; ++k) groups += static_cast<char>('0' + static_cast<int>(observer_group_of_kind(k)));
  EXPECT_EQ(groups, "0000000111111011100002200234002");
}

TEST(TimelineEditQueueTest, CapacityRedoAndObservers) {
  TimelineEditQueue queue;
  for (int i = 0; i < 105; ++i) queue.push(TimelineEdit(ChangeTrackPan{std::to_string(i), 0, 0}));
  EXPECT_EQ(queue.history().size(), 100u);
  EXPECT_EQ(std::get<ChangeTrackPan>(queue.history().front().value).track_id, "5");
  TimelineState s;
  EXPECT_TRUE(queue.undo(s));
  EXPECT_EQ(queue.undone().size(), 1u);
  queue.push(TimelineEdit(ChangeTrackPan{"x", 0, 0}));
  EXPECT_FALSE(queue.can_redo());

  EditObservers observers;
  std::vector<std::string> seen;
  observers.add(EditObserverGroup::General, [&](const TimelineEdit& e) { seen.push_back("general " + std::string(e.kind_name())); });
  observers.add(EditObserverGroup::Tempo, [&](const TimelineEdit& e) { seen.push_back("tempo " + std::string(e.kind_name())); });
  observers.emit(TimelineEdit(SetTempoPoints{}));
  observers.emit(TimelineEdit(AddNote{}));  // no note observers: falls back
  EXPECT_EQ(seen, (std::vector<std::string>{"tempo SetTempoPoints", "general AddNote"}));
}

// Applying a random edit and undoing it gives back the document (for edits whose undo data
// describes the state they were made on).
TEST_F(TimelineEdits, UndoReversesEachKind) {
  model_testing::Rng rng(11);
  int reversed = 0;
  for (int round = 0; round < 40; ++round) {
    for (std::uint8_t kind = 0; kind < TimelineEdit::kKindCount; ++kind) {
      TimelineState s = model_testing::make_random_state(rng, /*damaged_values=*/false);
      s.snap_enabled = false;
      // Clips already at their notes' length, so the extension of note edits has nothing to do.
      for (auto& t : s.tracks) {
        for (auto& c : t.clips) c.length_beats = 64.0f;
      }
      TimelineEdit edit = model_testing::random_edit(s, kind, rng);
      TimelineState before = s.clone();
      edit.apply(s);
      edit.undo(s);
      // Reversals restore the records; list order and view fields may differ.
      auto strip = [](TimelineState t) {
        for (auto& tr : t.tracks) {
          std::sort(tr.clips.begin(), tr.clips.end(), [](auto& a, auto& b) { return a.id < b.id; });
          for (auto& c : tr.clips) {
            if (auto* m = midi_content(c)) {
              std::sort(m->notes.begin(), m->notes.end(), [](auto& a, auto& b) { return a.id < b.id; });
            }
          }
        }
        t.tempo_revision = t.time_signature_revision = t.song_text_revision = 0;
        t.selected_clip_ids.clear();
        t.selected_track_ids.clear();
        t.focused_track_id.reset();
        t.anchor_track_id.reset();
        t.selected_tempo_point_id.reset();
        t.selected_time_signature_point_id.reset();
        return t;
      };
      if (strip(s) == strip(before)) ++reversed;
    }
  }
  // Undo data built from the state reverses nearly every random edit; the rest are the cases the
  // undo cannot see (ids repeated within an edit, lanes it created).
  EXPECT_GT(reversed, 40 * 31 * 8 / 10);
}

TEST(TimelineEntity, ApplyEditAndNotify) {
  trevak::App app;
  auto entity = app.new_entity<Timeline>("Timeline");
  int general = 0;
  entity.update(app, [&](Timeline& t, trevak::Context<Timeline>&) {
    t.state = three_tracks();
    t.edit_observers.add(EditObserverGroup::General, [&](const TimelineEdit&) { ++general; });
  });
  entity.update(app, [&](Timeline& t, trevak::Context<Timeline>& cx) {
    apply_edit_and_notify(t, TimelineEdit(AddClip{make_audio_clip("c", 0, 1), "track-1"}), cx);
  });
  EXPECT_EQ(general, 1);
  EXPECT_EQ(app.changes().count(entity.id()), 1u);
  entity.read([](const Timeline& t) {
    EXPECT_EQ(t.state.tracks[0].clips.size(), 1u);
    EXPECT_EQ(t.edit_queue.history().size(), 1u);
  });
}

}  // namespace
}  // namespace tovel_ui

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "components/timeline/state/pitch_trajectory.h"
#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {
namespace {

MidiNote note(float start, float length, std::uint8_t pitch, std::uint8_t articulation = 0, std::uint8_t velocity = 100,
              std::uint8_t channel = 0) {
  MidiNote n;
  n.start_beat = start;
  n.length_beats = length;
  n.pitch = pitch;
  n.articulation = articulation;
  n.velocity = velocity;
  n.channel = channel;
  return n;
}

VelocityAndLength effective(const std::vector<MidiNote>& notes, std::size_t i,
                            const std::vector<ArticulationPoint>& changes = {}) {
  const ChannelOnsets onsets = notes_by_channel(notes, true, 0);
  return note_effective_velocity_and_length(notes[i], changes, 0, onsets);
}

TEST(EffectiveVelocityAndLength, Table) {
  struct Case {
    const char* what;
    std::vector<MidiNote> notes;
    std::vector<ArticulationPoint> changes;
    VelocityAndLength expected;
  } cases[] = {
      {"velocity 0 plays as 1", {note(0, 1, 60, 0, 0)}, {}, {1, 1.0f}},
      {"no articulation passes through", {note(0, 0.7f, 60, 0, 90), note(0.2f, 1, 60)}, {}, {90, 0.7f}},
      {"accent adds 20", {note(0, 1, 60, 6, 100)}, {}, {120, 1.0f}},
      {"marcato caps at 127", {note(0, 1, 60, 7, 120)}, {}, {127, 0.85f}},
      {"staccato factor", {note(0, 1, 60, 2)}, {}, {100, 0.45f}},
      {"short note floor", {note(0, 0.01f, 60, 3)}, {}, {100, 0.03125f}},
      {"repeated key cuts at next attack", {note(0, 2, 60, 5), note(0.5f, 1, 60)}, {}, {100, 0.5f}},
      {"cut never below 1/32", {note(0, 2, 60, 5), note(0.01f, 1, 60)}, {}, {100, 0.03125f}},
      {"legato reaches past next onset", {note(0, 0.25f, 60, 4), note(0.3f, 1, 64)}, {}, {100, 0.3f + 0.015625f}},
      {"clip change applies", {note(1, 1, 60)}, {{1, 0.5f, 2}, {2, 1.00005f, 3}}, {100, 0.2f}},
      {"later change at equal beat wins", {note(1, 1, 60)}, {{1, 0.5f, 2}, {2, 0.5f, 5}}, {100, 1.0f}},
  };
  for (const auto& c : cases) {
    const VelocityAndLength got = effective(c.notes, 0, c.changes);
    EXPECT_EQ(got.velocity, c.expected.velocity) << c.what;
    EXPECT_NEAR(got.length, c.expected.length, 1e-6) << c.what;
  }
}

TEST(ArticulationInEffect, OwnBeforeClipAndUnknownIsNone) {
  const std::vector<ArticulationPoint> changes = {{1, 0.0f, 8}};
  EXPECT_EQ(articulation_in_effect(note(1, 1, 60, 2), changes), 2);
  EXPECT_EQ(articulation_in_effect(note(1, 1, 60), changes), 8);
  EXPECT_EQ(articulation_in_effect(note(1, 1, 60, 42), {}), 0);
  EXPECT_EQ(articulation_info(9)->engine_class, 3);
  EXPECT_EQ(articulation_info(4)->short_label, "Leg.");
  EXPECT_EQ(articulation_info(0), nullptr);
}

TEST(PitchVoices, ChordSplitsAndTouchingNotesGlide) {
  const std::vector<MidiNote> chord = {note(0, 1, 64), note(0, 1, 60), note(0, 1, 67)};
  const auto voices = build_pitch_voices(chord, {});
  ASSERT_EQ(voices.size(), 3u);
  EXPECT_EQ(voices[0].notes, std::vector<std::size_t>{1});  // lowest key first at equal starts

  const std::vector<MidiNote> line = {note(0, 1, 60), note(1.003f, 1, 62)};
  const auto one = build_pitch_voices(line, {});
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(one[0].segments.size(), 3u);
  const auto* glide = std::get_if<trajectory_segment::Glide>(&one[0].segments[1]);
  ASSERT_NE(glide, nullptr);
  EXPECT_FLOAT_EQ(glide->start, 1.0f - 0.0625f);
  EXPECT_FLOAT_EQ(glide->end, 1.003f + 0.0625f);
  EXPECT_FLOAT_EQ(glide->from, 60.0f);
  EXPECT_FLOAT_EQ(glide->to, 62.0f);
  const auto& first = std::get<trajectory_segment::Note>(one[0].segments[0]);
  EXPECT_FLOAT_EQ(first.end, 1.0f - 0.0625f);
}

TEST(PitchVoices, ConnectionRules) {
  struct Case {
    const char* what;
    std::vector<MidiNote> notes;
    bool glides;
  } cases[] = {
      {"gap of 0.01 without articulation", {note(0, 1, 60), note(1.01f, 1, 62)}, false},
      {"legato bridges a 0.4 gap", {note(0, 1, 60, 4), note(1.4f, 1, 62)}, true},
      {"legato gap above 0.5", {note(0, 1, 60, 4), note(1.6f, 1, 62)}, false},
      {"staccato of 0.2 beat never glides", {note(0, 0.2f, 60, 2), note(0.2f, 1, 62)}, false},
      {"staccato of 0.1 beat may glide", {note(0, 0.1f, 60, 2), note(0.1f, 1, 62)}, true},
  };
  for (const auto& c : cases) {
    const auto voices = build_pitch_voices(c.notes, {});
    bool has_glide = false;
    for (const auto& v : voices) {
      for (const auto& s : v.segments) has_glide |= std::holds_alternative<trajectory_segment::Glide>(s);
    }
    EXPECT_EQ(has_glide, c.glides) << c.what;
  }
}

TEST(SamplePitchVoice, BeforeFirstSegmentAbsentAndGlideIsRaisedCosine) {
  const std::vector<MidiNote> line = {note(0, 1, 60), note(1, 1, 72)};
  const auto voices = build_pitch_voices(line, {});
  const auto s = sample_pitch_voice(voices, 0, line, -0.5f, 0.5f, 4);
  EXPECT_FALSE(s[0].has_value());
  EXPECT_FLOAT_EQ(*s[1], 60.0f);
  EXPECT_FLOAT_EQ(*s[3], 66.0f);  // t = 1.0 is the glide's middle
  const auto none = sample_pitch_voice(voices, 5, line, 0, 0.1f, 3);
  for (const auto& v : none) EXPECT_FALSE(v.has_value());
}

TimelineState state_with(TrackState track, float bpm = 120.0f) {
  TimelineState s;
  s.bpm = bpm;
  s.tracks.push_back(std::move(track));
  return s;
}

TrackState midi_track(std::vector<MidiNote> notes) {
  TrackState t;
  t.id = "track-1";
  t.kind = TrackKind::Midi;
  ClipState c;
  c.id = "clip-1";
  c.start_beat = -2;
  c.length_beats = 8;
  clip_content::Midi m;
  m.notes = std::move(notes);
  c.content = std::move(m);
  t.clips.push_back(std::move(c));
  return t;
}

TEST(EngineMidiClips, FlatCurveGivesNoPointsAndBendGivesHz) {
  MidiNote flat = note(0, 1, 60);
  flat.pitch_curve = std::vector<PitchCurvePoint>{{1, 0, 0, 1}, {2, 0.5f, 0, 1}};
  MidiNote bent = note(2, 1, 69);
  bent.pitch_curve = std::vector<PitchCurvePoint>{{3, 0, 0, 0}, {4, 1, 1200, 0}};
  const TimelineState s = state_with(midi_track({flat, bent}));
  const auto clips = build_engine_midi_clips(s.tracks[0], "track-9", s);
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].track_id, "track-9");
  EXPECT_EQ(clips[0].start_beat, 0.0);
  ASSERT_EQ(clips[0].notes.size(), 2u);
  EXPECT_TRUE(clips[0].notes[0].pitch_points.empty());
  const auto& pts = clips[0].notes[1].pitch_points;
  ASSERT_GE(pts.size(), 2u);
  // A straight ramp of 101 samples (5 ms at 120 BPM) thins to its ends and the sample 64 steps in.
  ASSERT_EQ(pts.size(), 3u);
  EXPECT_NEAR(pts[1].beat, 2.64, 1e-9);
  EXPECT_DOUBLE_EQ(pts.front().beat, 2.0);
  EXPECT_FLOAT_EQ(pts.front().hz, 440.0f);
  EXPECT_DOUBLE_EQ(pts.back().beat, 3.0);
  EXPECT_NEAR(pts.back().hz, 880.0f, 0.01f);
}

TEST(EngineMidiClips, LongBendIsBoundedBeforeThinning) {
  MidiNote n = note(0, 100000, 60);
  n.pitch_curve = std::vector<PitchCurvePoint>{{1, 0, -300, 1}, {2, 50000, 300, 1}, {3, 100000, -300, 1}};
  const TimelineState s = state_with(midi_track({n}));
  const auto& clip = std::get<clip_content::Midi>(s.tracks[0].clips[0].content);
  const ChannelOnsets onsets = notes_by_channel(clip.notes, true, 0);
  const auto voices = build_pitch_voices(clip.notes, {});
  const std::vector<std::optional<std::size_t>> nv = {0};
  EngineNoteContext ctx;
  ctx.notes = clip.notes;
  ctx.onsets = &onsets;
  ctx.voices = voices;
  ctx.note_voice = nv;
  const NotePitchTrace trace = trace_note_pitch(clip.notes[0], 0, clip.notes[0].length_beats, ctx);
  EXPECT_EQ(trace.samples.size(), kMaxPitchSteps + 1);
  EXPECT_GE(trace.kept.size(), 2u);
  EXPECT_LT(trace.kept.size(), trace.samples.size());
}

TEST(EngineMidiClips, ChannelsControllersAndSkips) {
  TrackState t = midi_track({note(0, 1, 60, 0, 100, 3), note(1, 1, 62, 0, 100, 200)});
  auto& m = std::get<clip_content::Midi>(t.clips[0].content);
  m.notes[1].muted = false;
  MidiNote muted = note(2, 1, 64);
  muted.muted = true;
  m.notes.push_back(muted);
  ControllerLane cc;
  cc.kind = 0;
  cc.controller = 7;
  cc.points = {{1, -1.0f, 2.0f}};
  ControllerLane bend;
  bend.kind = 1;
  bend.points = {{2, 0.5f, 0.25f}};
  ControllerLane unplayed;
  unplayed.kind = 3;
  unplayed.points = {{3, 0.5f, 0.25f}};
  ControllerLane empty;
  empty.kind = 2;
  m.controller_lanes = {cc, unplayed, empty, bend};
  t.midi_channel = 10;
  ClipState muted_clip = t.clips[0];
  muted_clip.id = "clip-2";
  muted_clip.muted = true;
  t.clips.push_back(muted_clip);
  ClipState audio;
  audio.id = "clip-3";
  audio.content = clip_content::Audio{"a", std::nullopt};
  t.clips.push_back(audio);

  {
    const TimelineState s = state_with(t);
    const auto clips = build_engine_midi_clips(s.tracks[0], "track-1", s);
    ASSERT_EQ(clips.size(), 1u);
    ASSERT_EQ(clips[0].notes.size(), 2u);
    EXPECT_EQ(clips[0].notes[0].channel, 9);
    EXPECT_EQ(clips[0].notes[1].channel, 9);
    ASSERT_EQ(clips[0].controllers.size(), 2u);
    EXPECT_EQ(clips[0].controllers[0].controller, 7);
    EXPECT_EQ(clips[0].controllers[0].points[0].beat, 0.0);
    EXPECT_EQ(clips[0].controllers[0].points[0].value, 1.0f);
    EXPECT_EQ(clips[0].controllers[1].controller, 129);
    EXPECT_EQ(clips[0].controllers[1].channel, 9);
  }
  {
    // Stored channels are used, and a damaged one above 15 plays on 15 in the note and its onsets.
    t.keep_note_channels = true;
    const TimelineState s = state_with(t);
    const auto clips = build_engine_midi_clips(s.tracks[0], "track-1", s);
    EXPECT_EQ(clips[0].notes[0].channel, 3);
    EXPECT_EQ(clips[0].notes[1].channel, 15);
    const auto onsets = notes_by_channel(std::get<clip_content::Midi>(t.clips[0].content).notes, false, 0);
    ASSERT_EQ(onsets[15].size(), 1u);
    EXPECT_EQ(onsets[15][0].key, 62);
  }
}

TEST(EngineMidiClips, DamagedNotesStayFinite) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  MidiNote a = note(nan, 1, 60, 4);
  a.pitch_curve = std::vector<PitchCurvePoint>{{1, 0, nan, 1}, {2, 0.5f, 100, 1}};
  MidiNote b = note(0, nan, 61, 2);
  MidiNote c = note(0.5f, inf, 62);
  c.pitch_curve = std::vector<PitchCurvePoint>{{3, 0, 0, 1}, {4, inf, 100, 1}};
  MidiNote d = note(1, 1, 63);
  d.pitch_curve = std::vector<PitchCurvePoint>{{5, 0, -200, 1}, {6, 1, 200, 1}};
  for (const float bpm : {nan, inf, 0.0f, -5.0f}) {
    const TimelineState s = state_with(midi_track({a, b, c, d}), bpm);
    const auto clips = build_engine_midi_clips(s.tracks[0], "t", s);
    ASSERT_EQ(clips.size(), 1u);
    for (const auto& n : clips[0].notes) {
      EXPECT_TRUE(std::isfinite(n.beat));
      EXPECT_LE(n.pitch_points.size(), kMaxPitchSteps + 1);
      for (const auto& p : n.pitch_points) {
        EXPECT_TRUE(std::isfinite(p.beat));
        EXPECT_TRUE(std::isfinite(p.hz));
      }
    }
  }
}

}  // namespace
}  // namespace tovel_ui

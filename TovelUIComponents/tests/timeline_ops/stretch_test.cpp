#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "components/timeline/state/stretch.h"

namespace tovel_ui {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class Stretch : public ::testing::Test {
 protected:
  void SetUp() override { set_invariant_checks(true); }
};

ClipSettings settings(std::uint8_t mode, double ratio = 1.0, std::optional<double> source = std::nullopt,
                      std::optional<double> target = std::nullopt) {
  ClipSettings s;
  s.stretch_mode = mode;
  s.time_ratio = ratio;
  s.source_bpm = source;
  s.target_bpm = target;
  s.source_start_frame = 1000;
  s.source_end_frame = 49000;
  s.sample_rate = 48000;
  return s;
}

TEST_F(Stretch, RatioTable) {
  struct Case {
    const char* what;
    ClipSettings s;
    double bpm;
    double ratio;
  } cases[] = {
      {"off", settings(0, 3.0), 120, 1.0},
      {"unknown mode", settings(9, 3.0), 120, 1.0},
      {"manual", settings(3, 1.5), 120, 1.5},
      {"resample zero", settings(1, 0.0), 120, 1.0},
      {"warp negative", settings(4, -2.0), 120, 1.0},
      {"manual NaN", settings(3, kNaN), 120, 1.0},
      {"manual above range", settings(3, 1000.0), 120, 100.0},
      {"manual below range", settings(3, 0.001), 120, static_cast<double>(0.01f)},
      {"manual as f32", settings(3, 0.1), 120, static_cast<double>(0.1f)},
      {"tempo sync without source", settings(2, 1.0), 60, 1.0},
      {"tempo sync 120 in 60", settings(2, 1.0, 120.0), 60, 2.0},
      {"tempo sync own target", settings(2, 1.0, 120.0, 240.0), 60, 0.5},
      {"tempo sync bad target", settings(2, 1.0, 120.0, 0.0), 60, 1.0},
      {"tempo sync NaN project", settings(2, 1.0, 120.0), kNaN, 1.0},
      {"tempo sync huge", settings(2, 1.0, 1e30), 60, 100.0},
  };
  for (const auto& c : cases) EXPECT_EQ(clip_stretch_ratio(c.s, c.bpm), c.ratio) << c.what;
}

TEST_F(Stretch, FrameCounts) {
  EXPECT_EQ(clip_stretched_frame_count(settings(2, 1.0, 120.0), 60), 96000u);
  EXPECT_EQ(clip_stretched_frame_count(settings(0), 60), 48000u);
  ClipSettings empty = settings(0);
  empty.source_end_frame = empty.source_start_frame;
  EXPECT_EQ(clip_stretched_frame_count(empty, 60), 0u);
  ClipSettings huge = settings(3, 100.0);
  huge.source_start_frame = 0;
  huge.source_end_frame = UINT64_MAX;
  EXPECT_EQ(clip_stretched_frame_count(huge, 60), UINT64_MAX);
}

ClipState audio_clip(std::string id, float start, ClipSettings s) {
  ClipState c;
  c.id = std::move(id);
  c.content = clip_content::Audio{"asset", std::string("/a.wav")};
  c.start_beat = start;
  c.length_beats = 1.0f;
  c.settings = std::move(s);
  return c;
}

TimelineState timeline_with(std::vector<ClipState> clips, float bpm = 120.0f) {
  TimelineState t;
  t.bpm = bpm;
  TrackState track;
  track.id = "track-1";
  track.clips = std::move(clips);
  t.tracks.push_back(std::move(track));
  return t;
}

TEST_F(Stretch, SourceEndBeatOnTheTempoMap) {
  // 120 BPM up to beat 4, then 60: a clip at beat 2 with one second of source.
  TimelineState t = timeline_with({audio_clip("clip-1", 2.0f, settings(0))});
  t.tempo_points = {TempoPoint{"tempo-a", 0.0, 120.0, 0}, TempoPoint{"tempo-b", 4.0, 60.0, 0}};
  ClipSettings four_seconds = settings(0);
  four_seconds.source_end_frame = 1000 + 4 * 48000;
  t.tracks[0].clips[0].settings = four_seconds;
  // Starts at 1 s; 1 s later beat 4 is reached, then 3 s at 60 BPM make 3 beats.
  EXPECT_NEAR(*clip_source_end_beat(t, t.tracks[0].clips[0]), 7.0, 1e-9);

  // A linear ramp from 60 to 120 over 4 beats reaches beat 2 after 4 ln 1.5 seconds.
  t.tempo_points = {TempoPoint{"tempo-a", 0.0, 60.0, 1}, TempoPoint{"tempo-b", 4.0, 120.0, 0}};
  ++t.tempo_revision;
  ClipSettings ramp = settings(0);
  ramp.source_start_frame = 0;
  ramp.source_end_frame = 1'000'000;
  ramp.sample_rate = 1'000'000'000 / 1000;  // fine resolution: 1e6 frames per second
  ramp.source_end_frame = static_cast<std::uint64_t>(std::llround(4.0 * std::log(1.5) * 1e6));
  t.tracks[0].clips[0].settings = ramp;
  t.tracks[0].clips[0].start_beat = 0.0f;
  EXPECT_NEAR(*clip_source_end_beat(t, t.tracks[0].clips[0]), 2.0, 1e-5);

  // Tempo sync and warp count at the project tempo.
  t.tracks[0].clips[0].settings = settings(2, 1.0, 240.0);  // 1 s of source stretched to 2 s
  EXPECT_NEAR(*clip_source_end_beat(t, t.tracks[0].clips[0]), 4.0, 1e-9);
}

TEST_F(Stretch, SourceEndBeatAbsentOrAtLeastAQuarter) {
  TimelineState t = timeline_with({audio_clip("clip-1", 1.0f, settings(0))});
  ClipState c = t.tracks[0].clips[0];
  c.settings.source_end_frame = c.settings.source_start_frame;
  EXPECT_FALSE(clip_source_end_beat(t, c).has_value());
  c = t.tracks[0].clips[0];
  c.settings.sample_rate = 0;
  EXPECT_FALSE(clip_source_end_beat(t, c).has_value());
  c.settings.second_sample_rate = 48000;
  EXPECT_TRUE(clip_source_end_beat(t, c).has_value());
  c.settings.source_end_frame = c.settings.source_start_frame + 1;  // a few microseconds
  EXPECT_DOUBLE_EQ(*clip_source_end_beat(t, c), 1.25);
}

TEST_F(Stretch, SetClipLength) {
  ClipSettings s = settings(0);
  s.source_start_frame = 0;
  s.source_end_frame = 24000;
  s.source_frames = 96000;  // 2 s = 4 beats at 120 BPM
  ClipState midi;
  midi.id = "clip-2";
  clip_content::Midi m;
  MidiNote n;
  n.id = 1;
  n.start_beat = 2.0f;
  n.length_beats = 1.5f;
  m.notes.push_back(n);
  midi.content = m;
  midi.length_beats = 4.0f;
  ClipState stretched = audio_clip("clip-3", 0.0f, settings(3, 2.0));
  TimelineState t = timeline_with({audio_clip("clip-1", 0.0f, s), midi, stretched});

  EXPECT_TRUE(set_clip_length(t, "clip-1", 2.0f));
  EXPECT_EQ(t.tracks[0].clips[0].settings.source_end_frame, 48000u);
  EXPECT_TRUE(t.tracks[0].clips[0].settings.length_fitted);
  EXPECT_FALSE(set_clip_length(t, "clip-1", 2.0f));

  // Longer than the source: stops at its end, and the length follows.
  EXPECT_TRUE(set_clip_length(t, "clip-1", 10.0f));
  EXPECT_EQ(t.tracks[0].clips[0].settings.source_end_frame, 96000u);
  EXPECT_FLOAT_EQ(t.tracks[0].clips[0].length_beats, 4.0f);

  EXPECT_TRUE(set_clip_length(t, "clip-1", std::numeric_limits<float>::quiet_NaN()));
  EXPECT_FLOAT_EQ(t.tracks[0].clips[0].length_beats, 0.25f);

  // A MIDI clip keeps its last note's end.
  EXPECT_TRUE(set_clip_length(t, "clip-2", 1.0f));
  EXPECT_FLOAT_EQ(t.tracks[0].clips[1].length_beats, 3.5f);

  // A stretched audio clip only changes its length.
  const auto before = t.tracks[0].clips[2].settings.source_end_frame;
  EXPECT_TRUE(set_clip_length(t, "clip-3", 3.0f));
  EXPECT_EQ(t.tracks[0].clips[2].settings.source_end_frame, before);
  EXPECT_FALSE(t.tracks[0].clips[2].settings.length_fitted);

  EXPECT_FALSE(set_clip_length(t, "nope", 3.0f));
}

TEST_F(Stretch, TempoCandidatesRankStably) {
  std::vector<TempoCandidate> c = {{100, 0.5}, {120, 0.9}, {90, kNaN}, {140, 0.5}, {60, 0.9}};
  rank_tempo_candidates(c);
  const std::vector<TempoCandidate> want = {{120, 0.9}, {60, 0.9}, {100, 0.5}, {140, 0.5}, {90, kNaN}};
  ASSERT_EQ(c.size(), want.size());
  for (std::size_t i = 0; i < c.size(); ++i) EXPECT_EQ(c[i].bpm, want[i].bpm);
}

}  // namespace
}  // namespace tovel_ui

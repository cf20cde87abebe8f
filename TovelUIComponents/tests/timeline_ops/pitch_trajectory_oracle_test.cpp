// Engine note pitch points against numpy: hz of every kept point, and every raw 5 ms sample
// against the polyline through the kept points.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "common/json_writer.h"
#include "common_testing/oracle.h"
#include "components/timeline/state/pitch_trajectory.h"
#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {
namespace {

std::vector<MidiNote> random_notes(std::mt19937& rng) {
  std::uniform_real_distribution<float> start(0.0f, 6.0f);
  std::uniform_real_distribution<float> length(0.05f, 2.5f);
  std::uniform_int_distribution<int> key(36, 96);
  std::uniform_int_distribution<int> articulation(0, 12);
  std::uniform_int_distribution<int> curve_points(0, 5);
  std::uniform_real_distribution<float> cents(-500.0f, 500.0f);
  std::uniform_int_distribution<int> interpolation(0, 2);
  std::uniform_int_distribution<int> count(1, 10);
  std::vector<MidiNote> notes(static_cast<std::size_t>(count(rng)));
  float cursor = 0.0f;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    MidiNote& n = notes[i];
    n.id = i + 1;
    // Half the notes follow the previous one closely so that lines glide.
    n.start_beat = (i > 0 && rng() % 2 == 0) ? cursor + (rng() % 3 == 0 ? 0.3f : 0.002f) : start(rng);
    n.length_beats = length(rng);
    cursor = n.start_beat + n.length_beats;
    n.pitch = static_cast<std::uint8_t>(key(rng));
    const int a = articulation(rng);
    n.articulation = a <= 9 ? static_cast<std::uint8_t>(a) : 0;
    const int points = curve_points(rng);
    if (points > 0) {
      std::vector<PitchCurvePoint> curve;
      for (int p = 0; p < points; ++p) {
        curve.push_back({static_cast<std::uint64_t>(p + 1), n.length_beats * static_cast<float>(p) / points, cents(rng),
                         static_cast<std::uint8_t>(interpolation(rng))});
      }
      n.pitch_curve = curve;
    }
  }
  return notes;
}

TEST(EngineNotePitchOracle, HzAndPolylineAgainstNumpy) {
  std::mt19937 rng(20261217);
  std::uniform_real_distribution<float> bpm(40.0f, 240.0f);
  std::string json;
  hb::JsonWriter w(json);
  w.begin_array();
  std::size_t bending_notes = 0;
  for (int clip = 0; clip < 60; ++clip) {
    const std::vector<MidiNote> notes = random_notes(rng);
    const std::vector<ArticulationPoint> changes;
    const ChannelOnsets onsets = notes_by_channel(notes, true, 0);
    const std::vector<PitchVoice> voices = build_pitch_voices(notes, changes);
    std::vector<std::optional<std::size_t>> note_voice(notes.size());
    for (std::size_t v = 0; v < voices.size(); ++v) {
      for (const std::size_t i : voices[v].notes) note_voice[i] = v;
    }
    EngineNoteContext ctx;
    ctx.notes = notes;
    ctx.onsets = &onsets;
    ctx.voices = voices;
    ctx.note_voice = note_voice;
    ctx.project_bpm = bpm(rng);
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const EngineMidiNote engine = build_engine_midi_note(notes[i], i, ctx);
      if (engine.pitch_points.empty()) continue;
      ++bending_notes;
      const VelocityAndLength vl = note_effective_velocity_and_length(notes[i], changes, 0, onsets);
      const NotePitchTrace trace = trace_note_pitch(notes[i], i, vl.length, ctx);
      ASSERT_EQ(trace.kept.size(), engine.pitch_points.size());
      w.begin_object();
      w.key("start");
      w.value(static_cast<double>(notes[i].start_beat));
      w.key("raw");
      w.begin_array();
      for (const PitchSample& s : trace.samples) {
        w.begin_array();
        w.value(s.time);
        w.value(s.pitch);
        w.end_array();
      }
      w.end_array();
      w.key("kept");
      w.begin_array();
      for (std::size_t k = 0; k < trace.kept.size(); ++k) {
        const PitchSample& s = trace.samples[trace.kept[k]];
        w.begin_array();
        w.value(s.time);
        w.value(s.pitch);
        w.value(engine.pitch_points[k].beat);
        w.value(engine.pitch_points[k].hz);
        w.end_array();
      }
      w.end_array();
      w.end_object();
    }
  }
  w.end_array();
  ASSERT_GT(bending_notes, 50u);

  const char* script = R"PY(
import json, sys
import numpy as np
notes = json.load(sys.stdin)
bad = []
for n, note in enumerate(notes):
    kept = np.array([k[:2] for k in note["kept"]], dtype=np.float64)
    for t, p, beat, hz in note["kept"]:
        want = np.float32(440.0 * 2.0 ** ((np.float64(np.float32(p)) - 69.0) / 12.0))
        if abs(np.float32(hz) - want) > np.spacing(want):
            bad.append(("hz", n, p, hz, float(want)))
        if abs(beat - max(note["start"] + t, 0.0)) > 1e-12:
            bad.append(("beat", n, t, beat))
    raw = np.array(note["raw"], dtype=np.float64)
    line = np.interp(raw[:, 0], kept[:, 0], kept[:, 1])
    err = np.abs(raw[:, 1] - line)
    if err.max() > 0.01 + 1e-5:
        bad.append(("polyline", n, float(err.max())))
print(len(bad))
for b in bad[:10]:
    print(b)
)PY";
  const auto r = hb::testing::run_python(script, json);
  ASSERT_TRUE(r.ok()) << r.err;
  EXPECT_EQ(r.out.substr(0, 2), "0\n") << r.out;
}

}  // namespace
}  // namespace tovel_ui

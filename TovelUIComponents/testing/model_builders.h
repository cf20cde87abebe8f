#pragma once
// Small builders of model records for tests.
#include <cstdint>
#include <string>
#include <vector>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui::model_testing {

inline TrackState make_track(std::string id, TrackKind kind = TrackKind::Audio) {
  return make_new_track(std::move(id), "Track", {0.2f, 0.4f, 0.6f, 1.0f}, kUnityFaderPosition, 0.0f, false, 0, kind);
}

inline MidiNote make_note(std::uint64_t id, float start, float length, std::uint8_t pitch = 60) {
  MidiNote n;
  n.id = id;
  n.start_beat = start;
  n.length_beats = length;
  n.pitch = pitch;
  return n;
}

inline ClipState make_midi_clip(std::string id, float start, float length, std::vector<MidiNote> notes = {}) {
  ClipState c;
  c.id = std::move(id);
  c.start_beat = start;
  c.length_beats = length;
  clip_content::Midi midi;
  midi.notes = std::move(notes);
  c.content = std::move(midi);
  return c;
}

inline ClipState make_audio_clip(std::string id, float start, float length) {
  ClipState c;
  c.id = std::move(id);
  c.start_beat = start;
  c.length_beats = length;
  c.content = clip_content::Audio{"asset", std::string("file.wav")};
  return c;
}

inline AutomationLane make_volume_lane(std::vector<std::pair<float, float>> points, bool enabled = true) {
  AutomationLane lane;
  lane.id = "lane-volume";
  lane.name = "Volume";
  lane.target = automation_target::TrackVolume{};
  lane.enabled = enabled;
  std::uint64_t id = 1;
  for (auto [beat, value] : points) lane.points.push_back({id++, beat, value, 0.0f, 0, false});
  return lane;
}

// Turns the invariant hook on for the life of a test.
struct InvariantChecksOn {
  InvariantChecksOn() { set_invariant_checks(true); }
  ~InvariantChecksOn() { set_invariant_checks(false); }
};

}  // namespace tovel_ui::model_testing

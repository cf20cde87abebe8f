#pragma once
// Small builders of timeline records for the snapshot tests.
#include <nlohmann/json.hpp>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "components/timeline/state/timeline_state.h"
#include "layout/engine_snapshot/engine_snapshot_json.h"
#include "layout/engine_snapshot/snapshot_builder.h"

namespace tovel_ui::snapshot_test {

inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();

inline TrackState make_track(std::string id, TrackKind kind) {
  TrackState t;
  t.id = std::move(id);
  t.name = t.id;
  t.kind = kind;
  if (kind == TrackKind::Midi || kind == TrackKind::Video) t.output = track_output::None{};
  return t;
}

inline ClipState audio_clip(std::string id, float start, float length, std::string path = "/a.wav") {
  ClipState c;
  c.id = std::move(id);
  c.content = clip_content::Audio{"asset-" + c.id, std::move(path)};
  c.start_beat = start;
  c.length_beats = length;
  return c;
}

inline ClipState midi_clip(std::string id, float start, std::vector<MidiNote> notes) {
  ClipState c;
  c.id = std::move(id);
  clip_content::Midi midi;
  midi.notes = std::move(notes);
  c.content = std::move(midi);
  c.start_beat = start;
  c.length_beats = 4.0f;
  return c;
}

inline InsertSlot plugin_slot(std::string id, std::string class_id, PluginFormat format, std::string path) {
  InsertSlot s;
  s.id = std::move(id);
  s.display_name = "Plug " + s.id;
  s.class_id = std::move(class_id);
  s.format = format;
  if (!path.empty()) s.module_path = PluginModulePath{std::move(path), 0};
  return s;
}

inline EngineProjectSnapshot build(const TimelineState& timeline, SnapshotOptions options = {},
                                   const std::vector<AudioPort>& ports = {}) {
  return build_engine_project_snapshot(timeline, options, ports);
}

// The snapshot's text parsed with key order kept.
inline nlohmann::ordered_json parsed(const EngineProjectSnapshot& s) {
  return nlohmann::ordered_json::parse(engine_snapshot_json(s));
}

}  // namespace tovel_ui::snapshot_test

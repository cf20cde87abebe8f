#include "layout/engine_snapshot/engine_tracks.h"

#include <algorithm>
#include <cmath>

#include "layout/engine_snapshot/engine_inserts.h"

namespace tovel_ui {
namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

// max(x, 0) that keeps NaN (written as null) rather than hiding it.
double non_negative(double x) noexcept { return x < 0.0 ? 0.0 : x; }

}  // namespace

float fader_position_to_gain(float position) noexcept {
  // A NaN position stays NaN (written as null).
  const float p = std::clamp(position, 0.0f, 1.0f);
  if (p <= 0.001f) return 0.0f;
  const float db = p * 66.0f - 60.0f;
  if (db <= -59.95f) return 0.0f;
  return std::clamp(std::pow(10.0f, db / 20.0f), 0.0f, 2.0f);
}

float track_volume_lookup(const TimelineState& timeline, const TrackState& track) {
  if (!timeline.track_volume_overrides.empty()) {
    if (auto it = timeline.track_volume_overrides.find(track.id); it != timeline.track_volume_overrides.end()) {
      return it->second;
    }
  }
  if (track.automation_read) {
    for (const auto& lane : track.automation_lanes) {
      if (lane.enabled && is_track_volume(lane.target) && !lane.points.empty()) return track.automated_volume;
    }
  }
  return track.volume;
}

float send_level_to_gain(float level_db) noexcept {
  // NaN is left to give NaN (written as null): the send's level is damaged.
  const float d = std::clamp(level_db, -60.0f, 6.0f);
  return std::pow(10.0f, d / 20.0f);
}

std::vector<EngineSend> build_engine_sends(const TrackState& track) {
  std::vector<EngineSend> sends;
  sends.reserve(track.sends.size());
  for (const auto& send : track.sends) {
    if (is_blank_text(send.return_track_id)) continue;
    sends.push_back({send.id, send.return_track_id, send_level_to_gain(send.level), send.enabled, send.pre_fader});
  }
  return sends;
}

EngineAutomationTarget engine_automation_target(const AutomationTarget& target) {
  EngineAutomationTarget out;
  out.tag = static_cast<std::uint8_t>(target.index());
  std::visit(Overload{[&](const automation_target::PluginParameter& p) {
                        out.insert_id = p.insert_id;
                        out.parameter_id = p.parameter_id;
                        out.parameter_name = p.parameter_name;
                      },
                      [&](const automation_target::Send& s) { out.send_id = s.send_id; },
                      [](const auto&) {}},
             target);
  return out;
}

std::vector<EngineAutomationLane> build_engine_automation_lanes(const TrackState& track) {
  std::vector<EngineAutomationLane> lanes;
  lanes.reserve(track.automation_lanes.size());
  for (const auto& lane : track.automation_lanes) {
    EngineAutomationLane out;
    out.id = lane.id;
    out.name = lane.name;
    out.target = engine_automation_target(lane.target);
    out.enabled = is_track_volume(lane.target) ? lane.enabled && track.automation_read : lane.enabled;
    out.points.reserve(lane.points.size());
    for (const auto& p : lane.points) {
      out.points.push_back({non_negative(static_cast<double>(p.beat)), std::clamp(p.value, 0.0f, 1.0f), p.curve,
                            std::clamp(p.tension, -1.0f, 1.0f)});
    }
    lanes.push_back(std::move(out));
  }
  return lanes;
}

std::optional<EngineVesprinSettings> build_engine_vesprin_settings(const TrackState& track) {
  if (!track.instrument) return std::nullopt;
  const TrackInstrument& in = *track.instrument;
  return EngineVesprinSettings{in.model_path, in.instrument, in.voice,    in.preset,
                               in.bow_pressure, in.vibrato,  in.dynamics, in.expression};
}

EngineInputSource resolve_engine_input_source(const TimelineState& timeline, const TrackState& track,
                                              const std::vector<AudioPort>& ports) {
  if (!track.input_source) return {};
  const AudioConnection* connection = nullptr;
  for (const auto& c : timeline.audio_connections) {
    if (c.id == *track.input_source) {
      connection = &c;
      break;
    }
  }
  if (!connection) return {};
  auto channels = resolve_connection_channels(timeline.audio_connections, connection->id, ports);
  if (!channels) return {};
  return EngineInputSource{connection->device, std::move(*channels)};
}

EngineTrack build_engine_track(const TimelineState& timeline, const TrackState& track, const std::vector<AudioPort>& ports,
                               bool include_plugin_state) {
  EngineTrack out;
  out.id = track.id;
  out.type = track.kind;
  out.volume = fader_position_to_gain(track_volume_lookup(timeline, track));
  out.pan = std::clamp(track.pan, -1.0f, 1.0f);
  out.muted = track.muted;
  out.solo = track.solo;
  out.armed = track.armed;
  out.input_monitor = track.input_monitor == 1 || (track.input_monitor == 2 && track.armed);
  out.input_source = resolve_engine_input_source(timeline, track, ports);
  if (const auto* to_track = std::get_if<track_output::ToTrack>(&track.output)) out.output_track_id = to_track->track_id;
  const bool has_builtin_instrument = track.builtin_soundfont_player || track.instrument.has_value();
  out.inserts = build_track_inserts(track.id, track.kind, track.inserts, include_plugin_state, has_builtin_instrument);
  out.sends = build_engine_sends(track);
  out.automation_lanes = build_engine_automation_lanes(track);
  out.builtin_soundfont_player = track.builtin_soundfont_player;
  out.soundfont_path = track.soundfont_path;
  if (track.soundfont_preset) {
    out.soundfont_preset_bank = static_cast<std::int32_t>(track.soundfont_preset->first);
    out.soundfont_preset_patch = static_cast<std::int32_t>(track.soundfont_preset->second);
  }
  out.soundfont_volume = track.soundfont_volume;
  out.soundfont_reverb_chorus = track.soundfont_reverb_chorus;
  out.soundfont_polyphony = track.soundfont_polyphony;
  out.soundfont_envelope = track.soundfont_envelope;
  out.soundfont_quality = track.soundfont_quality;
  out.vesprin_engine = build_engine_vesprin_settings(track);
  return out;
}

EngineTrack build_engine_master_track(const TimelineState& timeline, bool include_plugin_state) {
  EngineTrack out;
  out.id = "master";
  out.type = TrackKind::Master;
  out.volume = fader_position_to_gain(timeline.master_volume_override.value_or(timeline.master_volume));
  out.inserts = build_track_inserts("master", TrackKind::Master, timeline.master_inserts, include_plugin_state, false);
  out.soundfont_envelope = SoundfontEnvelope{0.0f, 0.0f, 1.0f, 0.0f};
  return out;
}

}  // namespace tovel_ui

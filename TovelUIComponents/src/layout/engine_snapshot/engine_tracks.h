#pragma once
// Track entries of the engine snapshot: volume, pan, input, sends, automation lanes and the
// built-in instrument settings; and the master entry.
#include <span>
#include <vector>

#include "audio_routing_compile/audio_port.h"
#include "components/timeline/state/timeline_state.h"
#include "layout/engine_snapshot/engine_snapshot.h"

namespace tovel_ui {

// Fader position 0..1 -> linear gain (-60..+6 dB; 0 at or below position 0.001 or -59.95 dB),
// in 32-bit arithmetic, clamped to 0..2.
float fader_position_to_gain(float position) noexcept;

// The fader position the snapshot plays for a track: an override, the automated volume while
// an enabled volume lane with points is read, else the volume.
float track_volume_lookup(const TimelineState& timeline, const TrackState& track);

// Send level in decibels (clamped to -60..+6) -> linear gain.
float send_level_to_gain(float level_db) noexcept;

std::vector<EngineSend> build_engine_sends(const TrackState& track);
std::vector<EngineAutomationLane> build_engine_automation_lanes(const TrackState& track);
std::optional<EngineVesprinSettings> build_engine_vesprin_settings(const TrackState& track);
EngineAutomationTarget engine_automation_target(const AutomationTarget& target);

// The track's input resolved against the ports; empty when it resolves to nothing.
EngineInputSource resolve_engine_input_source(const TimelineState& timeline, const TrackState& track,
                                              const std::vector<AudioPort>& ports);

EngineTrack build_engine_track(const TimelineState& timeline, const TrackState& track, const std::vector<AudioPort>& ports,
                               bool include_plugin_state);
EngineTrack build_engine_master_track(const TimelineState& timeline, bool include_plugin_state);

}  // namespace tovel_ui

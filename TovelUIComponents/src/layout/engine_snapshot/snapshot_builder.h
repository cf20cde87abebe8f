#pragma once
// Builds the engine snapshot of a timeline. Reads the timeline only; cannot fail.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "audio_routing_compile/audio_port.h"
#include "components/timeline/state/timeline_state.h"
#include "layout/engine_snapshot/engine_snapshot.h"

namespace tovel_ui {

struct SnapshotOptions {
  std::uint32_t sample_rate = 48000;
  std::optional<std::string_view> project_root;
  std::optional<std::string_view> preferred_input_device;
  bool include_plugin_state = false;
  bool pdc_enabled = true;
  std::uint64_t latency_graph_version = 0;
};

// With the audio ports of the session as they exist now (collect_audio_ports).
EngineProjectSnapshot build_engine_project_snapshot(const TimelineState& timeline, std::uint32_t sample_rate,
                                                    std::optional<std::string_view> project_root,
                                                    std::optional<std::string_view> preferred_input_device,
                                                    bool include_plugin_state, bool pdc_enabled,
                                                    std::uint64_t latency_graph_version);

// With the given ports in place of the session's (track inputs are resolved against them).
EngineProjectSnapshot build_engine_project_snapshot(const TimelineState& timeline, const SnapshotOptions& options,
                                                    const std::vector<AudioPort>& ports);

// The track that a track's MIDI clips are reported on: an instrument track itself; a MIDI track
// routed to an existing instrument track, that track; every other track itself.
std::string_view midi_clip_track_id(const TimelineState& timeline, const TrackState& track) noexcept;

}  // namespace tovel_ui

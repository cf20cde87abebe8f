#pragma once
// Turns the session's audio connections into what the rest of the system acts on: the routable
// track sources, the hardware channels of the master and monitor outputs (sent to the engine),
// the remote jam streams to receive and the jam sends to run.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio_routing_compile/audio_port.h"
#include "audio_routing_compile/routable_track_sources.h"
#include "components/timeline/state/timeline_state.h"
#include "engine/audio_command.h"
#include "engine/engine_handle.h"
#include "jam/jam_controller.h"
#include "layout/studio_layout.h"

namespace tovel_ui {

using tovel_engine::HardwareOutputOwner;

inline constexpr std::size_t kMaxOutputBindingChannels = 8;

// One resolved output connection: up to 8 hardware channels in connection slot order.
struct OutputBinding {
  std::array<std::uint32_t, kMaxOutputBindingChannels> channels{};
  std::uint8_t channel_count = 0;
  bool operator==(const OutputBinding&) const = default;
};

struct CompiledRouting {
  std::optional<OutputBinding> master;
  std::optional<OutputBinding> monitor;
  // `monitor` when present, else `master`.
  std::optional<OutputBinding> effective_monitor;
  HardwareOutputOwner owner = HardwareOutputOwner::Nobody;
  bool operator==(const CompiledRouting&) const = default;
};

// The process's compiled routing (behind a mutex; an empty value owned by nobody before the first
// run), and its replacement.
std::shared_ptr<const CompiledRouting> compiled_routing();
void store_compiled_routing(std::shared_ptr<const CompiledRouting> routing);

// (id, name) of the tracks that can be routing sources: every kind but MIDI and master.
std::vector<RoutableTrackSource> routable_sources_of(const std::vector<TrackState>& tracks);

// The binding of the output connection `connection_id`; none when it names nothing, names an
// input connection or does not resolve against `ports`.
std::optional<OutputBinding> resolve_output_binding(const std::vector<AudioConnection>& connections,
                                                    const std::optional<std::string>& connection_id,
                                                    const std::vector<AudioPort>& ports);

// Master and monitor bindings, the effective monitor and the owner.
CompiledRouting compile_outputs(const TimelineState& state, const std::vector<AudioPort>& ports);

// The engine commands of a compiled routing. The monitor output command exists only when the
// effective monitor has a channel.
std::optional<tovel_engine::SetMonitorOutput> monitor_output_command(const CompiledRouting& routing,
                                                                     const std::string& monitor_route);
tovel_engine::SetHardwareOutputOwnership hardware_output_ownership_command(const CompiledRouting& routing);

// Sorted, distinct keys of the remote jam streams that enabled, device-backed input connections read.
std::vector<std::string> requested_jam_stream_keys(const std::vector<AudioConnection>& connections);

// The jam send source of a jam send port channel (0-1 master, 2-3 live input, 4-5 monitor).
std::optional<JamSendSource> jam_send_source_for_channel(std::uint32_t channel) noexcept;

// What the output connections that feed only jam send ports ask for, keyed by connection id.
std::map<std::string, JamSendEntry> jam_send_entries(const std::vector<AudioConnection>& connections);

// Stores the requested key set in the controller and, when it changed and a worker runs, sends
// "unsubscribe" with the removed keys and then "subscribe" with the added ones. Nothing happens
// while the controller holds no engine.
void apply_requested_jam_streams(JamController& controller, const std::vector<std::string>& keys);

// Swaps the jam send map in: stops and releases what went away or changed, starts what is new,
// then rebuilds the jam session view. Nothing happens while the controller holds no engine.
void apply_jam_sends(JamController& controller, std::map<std::string, JamSendEntry> entries);

// The whole compile against the given port list (the part of the run after the track sources
// are stored); sends the engine commands to `engine` when there is one.
void compile_audio_routing_with_ports(const TimelineState& state, const std::vector<AudioPort>& ports,
                                      tovel_engine::EngineHandle* engine);

// The routing compile of the studio: stores the routable track sources, collects the ports and
// runs the stages above. Requires the layout's Timeline entity (read, so it must not be leased).
void compile_audio_routing(StudioLayout& layout, trevak::Context<StudioLayout>& cx);
void compile_audio_routing(StudioLayout& layout);

}  // namespace tovel_ui

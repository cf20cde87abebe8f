#include "audio_routing_compile/audio_routing_compile.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <utility>

#include "audio_routing_compile/collect_audio_ports.h"
#include "audio_routing_compile/jam_send.h"
#include "common/result.h"

namespace tovel_ui {
namespace {

struct RoutingSlot {
  std::mutex lock;
  std::shared_ptr<const CompiledRouting> value = std::make_shared<const CompiledRouting>();
};

RoutingSlot& routing_slot() {
  static RoutingSlot* slot = new RoutingSlot();  // lives until the process ends
  return *slot;
}

bool is_routable_kind(TrackKind kind) noexcept {
  switch (kind) {
    case TrackKind::Audio:
    case TrackKind::Instrument:
    case TrackKind::Bus:
    case TrackKind::Return:
    case TrackKind::Group:
    case TrackKind::Video:
      return true;
    case TrackKind::Midi:
    case TrackKind::Master:
      break;
  }
  return false;
}

std::uint16_t cut16(std::uint32_t v) noexcept { return static_cast<std::uint16_t>(v); }

bool has_channel(const std::optional<OutputBinding>& b) noexcept { return b && b->channel_count > 0; }

// Left and right of a binding: channel 1, or channel 0 again for one channel; 0, 0 when absent.
std::pair<std::uint16_t, std::uint16_t> pair_of(const std::optional<OutputBinding>& b) noexcept {
  if (!has_channel(b)) return {0, 0};
  const std::uint16_t left = cut16(b->channels[0]);
  const std::uint16_t right = b->channel_count > 1 ? cut16(b->channels[1]) : left;
  return {left, right};
}

}  // namespace

std::shared_ptr<const CompiledRouting> compiled_routing() {
  RoutingSlot& slot = routing_slot();
  std::lock_guard guard(slot.lock);
  return slot.value;
}

void store_compiled_routing(std::shared_ptr<const CompiledRouting> routing) {
  RoutingSlot& slot = routing_slot();
  std::shared_ptr<const CompiledRouting> previous;
  {
    std::lock_guard guard(slot.lock);
    previous = std::exchange(slot.value, std::move(routing));
  }
  // `previous` is released here, outside the lock.
}

std::vector<RoutableTrackSource> routable_sources_of(const std::vector<TrackState>& tracks) {
  std::vector<RoutableTrackSource> out;
  for (const TrackState& t : tracks) {
    if (is_routable_kind(t.kind)) out.push_back(RoutableTrackSource{t.id, t.name});
  }
  return out;
}

std::optional<OutputBinding> resolve_output_binding(const std::vector<AudioConnection>& connections,
                                                    const std::optional<std::string>& connection_id,
                                                    const std::vector<AudioPort>& ports) {
  if (!connection_id) return std::nullopt;
  auto it = std::find_if(connections.begin(), connections.end(),
                         [&](const AudioConnection& c) { return c.id == *connection_id; });
  if (it == connections.end() || it->direction == kConnectionInput) return std::nullopt;
  const std::optional<std::vector<std::uint32_t>> channels = resolve_connection_channels(connections, *connection_id, ports);
  if (!channels || channels->empty()) return std::nullopt;
  OutputBinding b;
  b.channel_count = static_cast<std::uint8_t>(std::min(channels->size(), kMaxOutputBindingChannels));
  std::copy_n(channels->begin(), b.channel_count, b.channels.begin());
  return b;
}

CompiledRouting compile_outputs(const TimelineState& state, const std::vector<AudioPort>& ports) {
  CompiledRouting r;
  r.master = resolve_output_binding(state.audio_connections, state.master_output, ports);
  r.monitor = resolve_output_binding(state.audio_connections, state.monitor_output, ports);
  r.effective_monitor = r.monitor ? r.monitor : r.master;
  if (state.monitor_owns_outputs) {
    r.owner = r.effective_monitor ? HardwareOutputOwner::Monitor : HardwareOutputOwner::Nobody;
  } else {
    r.owner = r.master ? HardwareOutputOwner::Master : HardwareOutputOwner::Nobody;
  }
  return r;
}

std::optional<tovel_engine::SetMonitorOutput> monitor_output_command(const CompiledRouting& routing,
                                                                     const std::string& monitor_route) {
  if (!has_channel(routing.effective_monitor)) return std::nullopt;
  return tovel_engine::SetMonitorOutput{monitor_route, cut16(routing.effective_monitor->channels[0])};
}

tovel_engine::SetHardwareOutputOwnership hardware_output_ownership_command(const CompiledRouting& routing) {
  tovel_engine::SetHardwareOutputOwnership cmd;
  cmd.master_present = has_channel(routing.master) ? 1 : 0;
  std::tie(cmd.master_left, cmd.master_right) = pair_of(routing.master);
  cmd.monitor_present = has_channel(routing.effective_monitor) ? 1 : 0;
  std::tie(cmd.monitor_left, cmd.monitor_right) = pair_of(routing.effective_monitor);
  cmd.owner = routing.owner;
  return cmd;
}

std::vector<std::string> requested_jam_stream_keys(const std::vector<AudioConnection>& connections) {
  std::set<std::string> keys;
  for (const AudioConnection& c : connections) {
    if (c.direction != kConnectionInput || !c.enabled || c.state == 4) continue;
    for (const ConnectionPortMap& e : c.port_map) {
      if (e.device_id.size() >= kJamStreamDevicePrefix.size() && e.device_id.starts_with(kJamStreamDevicePrefix)) {
        keys.insert(e.device_id.substr(kJamStreamDevicePrefix.size()));
      }
    }
  }
  return {keys.begin(), keys.end()};
}

std::optional<JamSendSource> jam_send_source_for_channel(std::uint32_t channel) noexcept {
  switch (channel) {
    case 0:
    case 1:
      return JamSendSource::Master;
    case 2:
    case 3:
      return JamSendSource::LiveInput;
    case 4:
    case 5:
      return JamSendSource::Monitor;
    default:
      return std::nullopt;
  }
}

std::map<std::string, JamSendEntry> jam_send_entries(const std::vector<AudioConnection>& connections) {
  std::vector<JamSendEntry> entries;
  for (const AudioConnection& c : connections) {
    if (c.direction != kConnectionOutput || !c.enabled || c.state == 4 || c.port_map.empty()) continue;
    const bool all_jam_send = std::all_of(c.port_map.begin(), c.port_map.end(),
                                          [](const ConnectionPortMap& e) { return e.device_id == kJamSendDeviceId; });
    if (!all_jam_send) continue;
    std::optional<JamSendSource> source;
    bool mixed = false;
    for (const ConnectionPortMap& e : c.port_map) {
      const std::optional<JamSendSource> s = jam_send_source_for_channel(e.channel);
      if (!s) continue;  // channels above 5
      if (source && *source != *s) mixed = true;
      source = s;
    }
    if (!source || mixed) continue;
    std::uint64_t channel_count = 2;
    if (std::holds_alternative<channel_layout::Mono>(c.layout)) {
      channel_count = 1;
    } else if (const auto* custom = std::get_if<channel_layout::Custom>(&c.layout)) {
      channel_count = custom->channels < 2 ? 1 : 2;
    }
    entries.push_back(JamSendEntry{c.id, c.name, channel_count, *source});
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const JamSendEntry& a, const JamSendEntry& b) { return a.connection_id < b.connection_id; });
  std::map<std::string, JamSendEntry> map;
  for (JamSendEntry& e : entries) map.insert_or_assign(e.connection_id, std::move(e));  // the last of equal ids wins
  return map;
}

void apply_requested_jam_streams(JamController& controller, const std::vector<std::string>& keys) {
  controller.with_state([&](JamState& state) {
    if (!state.has_engine()) return;
    const std::set<std::string> next(keys.begin(), keys.end());
    if (next == state.requested_stream_keys) return;
    std::vector<std::string> added;
    std::vector<std::string> removed;
    std::set_difference(next.begin(), next.end(), state.requested_stream_keys.begin(), state.requested_stream_keys.end(),
                        std::back_inserter(added));
    std::set_difference(state.requested_stream_keys.begin(), state.requested_stream_keys.end(), next.begin(), next.end(),
                        std::back_inserter(removed));
    state.requested_stream_keys = next;
    if (!state.worker_running()) return;
    if (!removed.empty() && !state.send_to_worker(JamUnsubscribe{std::move(removed)})) return;  // worker stopped
    if (!added.empty()) (void)state.send_to_worker(JamSubscribe{std::move(added)});
  });
}

void apply_jam_sends(JamController& controller, std::map<std::string, JamSendEntry> entries) {
  // Taken before the controller's lock so that no two locks are held at once.
  const JamSessionView view = jam_session_snapshot();
  const bool had_engine = controller.with_state([&](JamState& state) {
    if (!state.has_engine()) return false;
    if (!state.worker_running()) return true;  // only the view is rebuilt
    std::map<std::string, JamSendEntry> previous = std::exchange(state.jam_sends, std::move(entries));
    const std::map<std::string, JamSendEntry>& next = state.jam_sends;
    for (const auto& [id, old] : previous) {
      auto it = next.find(id);
      if (it != next.end() && it->second == old) continue;
      const std::string key(jam_send_source_key(old.source));
      auto& sent = state.sources_being_sent;
      if (std::find(sent.begin(), sent.end(), key) == sent.end()) continue;
      stop_jam_send_locked(state, view, old.name);
      sent.erase(std::remove(sent.begin(), sent.end(), key), sent.end());
      state.engine->unpublish_source(key);
    }
    for (const auto& [id, entry] : next) {
      auto it = previous.find(id);
      if (it != previous.end() && it->second == entry) continue;
      (void)start_jam_send_locked(state, entry);  // failures are the jam window's to show
    }
    return true;
  });
  if (had_engine) (void)jam_session_view_rows(controller);
}

void compile_audio_routing_with_ports(const TimelineState& state, const std::vector<AudioPort>& ports,
                                      tovel_engine::EngineHandle* engine) {
  store_compiled_routing(std::make_shared<const CompiledRouting>(compile_outputs(state, ports)));

  JamController& jam = jam_controller();
  apply_requested_jam_streams(jam, requested_jam_stream_keys(state.audio_connections));
  apply_jam_sends(jam, jam_send_entries(state.audio_connections));

  if (engine == nullptr) return;
  const std::shared_ptr<const CompiledRouting> routing = compiled_routing();
  // Send failures (stream not open, full or disconnected channel) are not the compile's concern.
  if (auto cmd = monitor_output_command(*routing, state.monitor_route)) (void)engine->send(std::move(*cmd));
  (void)engine->send(hardware_output_ownership_command(*routing));
}

void compile_audio_routing(StudioLayout& layout) {
  HB_CHECK(layout.timeline.valid(), "the routing compile needs the studio's timeline");
  layout.timeline.read([&](const Timeline& timeline) {
    const TimelineState& state = timeline.state;
    store_routable_track_sources(routable_sources_of(state.tracks));
    const std::vector<AudioPort> ports = collect_audio_ports();
    compile_audio_routing_with_ports(state, ports, layout.engine.get());
  });
}

void compile_audio_routing(StudioLayout& layout, trevak::Context<StudioLayout>& /*cx*/) { compile_audio_routing(layout); }

}  // namespace tovel_ui

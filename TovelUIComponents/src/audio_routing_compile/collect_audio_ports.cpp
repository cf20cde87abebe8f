#include "audio_routing_compile/collect_audio_ports.h"

namespace tovel_ui {

std::vector<AudioPort> build_audio_ports(const AudioDeviceRegistry& devices, const JamSessionView& jam,
                                         const std::vector<RoutableTrackSource>& track_sources) {
  std::vector<AudioPort> ports;
  for (const AudioDeviceEntry& d : devices.inputs) append_device_ports(ports, d.id, d.name, d.channels, PortDirection::Input);
  for (const AudioDeviceEntry& d : devices.outputs) {
    append_device_ports(ports, d.id, d.name, d.channels, PortDirection::Output);
  }
  for (const JamParticipantView& p : jam.participants) {
    if (p.is_local) continue;
    for (const JamStreamView& s : p.streams) {
      append_jam_stream_ports(ports, s.key, p.display_name, s.label, s.channel_count, s.channel_names);
    }
  }
  append_jam_send_ports(ports);
  for (const RoutableTrackSource& t : track_sources) append_track_output_ports(ports, t.track_id, t.track_name);
  return ports;
}

std::vector<AudioPort> collect_audio_ports() {
  const AudioDeviceRegistry devices = audio_device_registry_get();
  const JamSessionView jam = jam_session_view_snapshot();
  const std::vector<RoutableTrackSource> sources = routable_track_sources_snapshot();
  return build_audio_ports(devices, jam, sources);
}

}  // namespace tovel_ui

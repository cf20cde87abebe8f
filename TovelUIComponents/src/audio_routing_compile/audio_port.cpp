#include "audio_routing_compile/audio_port.h"

namespace tovel_ui {

std::string input_channel_label(std::uint32_t channel) {
  return "Entr\xC3\xA9" "e " + std::to_string(static_cast<std::uint64_t>(channel) + 1);
}

std::string output_channel_label(std::uint32_t channel) {
  return "Sortie " + std::to_string(static_cast<std::uint64_t>(channel) + 1);
}

void append_device_ports(std::vector<AudioPort>& ports, std::string_view device_id, std::string_view device_name,
                         std::uint32_t channels, PortDirection direction) {
  for (std::uint32_t c = 0; c < channels; ++c) {
    ports.push_back(AudioPort{std::string(device_id), std::string(device_name),
                              direction == PortDirection::Input ? input_channel_label(c) : output_channel_label(c), c,
                              direction});
  }
}

std::string jam_stream_device_name(std::string_view owner_display_name, std::string_view stream_label) {
  if (owner_display_name.empty()) return std::string(stream_label);
  std::string name(owner_display_name);
  name += " \xC2\xB7 ";
  name += stream_label;
  return name;
}

std::string jam_stream_channel_label(const std::vector<std::string>& channel_names, std::uint32_t channel_count,
                                     std::uint32_t index) {
  if (index < channel_names.size()) return channel_names[index];
  if (channel_count == 1) return "Mono";
  if (channel_count == 2 && index < 2) return index == 0 ? "L" : "R";
  return "Ch " + std::to_string(static_cast<std::uint64_t>(index) + 1);
}

void append_jam_stream_ports(std::vector<AudioPort>& ports, std::string_view stream_key, std::string_view owner_display_name,
                             std::string_view stream_label, std::uint32_t channel_count,
                             const std::vector<std::string>& channel_names) {
  std::string device_id(kJamStreamDevicePrefix);
  device_id += stream_key;
  const std::string device_name = jam_stream_device_name(owner_display_name, stream_label);
  const std::uint32_t n = channel_count == 0 ? 1 : channel_count;
  for (std::uint32_t i = 0; i < n; ++i) {
    ports.push_back(AudioPort{device_id, device_name, jam_stream_channel_label(channel_names, channel_count, i), i,
                              PortDirection::Input});
  }
}

void append_jam_send_ports(std::vector<AudioPort>& ports) {
  static constexpr const char* kLabels[kJamSendChannelCount] = {"Master L",     "Master R",  "Live Input L",
                                                                "Live Input R", "Monitor L", "Monitor R"};
  for (std::uint32_t c = 0; c < kJamSendChannelCount; ++c) {
    ports.push_back(AudioPort{std::string(kJamSendDeviceId), std::string(kJamSendDeviceName), kLabels[c], c,
                              PortDirection::Output});
  }
}

void append_track_output_ports(std::vector<AudioPort>& ports, std::string_view track_id, std::string_view track_name) {
  std::string device_id(kTrackOutputDevicePrefix);
  device_id += track_id;
  ports.push_back(AudioPort{device_id, std::string(track_name), "L", 0, PortDirection::Input});
  ports.push_back(AudioPort{device_id, std::string(track_name), "R", 1, PortDirection::Input});
}

std::vector<AudioPort> find_ports(const std::vector<AudioPort>& ports, std::string_view device_id, PortDirection direction) {
  std::vector<AudioPort> out;
  for (const AudioPort& p : ports) {
    if (p.direction == direction && p.device_id == device_id) out.push_back(p);
  }
  return out;
}

std::optional<AudioPort> find_port(const std::vector<AudioPort>& ports, const ConnectionPortMap& entry,
                                   PortDirection direction) {
  const std::vector<AudioPort> candidates = find_ports(ports, entry.device_id, direction);
  if (!entry.label.empty()) {
    for (const AudioPort& p : candidates) {
      if (p.label == entry.label) return p;
    }
  }
  for (const AudioPort& p : candidates) {
    if (p.channel == entry.channel) return p;
  }
  return std::nullopt;
}

std::uint32_t connection_channel_count(const ChannelLayout& layout) noexcept {
  if (std::holds_alternative<channel_layout::Mono>(layout)) return 1;
  if (std::holds_alternative<channel_layout::Stereo>(layout)) return 2;
  const std::uint32_t n = std::get<channel_layout::Custom>(layout).channels;
  return n == 0 ? 1 : n;
}

std::optional<std::vector<std::uint32_t>> resolve_connection_channels(const std::vector<AudioConnection>& connections,
                                                                      std::string_view connection_id,
                                                                      const std::vector<AudioPort>& ports) {
  const AudioConnection* conn = nullptr;
  for (const AudioConnection& c : connections) {
    if (c.id == connection_id) {
      conn = &c;
      break;
    }
  }
  if (conn == nullptr || conn->state != 0) return std::nullopt;
  if (conn->direction != kConnectionInput && conn->direction != kConnectionOutput) return std::nullopt;
  const PortDirection direction = conn->direction == kConnectionInput ? PortDirection::Input : PortDirection::Output;
  const std::uint32_t count = connection_channel_count(conn->layout);
  std::vector<std::uint32_t> channels;
  for (std::uint32_t slot = 0; slot < count; ++slot) {
    const ConnectionPortMap* entry = nullptr;
    for (const ConnectionPortMap& e : conn->port_map) {
      if (e.slot == slot) {
        entry = &e;
        break;
      }
    }
    if (entry == nullptr) return std::nullopt;
    std::optional<AudioPort> port = find_port(ports, *entry, direction);
    if (!port) return std::nullopt;
    channels.push_back(port->channel);
  }
  return channels;
}

}  // namespace tovel_ui

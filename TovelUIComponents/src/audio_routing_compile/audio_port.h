#pragma once
// One routable audio channel and the naming rules of its families.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/timeline/state/timeline_records.h"

namespace tovel_ui {

enum class PortDirection : std::uint8_t {
  Input = 0,   // a source the studio can read
  Output = 1,  // a destination the studio can write
};

struct AudioPort {
  std::string device_id;
  std::string device_name;
  std::string label;
  std::uint32_t channel = 0;
  PortDirection direction = PortDirection::Input;

  bool operator==(const AudioPort&) const = default;
};

inline constexpr std::string_view kJamStreamDevicePrefix = "jam:";
inline constexpr std::string_view kJamSendDeviceId = "jam-send";
inline constexpr std::string_view kJamSendDeviceName = "Vovad Ada";
inline constexpr std::string_view kTrackOutputDevicePrefix = "trk:";
inline constexpr std::uint32_t kJamSendChannelCount = 6;

// "Entrée 1", "Entrée 2" ... for channel index 0, 1 ...
std::string input_channel_label(std::uint32_t channel);
// "Sortie 1", "Sortie 2" ...
std::string output_channel_label(std::uint32_t channel);

// One port per channel of a hardware device; none for a device of 0 channels.
void append_device_ports(std::vector<AudioPort>& ports, std::string_view device_id, std::string_view device_name,
                         std::uint32_t channels, PortDirection direction);

// A remote stream's shown name: owner and stream label joined by " · ", or the label alone.
std::string jam_stream_device_name(std::string_view owner_display_name, std::string_view stream_label);

// Label of port `index` of a remote stream with `channel_count` channels and the given names.
std::string jam_stream_channel_label(const std::vector<std::string>& channel_names, std::uint32_t channel_count,
                                     std::uint32_t index);

// max(channel_count, 1) input ports of one remote stream.
void append_jam_stream_ports(std::vector<AudioPort>& ports, std::string_view stream_key, std::string_view owner_display_name,
                             std::string_view stream_label, std::uint32_t channel_count,
                             const std::vector<std::string>& channel_names);

// The six jam send ports: Master, Live Input and Monitor, each L then R.
void append_jam_send_ports(std::vector<AudioPort>& ports);

// The L and R input ports of one track output.
void append_track_output_ports(std::vector<AudioPort>& ports, std::string_view track_id, std::string_view track_name);

// Every port of the list with that device id and direction, in list order.
std::vector<AudioPort> find_ports(const std::vector<AudioPort>& ports, std::string_view device_id, PortDirection direction);

// The port a connection's port-map entry designates: among the ports of its device and the
// direction, the first whose label equals the entry's label, else the first on its channel.
std::optional<AudioPort> find_port(const std::vector<AudioPort>& ports, const ConnectionPortMap& entry,
                                   PortDirection direction);

// Channel count of a connection layout: 1 mono, 2 stereo, the custom count (at least 1).
std::uint32_t connection_channel_count(const ChannelLayout& layout) noexcept;

// The port channels fed by the connection with that id, one per connection channel in slot
// order. None when the id names nothing, the connection is not resolved (state 0), or any slot
// lacks its entry or its port.
std::optional<std::vector<std::uint32_t>> resolve_connection_channels(const std::vector<AudioConnection>& connections,
                                                                      std::string_view connection_id,
                                                                      const std::vector<AudioPort>& ports);

}  // namespace tovel_ui

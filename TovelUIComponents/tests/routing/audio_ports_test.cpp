#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio_routing_compile/audio_port.h"
#include "audio_routing_compile/collect_audio_ports.h"

namespace tovel_ui {
namespace {

std::vector<std::string> labels_of(const std::vector<AudioPort>& ports) {
  std::vector<std::string> out;
  for (const auto& p : ports) out.push_back(p.label);
  return out;
}

JamParticipantView remote(std::string name, std::vector<JamStreamView> streams) {
  JamParticipantView p;
  p.participant_id = name;
  p.display_name = std::move(name);
  p.streams = std::move(streams);
  return p;
}

TEST(AudioPorts, RemoteStreamChannelLabels) {
  struct Case {
    const char* name;
    std::uint32_t channels;
    std::vector<std::string> names;
    std::vector<std::string> labels;
  };
  const std::vector<Case> cases = {
      {"stereo without names", 2, {}, {"L", "R"}},
      {"mono without names", 1, {}, {"Mono"}},
      {"six channels", 6, {}, {"Ch 1", "Ch 2", "Ch 3", "Ch 4", "Ch 5", "Ch 6"}},
      {"four channels, two named", 4, {"Kick", "Snare"}, {"Kick", "Snare", "Ch 3", "Ch 4"}},
      {"stereo with its first channel named", 2, {"Left"}, {"Left", "R"}},
      {"zero channels still give one port", 0, {}, {"Ch 1"}},
  };
  for (const Case& c : cases) {
    std::vector<AudioPort> ports;
    append_jam_stream_ports(ports, "k", "Alice", "Bass", c.channels, c.names);
    EXPECT_EQ(labels_of(ports), c.labels) << c.name;
    for (std::size_t i = 0; i < ports.size(); ++i) EXPECT_EQ(ports[i].channel, i) << c.name;
  }
}

TEST(AudioPorts, FullListInFamilyOrder) {
  AudioDeviceRegistry devices;
  devices.inputs = {AudioDeviceEntry{"usb", "USB Box", 2, 48000, true}, AudioDeviceEntry{"dead", "No channels", 0, 0, false}};
  devices.outputs = {AudioDeviceEntry{"usb", "USB Box", 1, 48000, true}};
  JamSessionView jam;
  JamParticipantView me = remote("Me", {JamStreamView{"me/1", "s1", "Mine", 2, {}}});
  me.is_local = true;
  jam.participants = {me, remote("Alice", {JamStreamView{"alice/1", "s2", "Keys", 1, {}}}),
                      remote("", {JamStreamView{"anon/1", "s3", "Pad", 1, {}}})};
  const std::vector<AudioPort> ports = build_audio_ports(devices, jam, {{"t1", "Guitar"}});
  const std::vector<AudioPort> expected = {
      {"usb", "USB Box", "Entr\xC3\xA9" "e 1", 0, PortDirection::Input},
      {"usb", "USB Box", "Entr\xC3\xA9" "e 2", 1, PortDirection::Input},
      {"usb", "USB Box", "Sortie 1", 0, PortDirection::Output},
      {"jam:alice/1", "Alice \xC2\xB7 Keys", "Mono", 0, PortDirection::Input},
      {"jam:anon/1", "Pad", "Mono", 0, PortDirection::Input},
      {"jam-send", "Vovad Ada", "Master L", 0, PortDirection::Output},
      {"jam-send", "Vovad Ada", "Master R", 1, PortDirection::Output},
      {"jam-send", "Vovad Ada", "Live Input L", 2, PortDirection::Output},
      {"jam-send", "Vovad Ada", "Live Input R", 3, PortDirection::Output},
      {"jam-send", "Vovad Ada", "Monitor L", 4, PortDirection::Output},
      {"jam-send", "Vovad Ada", "Monitor R", 5, PortDirection::Output},
      {"trk:t1", "Guitar", "L", 0, PortDirection::Input},
      {"trk:t1", "Guitar", "R", 1, PortDirection::Input},
  };
  EXPECT_EQ(ports, expected);

  // No track sources stored: no track output ports.
  const auto bare = build_audio_ports(AudioDeviceRegistry{}, JamSessionView{}, {});
  EXPECT_EQ(bare.size(), 6u);
  EXPECT_TRUE(find_ports(bare, "trk:t1", PortDirection::Input).empty());
}

TEST(AudioPorts, FindPortByDirectionLabelAndChannel) {
  std::vector<AudioPort> ports;
  append_device_ports(ports, "dev", "Dev", 4, PortDirection::Input);
  append_device_ports(ports, "dev", "Dev", 4, PortDirection::Output);
  struct Case {
    const char* name;
    ConnectionPortMap entry;
    PortDirection direction;
    std::optional<std::string> label;
  };
  const std::vector<Case> cases = {
      {"same id, told apart by direction", {"dev", "", 2, 0}, PortDirection::Output, "Sortie 3"},
      {"input side", {"dev", "", 2, 0}, PortDirection::Input, "Entr\xC3\xA9" "e 3"},
      {"label wins over channel", {"dev", "Sortie 4", 0, 0}, PortDirection::Output, "Sortie 4"},
      {"unknown label falls back to channel", {"dev", "Nope", 1, 0}, PortDirection::Output, "Sortie 2"},
      {"label of the other direction does not match", {"dev", "Entr\xC3\xA9" "e 4", 0, 0}, PortDirection::Output,
       "Sortie 1"},
      {"channel out of range", {"dev", "", 9, 0}, PortDirection::Output, std::nullopt},
      {"unknown device", {"other", "", 0, 0}, PortDirection::Output, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto port = find_port(ports, c.entry, c.direction);
    EXPECT_EQ(port ? std::optional<std::string>(port->label) : std::nullopt, c.label) << c.name;
  }
}

TEST(AudioPorts, ResolveConnectionChannels) {
  std::vector<AudioPort> ports;
  append_device_ports(ports, "dev", "Dev", 8, PortDirection::Output);
  auto conn = [](std::string id, ChannelLayout layout, std::vector<ConnectionPortMap> map, std::uint8_t state = 0) {
    AudioConnection c;
    c.id = std::move(id);
    c.layout = layout;
    c.port_map = std::move(map);
    c.direction = kConnectionOutput;
    c.state = state;
    return c;
  };
  const std::vector<AudioConnection> connections = {
      conn("stereo", channel_layout::Stereo{}, {{"dev", "", 5, 1}, {"dev", "", 4, 0}}),
      conn("mono", channel_layout::Mono{}, {{"dev", "", 3, 0}, {"dev", "", 7, 1}}),
      conn("custom0", channel_layout::Custom{0}, {{"dev", "", 6, 0}}),
      conn("custom3", channel_layout::Custom{3}, {{"dev", "", 0, 0}, {"dev", "", 1, 1}, {"dev", "", 2, 2}}),
      conn("gap", channel_layout::Custom{3}, {{"dev", "", 0, 0}, {"dev", "", 2, 2}}),
      conn("bad-port", channel_layout::Stereo{}, {{"dev", "", 0, 0}, {"dev", "", 8, 1}}),
      conn("stale", channel_layout::Stereo{}, {{"dev", "", 0, 0}, {"dev", "", 1, 1}}, 2),
      conn("dup", channel_layout::Mono{}, {{"dev", "", 1, 0}}),
      conn("dup", channel_layout::Mono{}, {{"dev", "", 2, 0}}),
  };
  using V = std::vector<std::uint32_t>;
  struct Case {
    const char* id;
    std::optional<V> channels;
  };
  const std::vector<Case> cases = {
      {"stereo", V{4, 5}},     {"mono", V{3}},       {"custom0", V{6}},           {"custom3", V{0, 1, 2}},
      {"gap", std::nullopt},   {"bad-port", std::nullopt}, {"stale", std::nullopt}, {"dup", V{1}},
      {"none", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(resolve_connection_channels(connections, c.id, ports), c.channels) << c.id;
}

}  // namespace
}  // namespace tovel_ui

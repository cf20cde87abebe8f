#pragma once
// Global lists of the timeline: tempo and signature points, markers, regions, song text and the
// project's audio connections.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovel_ui {

struct TempoPoint {
  std::string id;
  double beat = 0.0;
  double bpm = 120.0;
  // 0 holds, 1 linear ramp, 2 S-curve.
  std::uint8_t curve = 0;
  bool operator==(const TempoPoint&) const = default;
};

// Id of the signature implied at beat 0 when there are no points.
inline constexpr const char* kImplicitTimeSignatureId = "implicit-4-4";

struct TimeSignaturePoint {
  std::string id;
  std::vector<std::uint16_t> beat_grouping;
  double beat = 0.0;
  std::uint16_t numerator = 4;
  std::uint16_t denominator = 4;
  bool operator==(const TimeSignaturePoint&) const = default;
};

struct Marker {
  std::string id;
  std::string name;
  std::string color;
  double beat = 0.0;
  bool operator==(const Marker&) const = default;
};

struct Region {
  std::string id;
  std::string name;
  std::string color;
  double start_beat = 0.0;
  double end_beat = 0.0;
  bool operator==(const Region&) const = default;
};

struct LyricSyllable {
  std::string text;
  double beat = 0.0;
  std::optional<double> length;
  bool operator==(const LyricSyllable&) const = default;
};

namespace song_text_kind {
struct Chord {
  std::string text;
  bool operator==(const Chord&) const = default;
};
struct Lyric {
  std::string text;
  std::uint8_t syllable_mode = 0;
  bool lyric_flag = false;
  std::optional<double> length;
  std::vector<LyricSyllable> syllables;
  bool operator==(const Lyric&) const = default;
};
struct Section {
  std::string name;
  std::uint8_t section_type = 0;
  std::string detail;
  bool operator==(const Section&) const = default;
};
}  // namespace song_text_kind

using SongTextKind = std::variant<song_text_kind::Chord, song_text_kind::Lyric, song_text_kind::Section>;

struct SongTextEvent {
  std::string id;
  double beat = 0.0;
  SongTextKind kind;
  bool operator==(const SongTextEvent&) const = default;
};

namespace channel_layout {
struct Mono {
  bool operator==(const Mono&) const = default;
};
struct Stereo {
  bool operator==(const Stereo&) const = default;
};
struct Custom {
  std::uint32_t channels = 1;  // 0 counts as 1
  bool operator==(const Custom&) const = default;
};
}  // namespace channel_layout

using ChannelLayout = std::variant<channel_layout::Mono, channel_layout::Stereo, channel_layout::Custom>;

struct ConnectionPortMap {
  std::string device_id;
  std::string label;
  std::uint32_t channel = 0;
  std::uint64_t slot = 0;
  bool operator==(const ConnectionPortMap&) const = default;
};

inline constexpr std::uint8_t kConnectionInput = 0;
inline constexpr std::uint8_t kConnectionOutput = 1;

struct AudioConnection {
  ChannelLayout layout = channel_layout::Stereo{};
  std::string id;
  std::string name;
  std::vector<ConnectionPortMap> port_map;
  std::optional<std::string> device;
  // 0 input, 1 output.
  std::uint8_t direction = kConnectionOutput;
  bool enabled = true;
  // 0 resolved, 1 device missing, 2 map incomplete, 3 no device, 4 not backed by a device,
  // 5 channel clash.
  std::uint8_t state = 3;
  bool operator==(const AudioConnection&) const = default;
};

}  // namespace tovel_ui

#pragma once
// Automation lanes of a track and the targets they drive.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tovel_ui {

namespace automation_target {
struct TrackVolume {
  bool operator==(const TrackVolume&) const = default;
};
struct TrackPan {
  bool operator==(const TrackPan&) const = default;
};
struct TrackMute {
  bool operator==(const TrackMute&) const = default;
};
struct PluginParameter {
  std::string insert_id;
  std::string parameter_id;
  std::string parameter_name;
  bool operator==(const PluginParameter&) const = default;
};
struct Send {
  std::string send_id;
  bool operator==(const Send&) const = default;
};
}  // namespace automation_target

// Equal when the variants are equal and, for the two with data, all their texts are equal.
using AutomationTarget =
    std::variant<automation_target::TrackVolume, automation_target::TrackPan, automation_target::TrackMute,
                 automation_target::PluginParameter, automation_target::Send>;

struct AutomationPoint {
  std::uint64_t id = 0;
  float beat = 0.0f;
  float value = 0.0f;
  float tension = 0.0f;
  // 0 tension curve, 1 hold, 2 smooth step.
  std::uint8_t curve = 0;
  bool selected = false;  // in memory only
  bool operator==(const AutomationPoint&) const = default;
};

struct AutomationLane {
  std::string id;
  std::string name;
  std::vector<AutomationPoint> points;
  AutomationTarget target;
  bool enabled = true;
  bool visible = true;
  bool operator==(const AutomationLane&) const = default;
};

inline bool is_track_volume(const AutomationTarget& t) noexcept {
  return std::holds_alternative<automation_target::TrackVolume>(t);
}

}  // namespace tovel_ui

#pragma once
// Commands handed to the audio thread. Only the variants that the studio side sends so far are
// declared; each keeps its number in the engine's command table.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace tovel_engine {

// Variant 5: the control-room output and its first device channel.
struct SetMonitorOutput {
  std::string output;
  std::uint16_t first_channel = 0;
  bool operator==(const SetMonitorOutput&) const = default;
};

// Who owns the device's hardware outputs.
enum class HardwareOutputOwner : std::uint8_t { Master = 0, Monitor = 1, Nobody = 2 };

// Variant 6: the output channels owned by the master and by the control room, as the routing
// compile resolved them. Absent pairs carry 0 in left and right; a mono pair repeats its channel.
struct SetHardwareOutputOwnership {
  std::uint16_t master_present = 0;
  std::uint16_t master_left = 0;
  std::uint16_t master_right = 0;
  std::uint16_t monitor_present = 0;
  std::uint16_t monitor_left = 0;
  std::uint16_t monitor_right = 0;
  HardwareOutputOwner owner = HardwareOutputOwner::Nobody;
  bool operator==(const SetHardwareOutputOwnership&) const = default;
};

using AudioCommand = std::variant<SetMonitorOutput, SetHardwareOutputOwnership>;

// The engine's number of a command variant (its place in the full command table).
std::uint8_t audio_command_number(const AudioCommand& command) noexcept;
// The variant's name, as the send log prints it.
std::string_view audio_command_name(const AudioCommand& command) noexcept;

}  // namespace tovel_engine

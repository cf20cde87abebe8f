#include "engine/audio_command.h"

namespace tovel_engine {
namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

}  // namespace

std::uint8_t audio_command_number(const AudioCommand& command) noexcept {
  return std::visit(Overload{[](const SetMonitorOutput&) -> std::uint8_t { return 5; },
                             [](const SetHardwareOutputOwnership&) -> std::uint8_t { return 6; }},
                    command);
}

std::string_view audio_command_name(const AudioCommand& command) noexcept {
  return std::visit(
      Overload{[](const SetMonitorOutput&) -> std::string_view { return "SetMonitorOutput"; },
               [](const SetHardwareOutputOwnership&) -> std::string_view { return "SetHardwareOutputOwnership"; }},
      command);
}

}  // namespace tovel_engine

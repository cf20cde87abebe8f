#include "audio_connections/main_output_choice.h"

#include "audio_connections/audio_connection_states.h"

namespace tovel_ui {

MainOutputChoice choose_main_output_connection(TimelineState& state) {
  const std::optional<std::string> before = state.master_output;
  const bool changed = ensure_main_output_connection(state);
  if (state.master_output) {
    return {changed || before != state.master_output ? MainOutputOutcome::Chosen : MainOutputOutcome::KeptCurrent,
            state.master_output};
  }
  std::size_t usable = 0;
  for (const AudioConnection& c : state.audio_connections) {
    if (c.direction != kConnectionOutput) continue;
    if (c.state == static_cast<std::uint8_t>(AudioConnectionState::Resolved) ||
        c.state == static_cast<std::uint8_t>(AudioConnectionState::NotBackedByDevice)) {
      ++usable;
    }
  }
  return {usable >= 2 ? MainOutputOutcome::SeveralOutputs : MainOutputOutcome::NoValidOutput, std::nullopt};
}

}  // namespace tovel_ui

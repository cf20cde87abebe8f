#pragma once
// The automatic choice of the master's output connection with its outcome, for callers that tell
// the user when no single connection could be chosen.
#include <cstdint>
#include <optional>
#include <string>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

enum class MainOutputOutcome : std::uint8_t {
  Undecided = 0,
  Chosen = 1,
  KeptCurrent = 2,
  NoValidOutput = 3,
  SeveralOutputs = 4,
};

struct MainOutputChoice {
  MainOutputOutcome outcome = MainOutputOutcome::Undecided;
  std::optional<std::string> connection_id;  // Chosen and KeptCurrent
};

// Runs `ensure_main_output_connection` on the state. When it leaves the master without an
// output, the outcome tells why: two or more usable output connections (resolved, or not backed
// by a device) give SeveralOutputs, fewer give NoValidOutput.
MainOutputChoice choose_main_output_connection(TimelineState& state);

}  // namespace tovel_ui

#pragma once
// Stand-in for the audio connections window's services: the automatic choice of the master's
// output connection and the recomputation of each connection's state byte. The outcomes are
// whatever the installed script says, so tests of the callers choose them.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

enum class AudioConnectionState : std::uint8_t {
  Resolved = 0,
  DeviceMissing = 1,
  MapIncomplete = 2,
  NoDevice = 3,
  NotBackedByDevice = 4,
  ChannelClash = 5,
};

struct AudioConnectionScript {
  // State byte per connection id; connections not listed get `default_state`.
  std::map<std::string, std::uint8_t> states;
  std::uint8_t default_state = static_cast<std::uint8_t>(AudioConnectionState::Resolved);
  // The connection the automatic master output choice picks; none leaves `master_output` as is.
  std::optional<std::string> main_output;
};

// Installs the script (process-wide; the default script resolves everything and picks nothing).
void set_audio_connection_script(AudioConnectionScript script);
AudioConnectionScript audio_connection_script();

// Sets `master_output` to the scripted choice (when there is one) and marks it settled.
// True when `master_output` changed.
bool ensure_main_output_connection(TimelineState& state);

// Sets the state byte of every connection from the script. Returns how many bytes changed.
std::size_t refresh_audio_connection_states(TimelineState& state);

}  // namespace tovel_ui

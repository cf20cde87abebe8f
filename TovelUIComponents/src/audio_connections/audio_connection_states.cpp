#include "audio_connections/audio_connection_states.h"

#include <mutex>
#include <utility>

namespace tovel_ui {
namespace {

std::mutex& script_lock() {
  static std::mutex m;
  return m;
}
AudioConnectionScript& script_slot() {
  static AudioConnectionScript s;
  return s;
}

}  // namespace

void set_audio_connection_script(AudioConnectionScript script) {
  std::lock_guard guard(script_lock());
  script_slot() = std::move(script);
}

AudioConnectionScript audio_connection_script() {
  std::lock_guard guard(script_lock());
  return script_slot();
}

bool ensure_main_output_connection(TimelineState& state) {
  const AudioConnectionScript script = audio_connection_script();
  state.master_output_settled = true;
  if (!script.main_output || state.master_output == script.main_output) return false;
  state.master_output = script.main_output;
  return true;
}

std::size_t refresh_audio_connection_states(TimelineState& state) {
  const AudioConnectionScript script = audio_connection_script();
  std::size_t changed = 0;
  for (AudioConnection& c : state.audio_connections) {
    auto it = script.states.find(c.id);
    const std::uint8_t next = it == script.states.end() ? script.default_state : it->second;
    if (c.state != next) {
      c.state = next;
      ++changed;
    }
  }
  return changed;
}

}  // namespace tovel_ui

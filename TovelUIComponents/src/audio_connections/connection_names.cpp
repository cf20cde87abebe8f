#include "audio_connections/connection_names.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "audio_connections/audio_connection_states.h"

namespace tovel_ui {

std::string unique_connection_name(const std::vector<AudioConnection>& connections, std::string_view name) {
  auto used = [&](std::string_view candidate) {
    return std::any_of(connections.begin(), connections.end(),
                       [&](const AudioConnection& c) { return c.name == candidate; });
  };
  if (!used(name)) return std::string(name);
  for (std::uint64_t n = 2;; ++n) {
    std::string candidate = fmt::format("{} {}", name, n);
    if (!used(candidate)) return candidate;
  }
}

void refresh_connection_list_states(std::vector<AudioConnection>& connections, const std::vector<AudioPort>&) {
  TimelineState scratch;
  scratch.audio_connections = std::move(connections);
  refresh_audio_connection_states(scratch);
  connections = std::move(scratch.audio_connections);
}

}  // namespace tovel_ui

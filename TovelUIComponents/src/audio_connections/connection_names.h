#pragma once
// Naming of audio connections and the state refresh over a bare connection list.
#include <string>
#include <string_view>
#include <vector>

#include "audio_routing_compile/audio_port.h"
#include "components/timeline/state/timeline_records.h"

namespace tovel_ui {

// `name` itself when no connection uses it, else `name` + " 2", " 3", ... the first one free.
std::string unique_connection_name(const std::vector<AudioConnection>& connections, std::string_view name);

// Recomputes the state byte of every connection of the list against the ports.
void refresh_connection_list_states(std::vector<AudioConnection>& connections, const std::vector<AudioPort>& ports);

}  // namespace tovel_ui

#pragma once
// The output channel list of a multi-output instrument insert.
#include <cstdint>
#include <span>
#include <vector>

namespace tovel_ui {

// Channels 1 and 2 always present, values outside 1..32 dropped, ascending, no duplicates.
std::vector<std::uint8_t> enabled_output_channels_normalized(std::span<const std::uint8_t> channels);

}  // namespace tovel_ui

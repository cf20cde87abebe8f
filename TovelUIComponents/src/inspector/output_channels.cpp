#include "inspector/output_channels.h"

#include <algorithm>

namespace tovel_ui {

std::vector<std::uint8_t> enabled_output_channels_normalized(std::span<const std::uint8_t> channels) {
  std::vector<std::uint8_t> out;
  out.reserve(channels.size() + 2);
  for (const std::uint8_t c : channels) {
    if (c >= 1 && c <= 32) out.push_back(c);
  }
  out.push_back(1);
  out.push_back(2);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

}  // namespace tovel_ui

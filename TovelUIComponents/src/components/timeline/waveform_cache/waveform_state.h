#pragma once
// Run-time waveform state of a clip and of a waveform cache entry.
#include <cstdint>
#include <string>
#include <variant>

namespace tovel_ui {

namespace waveform_state {
struct Idle {
  bool operator==(const Idle&) const = default;
};
struct Pending {
  bool operator==(const Pending&) const = default;
};
struct Started {
  std::uint32_t value = 0;
  bool operator==(const Started&) const = default;
};
struct Loading {
  float progress = 0.0f;  // 0..1
  bool operator==(const Loading&) const = default;
};
struct Ready {
  bool operator==(const Ready&) const = default;
};
struct Failed {
  std::string message;
  bool operator==(const Failed&) const = default;
};
}  // namespace waveform_state

using WaveformState = std::variant<waveform_state::Idle, waveform_state::Pending, waveform_state::Started,
                                   waveform_state::Loading, waveform_state::Ready, waveform_state::Failed>;

}  // namespace tovel_ui

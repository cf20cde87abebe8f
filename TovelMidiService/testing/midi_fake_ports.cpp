#include "midi_fake_ports.h"

#include <stdexcept>
#include <utility>

namespace tovel_midi::testing {

std::vector<MidiDeviceInfo> FakeMidiPortEnumerator::list_input_ports() {
  ++input_calls_;
  if (failing_.load()) throw std::runtime_error("port list failed");
  std::lock_guard lock(mutex_);
  return inputs_;
}

std::vector<MidiDeviceInfo> FakeMidiPortEnumerator::list_output_ports() {
  if (failing_.load()) throw std::runtime_error("port list failed");
  std::lock_guard lock(mutex_);
  return outputs_;
}

void FakeMidiPortEnumerator::set_ports(std::vector<MidiDeviceInfo> inputs, std::vector<MidiDeviceInfo> outputs) {
  std::lock_guard lock(mutex_);
  inputs_ = std::move(inputs);
  outputs_ = std::move(outputs);
}

MidiDeviceInfo midi_input(std::string id, std::string name) {
  return MidiDeviceInfo{std::move(id), std::move(name), MidiDirection::Input};
}
MidiDeviceInfo midi_output(std::string id, std::string name) {
  return MidiDeviceInfo{std::move(id), std::move(name), MidiDirection::Output};
}

}  // namespace tovel_midi::testing

#pragma once
// A scripted MIDI port enumerator: returns the ports it was given, or throws when told to.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "midi_service/midi_device_scan.h"

namespace tovel_midi::testing {

class FakeMidiPortEnumerator : public MidiPortEnumerator {
 public:
  std::vector<MidiDeviceInfo> list_input_ports() override;
  std::vector<MidiDeviceInfo> list_output_ports() override;

  void set_ports(std::vector<MidiDeviceInfo> inputs, std::vector<MidiDeviceInfo> outputs);
  // While set, listing throws (an internal fault of the back-end).
  void set_failing(bool failing) noexcept { failing_.store(failing); }
  std::size_t scan_count() const noexcept { return input_calls_.load(); }

 private:
  std::mutex mutex_;
  std::vector<MidiDeviceInfo> inputs_;
  std::vector<MidiDeviceInfo> outputs_;
  std::atomic<bool> failing_{false};
  std::atomic<std::size_t> input_calls_{0};
};

MidiDeviceInfo midi_input(std::string id, std::string name);
MidiDeviceInfo midi_output(std::string id, std::string name);

}  // namespace tovel_midi::testing

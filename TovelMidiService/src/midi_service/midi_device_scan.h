#pragma once
// The MIDI service's port scan, behind an injectable port enumerator.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tovel_midi {

enum class MidiDirection : std::uint8_t { Input = 0, Output = 1 };

// One MIDI port.
struct MidiDeviceInfo {
  std::string id;
  std::string name;
  MidiDirection direction = MidiDirection::Input;
  bool operator==(const MidiDeviceInfo&) const = default;
};

// Lists the ports of one direction. May throw on an internal fault; the scan catches it.
// Implementations are called from any thread.
class MidiPortEnumerator {
 public:
  virtual ~MidiPortEnumerator() = default;
  virtual std::vector<MidiDeviceInfo> list_input_ports() = 0;
  virtual std::vector<MidiDeviceInfo> list_output_ports() = 0;
};

// The process's enumerator. Until a back-end installs one, it lists no port.
std::shared_ptr<MidiPortEnumerator> midi_port_enumerator();
// Installs `enumerator` (none restores the empty one).
void set_midi_port_enumerator(std::shared_ptr<MidiPortEnumerator> enumerator);

// The input ports followed by the output ports. An enumeration that fails with an internal fault
// logs "[MidiDeviceScan] enumeration panicked — returning empty list" and gives no port.
std::vector<MidiDeviceInfo> scan_midi_devices(MidiPortEnumerator& enumerator);
std::vector<MidiDeviceInfo> scan_midi_devices();

}  // namespace tovel_midi

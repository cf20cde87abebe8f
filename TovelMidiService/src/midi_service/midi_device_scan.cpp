#include "midi_service/midi_device_scan.h"

#include <mutex>
#include <utility>

#include "common/logger.h"

namespace tovel_midi {
namespace {

class NoPorts final : public MidiPortEnumerator {
 public:
  std::vector<MidiDeviceInfo> list_input_ports() override { return {}; }
  std::vector<MidiDeviceInfo> list_output_ports() override { return {}; }
};

struct Installed {
  std::mutex mutex;
  std::shared_ptr<MidiPortEnumerator> enumerator = std::make_shared<NoPorts>();
};

Installed& installed() {
  static Installed* slot = new Installed();  // lives until the process ends
  return *slot;
}

}  // namespace

std::shared_ptr<MidiPortEnumerator> midi_port_enumerator() {
  Installed& slot = installed();
  std::lock_guard lock(slot.mutex);
  return slot.enumerator;
}

void set_midi_port_enumerator(std::shared_ptr<MidiPortEnumerator> enumerator) {
  Installed& slot = installed();
  std::lock_guard lock(slot.mutex);
  slot.enumerator = enumerator ? std::move(enumerator) : std::make_shared<NoPorts>();
}

std::vector<MidiDeviceInfo> scan_midi_devices(MidiPortEnumerator& enumerator) {
  try {
    std::vector<MidiDeviceInfo> ports = enumerator.list_input_ports();
    std::vector<MidiDeviceInfo> outputs = enumerator.list_output_ports();
    ports.insert(ports.end(), std::make_move_iterator(outputs.begin()), std::make_move_iterator(outputs.end()));
    return ports;
  } catch (...) {
    hb::log_line("MidiDeviceScan", "enumeration panicked — returning empty list");
    return {};
  }
}

std::vector<MidiDeviceInfo> scan_midi_devices() { return scan_midi_devices(*midi_port_enumerator()); }

}  // namespace tovel_midi

#pragma once
// The process-wide record of the last MIDI port scan and the last audio device scan, shared by
// every window, and the accessor of the published jam session view.
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <vector>

#include "device/audio_device_enumerator.h"
#include "jam/jam_session_view.h"
#include "midi_service/midi_device_scan.h"

namespace tovel_ui {

using tovel_midi::MidiDeviceInfo;
using ScanClock = std::chrono::steady_clock;

struct MidiDeviceRegistry {
  std::vector<MidiDeviceInfo> devices;
  std::uint64_t revision = 0;     // scans stored, whether or not they replaced the list
  bool scanned = false;
  std::uint8_t empty_scans = 0;   // consecutive scans that found no port (saturating)
  bool operator==(const MidiDeviceRegistry&) const = default;
};

struct AudioDeviceEntry {
  std::string id;
  std::string name;
  std::uint32_t channels = 0;
  std::uint32_t sample_rate = 0;
  bool is_default = false;
  bool operator==(const AudioDeviceEntry&) const = default;
};

struct AudioDeviceRegistry {
  std::vector<AudioDeviceEntry> inputs;
  std::vector<AudioDeviceEntry> outputs;
  std::string backend;  // host name of the scanned devices; empty when none was found
  std::optional<std::string> default_input;
  std::optional<std::string> default_output;
  std::uint64_t revision = 0;
  bool operator==(const AudioDeviceRegistry&) const = default;
};

// Both halves behind one reader-writer lock. Readers copy out; scans run outside the lock and
// log lines are written after it is released.
class DeviceRegistry {
 public:
  // Null enumerators stand for the process's installed ones, looked up at each scan.
  explicit DeviceRegistry(std::shared_ptr<tovel_midi::MidiPortEnumerator> midi = nullptr,
                          std::shared_ptr<tovel_engine::AudioDeviceEnumerator> audio = nullptr);

  // The stored ports, scanning first when nothing was stored yet.
  std::vector<MidiDeviceInfo> midi_get();
  // Stores a scan; an empty scan right after one that found ports keeps the stored list unless
  // forced. Returns the new revision.
  std::uint64_t midi_store(std::vector<MidiDeviceInfo> scan, bool force, ScanClock::time_point scan_start);

  // The stored audio devices, scanning first when nothing was stored yet.
  AudioDeviceRegistry audio_get();
  // Lists the default host's devices and stores them.
  void audio_scan();
  // Stores an audio scan as it is. Returns the new revision.
  std::uint64_t audio_store(std::vector<AudioDeviceEntry> inputs, std::vector<AudioDeviceEntry> outputs,
                            std::string backend, ScanClock::time_point scan_start);

  // Copies of the whole halves, without scanning.
  MidiDeviceRegistry midi_state() const;
  bool audio_scanned() const;

 private:
  std::vector<MidiDeviceInfo> scan_midi() const;

  mutable std::shared_mutex lock_;
  MidiDeviceRegistry midi_;
  AudioDeviceRegistry audio_;
  bool audio_scanned_ = false;
  std::shared_ptr<tovel_midi::MidiPortEnumerator> midi_ports_;
  std::shared_ptr<tovel_engine::AudioDeviceEnumerator> audio_devices_;
};

// The process's registry (created empty on first use, never dropped).
DeviceRegistry& device_registry();

std::vector<MidiDeviceInfo> midi_device_registry_get();
std::uint64_t midi_device_registry_store(std::vector<MidiDeviceInfo> scan, bool force, ScanClock::time_point scan_start);
AudioDeviceRegistry audio_device_registry_get();
void audio_device_scan();
std::uint64_t audio_device_registry_store(std::vector<AudioDeviceEntry> inputs, std::vector<AudioDeviceEntry> outputs,
                                          std::string backend, ScanClock::time_point scan_start);

// A copy of the published jam session view, or the empty view.
JamSessionView jam_session_view_snapshot();

// Milliseconds since `start`, computed in 32-bit floats.
float scan_duration_ms(ScanClock::time_point start, ScanClock::time_point now = ScanClock::now()) noexcept;

}  // namespace tovel_ui

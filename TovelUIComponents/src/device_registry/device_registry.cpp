#include "device_registry/device_registry.h"

#include <mutex>
#include <utility>

#include <fmt/format.h>

#include "common/logger.h"
#include "common/switches.h"

namespace tovel_ui {
namespace {

std::optional<std::string> first_default_name(const std::vector<AudioDeviceEntry>& entries) {
  for (const AudioDeviceEntry& e : entries) {
    if (e.is_default) return e.name;
  }
  return std::nullopt;
}

AudioDeviceEntry entry_of(const tovel_engine::AudioDeviceInfo& info) {
  return AudioDeviceEntry{info.id, info.name, info.channels, info.sample_rate, info.is_default};
}

}  // namespace

float scan_duration_ms(ScanClock::time_point start, ScanClock::time_point now) noexcept {
  const auto elapsed = now > start ? now - start : ScanClock::duration::zero();
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed - whole);
  return (static_cast<float>(whole.count()) + static_cast<float>(nanos.count()) / 1e9f) * 1000.0f;
}

DeviceRegistry::DeviceRegistry(std::shared_ptr<tovel_midi::MidiPortEnumerator> midi,
                               std::shared_ptr<tovel_engine::AudioDeviceEnumerator> audio)
    : midi_ports_(std::move(midi)), audio_devices_(std::move(audio)) {}

std::vector<MidiDeviceInfo> DeviceRegistry::scan_midi() const {
  if (midi_ports_) return tovel_midi::scan_midi_devices(*midi_ports_);
  return tovel_midi::scan_midi_devices();
}

std::vector<MidiDeviceInfo> DeviceRegistry::midi_get() {
  bool scanned = false;
  {
    std::shared_lock lock(lock_);
    scanned = midi_.scanned;
  }
  if (!scanned) {
    const ScanClock::time_point start = ScanClock::now();
    midi_store(scan_midi(), false, start);
  }
  std::shared_lock lock(lock_);
  return midi_.devices;
}

std::uint64_t DeviceRegistry::midi_store(std::vector<MidiDeviceInfo> scan, bool force,
                                         ScanClock::time_point scan_start) {
  const std::size_t reported = scan.size();
  bool preserved = false;
  std::size_t cached = 0;
  std::uint64_t revision = 0;
  {
    std::unique_lock lock(lock_);
    if (reported > 0) {
      midi_.empty_scans = 0;
      midi_.devices = std::move(scan);
    } else {
      if (midi_.empty_scans < 255) ++midi_.empty_scans;
      preserved = !force && !midi_.devices.empty() && midi_.empty_scans < 2;
      if (!preserved) midi_.devices.clear();
    }
    ++midi_.revision;
    midi_.scanned = true;
    cached = midi_.devices.size();
    revision = midi_.revision;
  }
  if (hb::env_flag_once("HARBEL_MIDI_SETTINGS_DEBUG") || reported == 0) {
    hb::log_line("MidiDeviceScan", fmt::format("reported={} cached={} preserved_previous={} duration={:.1f}ms revision={}",
                                               reported, cached, preserved, scan_duration_ms(scan_start), revision));
  }
  return revision;
}

AudioDeviceRegistry DeviceRegistry::audio_get() {
  bool scanned = false;
  {
    std::shared_lock lock(lock_);
    scanned = audio_scanned_;
  }
  if (!scanned) audio_scan();
  std::shared_lock lock(lock_);
  return audio_;
}

void DeviceRegistry::audio_scan() {
  const ScanClock::time_point start = ScanClock::now();
  const std::shared_ptr<tovel_engine::AudioDeviceEnumerator> devices =
      audio_devices_ ? audio_devices_ : tovel_engine::audio_device_enumerator();
  const std::vector<tovel_engine::AudioDeviceInfo> inputs = devices->list_input_devices(std::nullopt);
  const std::vector<tovel_engine::AudioDeviceInfo> outputs = devices->list_output_devices(std::nullopt);
  std::string backend;
  if (!outputs.empty()) {
    backend = outputs.front().host;
  } else if (!inputs.empty()) {
    backend = inputs.front().host;
  }
  std::vector<AudioDeviceEntry> in_entries;
  std::vector<AudioDeviceEntry> out_entries;
  in_entries.reserve(inputs.size());
  out_entries.reserve(outputs.size());
  for (const auto& d : inputs) in_entries.push_back(entry_of(d));
  for (const auto& d : outputs) out_entries.push_back(entry_of(d));
  audio_store(std::move(in_entries), std::move(out_entries), std::move(backend), start);
}

std::uint64_t DeviceRegistry::audio_store(std::vector<AudioDeviceEntry> inputs, std::vector<AudioDeviceEntry> outputs,
                                          std::string backend, ScanClock::time_point scan_start) {
  std::optional<std::string> default_input = first_default_name(inputs);
  std::optional<std::string> default_output = first_default_name(outputs);
  const std::size_t input_count = inputs.size();
  const std::size_t output_count = outputs.size();
  const std::string backend_text = backend;
  std::uint64_t revision = 0;
  {
    std::unique_lock lock(lock_);
    revision = ++audio_.revision;
    audio_.inputs = std::move(inputs);
    audio_.outputs = std::move(outputs);
    audio_.backend = std::move(backend);
    audio_.default_input = std::move(default_input);
    audio_.default_output = std::move(default_output);
    audio_scanned_ = true;
  }
  hb::log_line("AudioDeviceScan", fmt::format("started backend={}; found inputs={} outputs={} duration={:.1f}ms revision={}",
                                              backend_text, input_count, output_count, scan_duration_ms(scan_start),
                                              revision));
  return revision;
}

MidiDeviceRegistry DeviceRegistry::midi_state() const {
  std::shared_lock lock(lock_);
  return midi_;
}

bool DeviceRegistry::audio_scanned() const {
  std::shared_lock lock(lock_);
  return audio_scanned_;
}

DeviceRegistry& device_registry() {
  static DeviceRegistry* registry = new DeviceRegistry();  // lives until the process ends
  return *registry;
}

std::vector<MidiDeviceInfo> midi_device_registry_get() { return device_registry().midi_get(); }

std::uint64_t midi_device_registry_store(std::vector<MidiDeviceInfo> scan, bool force, ScanClock::time_point scan_start) {
  return device_registry().midi_store(std::move(scan), force, scan_start);
}

AudioDeviceRegistry audio_device_registry_get() { return device_registry().audio_get(); }

void audio_device_scan() { device_registry().audio_scan(); }

std::uint64_t audio_device_registry_store(std::vector<AudioDeviceEntry> inputs, std::vector<AudioDeviceEntry> outputs,
                                          std::string backend, ScanClock::time_point scan_start) {
  return device_registry().audio_store(std::move(inputs), std::move(outputs), std::move(backend), scan_start);
}

JamSessionView jam_session_view_snapshot() { return published_jam_session_view().value_or(JamSessionView{}); }

}  // namespace tovel_ui

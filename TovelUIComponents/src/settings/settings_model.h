#pragma once
// The audio settings the device re-open reads, and the lookups from a driver name and a device
// name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/audio_device_enumerator.h"
#include "engine/engine_config.h"

namespace tovel_ui {

struct SettingsModel {
  std::string audio_driver;   // configured driver name
  std::string output_device;  // configured output device name; empty means the default output
  std::uint32_t buffer_size = 256;
  bool operator==(const SettingsModel&) const = default;
};

// The back-end kind named by a driver name (compared without case, trimmed); Auto when unknown.
tovel_engine::BackendKind audio_driver_kind_from_name(std::string_view name);

// The output device with that name among the devices the back-end lists; none when the name is
// empty or no device has it.
std::optional<tovel_engine::AudioDeviceInfo> find_audio_device_by_name(tovel_engine::AudioDeviceEnumerator& devices,
                                                                       tovel_engine::BackendKind backend,
                                                                       std::string_view name);

}  // namespace tovel_ui

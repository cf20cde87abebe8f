#include "settings/settings_model.h"

#include <utility>

#include "common/text.h"

namespace tovel_ui {

tovel_engine::BackendKind audio_driver_kind_from_name(std::string_view name) {
  using tovel_engine::BackendKind;
  const std::string key = hb::ascii_lower(hb::trim_ascii_ws(name));
  struct Entry {
    std::string_view name;
    BackendKind kind;
  };
  static constexpr Entry kNames[] = {
      {"wasapi", BackendKind::WasapiShared},      {"wasapi shared", BackendKind::WasapiShared},
      {"wasapi exclusive", BackendKind::WasapiExclusive}, {"wdm-ks", BackendKind::WdmKs},
      {"asio", BackendKind::Asio},                {"mme", BackendKind::Mme},
      {"coreaudio", BackendKind::CoreAudio},      {"alsa", BackendKind::Alsa},
  };
  for (const Entry& e : kNames) {
    if (key == e.name) return e.kind;
  }
  return BackendKind::Auto;
}

std::optional<tovel_engine::AudioDeviceInfo> find_audio_device_by_name(tovel_engine::AudioDeviceEnumerator& devices,
                                                                       tovel_engine::BackendKind backend,
                                                                       std::string_view name) {
  // The device layer lists the default host's devices; back-ends with their own lists come later.
  (void)backend;
  if (name.empty()) return std::nullopt;
  for (tovel_engine::AudioDeviceInfo& d : devices.list_output_devices(std::nullopt)) {
    if (d.name == name) return std::move(d);
  }
  return std::nullopt;
}

}  // namespace tovel_ui

#include "device/audio_device_enumerator.h"

#include <mutex>
#include <utility>

namespace tovel_engine {
namespace {

class NoDevices final : public AudioDeviceEnumerator {
 public:
  std::vector<AudioDeviceInfo> list_input_devices(const std::optional<std::string>&) override { return {}; }
  std::vector<AudioDeviceInfo> list_output_devices(const std::optional<std::string>&) override { return {}; }
};

struct Installed {
  std::mutex mutex;
  std::shared_ptr<AudioDeviceEnumerator> enumerator = std::make_shared<NoDevices>();
};

Installed& installed() {
  static Installed* slot = new Installed();  // lives until the process ends
  return *slot;
}

}  // namespace

std::shared_ptr<AudioDeviceEnumerator> audio_device_enumerator() {
  Installed& slot = installed();
  std::lock_guard lock(slot.mutex);
  return slot.enumerator;
}

void set_audio_device_enumerator(std::shared_ptr<AudioDeviceEnumerator> enumerator) {
  Installed& slot = installed();
  std::lock_guard lock(slot.mutex);
  slot.enumerator = enumerator ? std::move(enumerator) : std::make_shared<NoDevices>();
}

std::vector<AudioDeviceInfo> list_input_devices(const std::optional<std::string>& driver) {
  return audio_device_enumerator()->list_input_devices(driver);
}

std::vector<AudioDeviceInfo> list_output_devices(const std::optional<std::string>& driver) {
  return audio_device_enumerator()->list_output_devices(driver);
}

}  // namespace tovel_engine

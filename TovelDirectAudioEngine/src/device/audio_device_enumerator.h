#pragma once
// The device layer's listing of audio devices, behind an interface so that back-ends and tests
// can provide their own.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tovel_engine {

// One audio device as the device layer reports it.
struct AudioDeviceInfo {
  std::string id;
  std::string name;
  std::string direction;  // "input" or "output"
  std::string host;       // the host (back-end family) that listed it
  std::uint32_t channels = 0;
  std::uint32_t sample_rate = 0;
  bool is_default = false;  // its name is the system default device's name
  bool operator==(const AudioDeviceInfo&) const = default;
};

// Lists the devices of the default host, or of the given driver when one is selected. Lists are
// sorted and carry no duplicate ids; an enumeration error is logged and gives an empty list.
// Implementations are called from any thread.
class AudioDeviceEnumerator {
 public:
  virtual ~AudioDeviceEnumerator() = default;
  virtual std::vector<AudioDeviceInfo> list_input_devices(const std::optional<std::string>& driver) = 0;
  virtual std::vector<AudioDeviceInfo> list_output_devices(const std::optional<std::string>& driver) = 0;
};

// The process's enumerator. Until a back-end installs one, it lists no device.
std::shared_ptr<AudioDeviceEnumerator> audio_device_enumerator();
// Installs `enumerator` (none restores the empty one).
void set_audio_device_enumerator(std::shared_ptr<AudioDeviceEnumerator> enumerator);

std::vector<AudioDeviceInfo> list_input_devices(const std::optional<std::string>& driver = std::nullopt);
std::vector<AudioDeviceInfo> list_output_devices(const std::optional<std::string>& driver = std::nullopt);

}  // namespace tovel_engine

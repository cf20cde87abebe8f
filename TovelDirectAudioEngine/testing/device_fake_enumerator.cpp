#include "device_fake_enumerator.h"

#include <utility>

namespace tovel_engine::testing {

std::vector<AudioDeviceInfo> FakeAudioDeviceEnumerator::list_input_devices(const std::optional<std::string>& driver) {
  ++input_calls_;
  std::lock_guard lock(mutex_);
  last_driver_ = driver;
  return inputs_;
}

std::vector<AudioDeviceInfo> FakeAudioDeviceEnumerator::list_output_devices(const std::optional<std::string>& driver) {
  ++output_calls_;
  std::lock_guard lock(mutex_);
  last_driver_ = driver;
  return outputs_;
}

void FakeAudioDeviceEnumerator::set_devices(std::vector<AudioDeviceInfo> inputs, std::vector<AudioDeviceInfo> outputs) {
  std::lock_guard lock(mutex_);
  inputs_ = std::move(inputs);
  outputs_ = std::move(outputs);
}

std::optional<std::string> FakeAudioDeviceEnumerator::last_driver() const {
  std::lock_guard lock(mutex_);
  return last_driver_;
}

AudioDeviceInfo fake_audio_device(std::string id, std::string name, bool output, std::uint32_t channels,
                                  std::uint32_t sample_rate, bool is_default) {
  return AudioDeviceInfo{std::move(id), std::move(name), output ? "output" : "input", "WASAPI", channels, sample_rate,
                         is_default};
}

}  // namespace tovel_engine::testing

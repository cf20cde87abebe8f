#pragma once
// A scripted audio device layer: returns the lists it was given and counts the calls.
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/audio_device_enumerator.h"

namespace tovel_engine::testing {

class FakeAudioDeviceEnumerator : public AudioDeviceEnumerator {
 public:
  std::vector<AudioDeviceInfo> list_input_devices(const std::optional<std::string>& driver) override;
  std::vector<AudioDeviceInfo> list_output_devices(const std::optional<std::string>& driver) override;

  void set_devices(std::vector<AudioDeviceInfo> inputs, std::vector<AudioDeviceInfo> outputs);
  std::size_t input_calls() const noexcept { return input_calls_.load(); }
  std::size_t output_calls() const noexcept { return output_calls_.load(); }
  // The driver selection of the last call.
  std::optional<std::string> last_driver() const;

 private:
  mutable std::mutex mutex_;
  std::vector<AudioDeviceInfo> inputs_;
  std::vector<AudioDeviceInfo> outputs_;
  std::optional<std::string> last_driver_;
  std::atomic<std::size_t> input_calls_{0};
  std::atomic<std::size_t> output_calls_{0};
};

// A device record of the default host ("WASAPI").
AudioDeviceInfo fake_audio_device(std::string id, std::string name, bool output, std::uint32_t channels,
                                  std::uint32_t sample_rate = 48000, bool is_default = false);

}  // namespace tovel_engine::testing

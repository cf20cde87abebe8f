#pragma once
// Engine configuration and the back-end status snapshot the user interface polls.
#include <cstdint>
#include <optional>
#include <string>

namespace tovel_engine {

// The engine's back-end kinds, as one byte.
enum class BackendKind : std::uint8_t {
  Auto = 0,
  WasapiShared = 1,
  WasapiExclusive = 2,
  WdmKs = 3,
  Asio = 4,
  Mme = 5,
  CoreAudio = 6,
  Alsa = 7,
};

struct EngineConfig {
  std::optional<std::string> input_device;
  std::optional<std::string> output_device;
  std::uint32_t sample_rate = 48000;
  std::uint32_t buffer_size = 256;
  // The studio always sets 2.
  std::uint16_t channels = 2;
  BackendKind backend = BackendKind::Auto;
  bool operator==(const EngineConfig&) const = default;
};

enum class BackendState : std::uint8_t { Closed = 0, DeviceLost = 1, Ready = 2, Running = 3 };

// "Closed", "DeviceLost", "Ready" or "Running".
const char* backend_state_text(BackendState state) noexcept;

// What the engine reports about its back-end on each poll.
struct BackendStatus {
  BackendState state = BackendState::Closed;
  // The rate the device runs at (0 while closed).
  std::uint32_t sample_rate = 0;
  // The rate of the last accepted open request (0 when none).
  std::uint32_t requested_sample_rate = 0;
  std::uint32_t block_size = 0;
  std::optional<std::string> device_name;
  std::optional<std::string> backend_error;
  bool operator==(const BackendStatus&) const = default;
};

}  // namespace tovel_engine

#pragma once
// The error of every engine operation, with its display texts.
#include <cstdint>
#include <string>
#include <string_view>

namespace tovel_engine {

enum class EngineErrorKind : std::uint8_t {
  BackendUnavailable,
  DeviceNotFound,
  StreamOpenFailed,
  StreamStartFailed,
  StreamNotOpen,
  InvalidConfiguration,
  ProjectDeserialization,
  InvalidRoutingGraph,
  Native,
};

struct EngineError {
  EngineErrorKind kind = EngineErrorKind::Native;
  // The variant's text; empty for StreamNotOpen.
  std::string detail;

  static EngineError stream_not_open() { return {EngineErrorKind::StreamNotOpen, {}}; }
  static EngineError native(std::string text) { return {EngineErrorKind::Native, std::move(text)}; }
  // The two failures of a send on the bounded command channel.
  static EngineError channel_full() { return native("sending on a full channel"); }
  static EngineError channel_disconnected() { return native("sending on a disconnected channel"); }
  // Native errors of the engine's own audio-file reads.
  static EngineError read_failed(std::string_view system_text);
  static EngineError rauf_read_failed(std::string_view system_text);

  // Display text: the variant's prefix followed by its detail.
  std::string message() const;

  bool operator==(const EngineError&) const = default;
};

// The fixed prefix of a kind ("Device not found: ", "Engine stream is not open", ...).
std::string_view engine_error_prefix(EngineErrorKind kind) noexcept;

}  // namespace tovel_engine

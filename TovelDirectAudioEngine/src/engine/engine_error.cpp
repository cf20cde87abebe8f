#include "engine/engine_error.h"

namespace tovel_engine {

std::string_view engine_error_prefix(EngineErrorKind kind) noexcept {
  switch (kind) {
    case EngineErrorKind::BackendUnavailable: return "Audio backend unavailable: ";
    case EngineErrorKind::DeviceNotFound: return "Device not found: ";
    case EngineErrorKind::StreamOpenFailed: return "Stream open failed: ";
    case EngineErrorKind::StreamStartFailed: return "Stream start failed: ";
    case EngineErrorKind::StreamNotOpen: return "Engine stream is not open";
    case EngineErrorKind::InvalidConfiguration: return "Invalid configuration: ";
    case EngineErrorKind::ProjectDeserialization: return "Project deserialization failed: ";
    case EngineErrorKind::InvalidRoutingGraph: return "Invalid routing graph: ";
    case EngineErrorKind::Native: return "Native error: ";
  }
  return "Native error: ";
}

EngineError EngineError::read_failed(std::string_view system_text) {
  std::string text = "read failed: ";
  text += system_text;
  return native(std::move(text));
}

EngineError EngineError::rauf_read_failed(std::string_view system_text) {
  std::string text = "RAUF read failed: ";
  text += system_text;
  return native(std::move(text));
}

std::string EngineError::message() const {
  std::string text(engine_error_prefix(kind));
  if (kind != EngineErrorKind::StreamNotOpen) text += detail;
  return text;
}

}  // namespace tovel_engine

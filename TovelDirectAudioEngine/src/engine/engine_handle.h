#pragma once
// The studio side's handle to the audio engine: project loads, commands, device re-open, status
// polls and the jam bus's publish slots. The engine itself implements it; tests use FakeEngine.
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/result.h"
#include "engine/audio_command.h"
#include "engine/engine_config.h"
#include "engine/engine_error.h"
#include "layout/engine_snapshot/engine_snapshot.h"

namespace tovel_engine {

using tovel_ui::EngineProjectSnapshot;

class EngineHandle {
 public:
  virtual ~EngineHandle() = default;

  // Builds the runtime project from the snapshot away from the audio thread and hands it to
  // the audio callback; without an open stream it is kept until the next device open.
  virtual hb::Result<void, EngineError> load_project(EngineProjectSnapshot snapshot) = 0;

  // Never blocks. Fails with StreamNotOpen, or with the channel's full / disconnected error.
  virtual hb::Result<void, EngineError> send(AudioCommand command) = 0;

  // Opens the device with `config`; on failure re-opens the previous back-end and reports an
  // error whose text says whether that worked.
  virtual hb::Result<void, EngineError> open_vorn_safe(EngineConfig config) = 0;

  virtual BackendStatus poll_backend_status() = 0;

  // True while an input capture runs.
  virtual bool has_active_capture() = 0;

  // Claims a publish slot of the jam bus for the source key; none when no slot is free.
  // Slot 0 is a valid slot. A key already published keeps its slot.
  virtual std::optional<std::uint32_t> publish_source(std::string_view source_key) = 0;
  // Releases the key's publish slot, if it has one.
  virtual void unpublish_source(std::string_view source_key) = 0;
};

// Outcome of a send, for scripting and matching without texts.
enum class SendOutcome : std::uint8_t { Ok, StreamNotOpen, Full, Disconnected };

// The error a failed send reports; none for Ok.
inline std::optional<EngineError> send_error(SendOutcome outcome) {
  switch (outcome) {
    case SendOutcome::Ok: return std::nullopt;
    case SendOutcome::StreamNotOpen: return EngineError::stream_not_open();
    case SendOutcome::Full: return EngineError::channel_full();
    case SendOutcome::Disconnected: return EngineError::channel_disconnected();
  }
  return std::nullopt;
}

}  // namespace tovel_engine

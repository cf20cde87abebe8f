#pragma once
// An engine handle for tests: records every call in order and answers from scripted results.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/engine_handle.h"

namespace tovel_engine::testing {

struct LoadProjectCall {
  EngineProjectSnapshot snapshot;
};
struct SendCall {
  AudioCommand command;
};
struct OpenVornSafeCall {
  EngineConfig config;
};
struct PollBackendStatusCall {};
struct HasActiveCaptureCall {};
struct PublishSourceCall {
  std::string source_key;
};
struct UnpublishSourceCall {
  std::string source_key;
};

using EngineCall = std::variant<LoadProjectCall, SendCall, OpenVornSafeCall, PollBackendStatusCall, HasActiveCaptureCall,
                                PublishSourceCall, UnpublishSourceCall>;

class FakeEngine final : public EngineHandle {
 public:
  hb::Result<void, EngineError> load_project(EngineProjectSnapshot snapshot) override;
  hb::Result<void, EngineError> send(AudioCommand command) override;
  hb::Result<void, EngineError> open_vorn_safe(EngineConfig config) override;
  BackendStatus poll_backend_status() override;
  bool has_active_capture() override;
  std::optional<std::uint32_t> publish_source(std::string_view source_key) override;
  void unpublish_source(std::string_view source_key) override;

  // ---- scripting ----
  // Results of the next sends, in order; once used up, sends answer `default_send`.
  std::deque<SendOutcome> send_outcomes;
  SendOutcome default_send = SendOutcome::Ok;
  // Results of the next opens (nullopt = success); once used up, opens succeed. A successful
  // open moves `status` to Running at the configured rate.
  std::deque<std::optional<EngineError>> open_results;
  std::deque<std::optional<EngineError>> load_results;
  BackendStatus status;
  bool active_capture = false;
  // Publish slots: each new key takes the lowest free slot below `publish_slot_count`.
  std::uint32_t publish_slot_count = 8;

  // ---- recorded ----
  std::vector<EngineCall> calls;
  // Source key -> slot of the keys published now.
  std::map<std::string, std::uint32_t, std::less<>> published;

  // Every command sent, in order (failed sends included).
  std::vector<AudioCommand> sent_commands() const;
  // Snapshots handed to load_project, in order.
  std::vector<const EngineProjectSnapshot*> loaded_projects() const;
  void clear_calls() { calls.clear(); }
};

}  // namespace tovel_engine::testing

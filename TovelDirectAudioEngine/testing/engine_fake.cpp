#include "engine_fake.h"

#include <utility>

namespace tovel_engine::testing {

hb::Result<void, EngineError> FakeEngine::load_project(EngineProjectSnapshot snapshot) {
  calls.emplace_back(LoadProjectCall{std::move(snapshot)});
  if (!load_results.empty()) {
    auto result = std::move(load_results.front());
    load_results.pop_front();
    if (result) return std::unexpected(std::move(*result));
  }
  return {};
}

hb::Result<void, EngineError> FakeEngine::send(AudioCommand command) {
  calls.emplace_back(SendCall{std::move(command)});
  SendOutcome outcome = default_send;
  if (!send_outcomes.empty()) {
    outcome = send_outcomes.front();
    send_outcomes.pop_front();
  }
  if (auto error = send_error(outcome)) return std::unexpected(std::move(*error));
  return {};
}

hb::Result<void, EngineError> FakeEngine::open_vorn_safe(EngineConfig config) {
  const std::uint32_t rate = config.sample_rate;
  calls.emplace_back(OpenVornSafeCall{std::move(config)});
  std::optional<EngineError> result;
  if (!open_results.empty()) {
    result = std::move(open_results.front());
    open_results.pop_front();
  }
  if (result) return std::unexpected(std::move(*result));
  status.state = BackendState::Running;
  status.sample_rate = rate;
  status.requested_sample_rate = rate;
  return {};
}

BackendStatus FakeEngine::poll_backend_status() {
  calls.emplace_back(PollBackendStatusCall{});
  return status;
}

bool FakeEngine::has_active_capture() {
  calls.emplace_back(HasActiveCaptureCall{});
  return active_capture;
}

std::optional<std::uint32_t> FakeEngine::publish_source(std::string_view source_key) {
  calls.emplace_back(PublishSourceCall{std::string(source_key)});
  if (auto it = published.find(source_key); it != published.end()) return it->second;
  for (std::uint32_t slot = 0; slot < publish_slot_count; ++slot) {
    bool taken = false;
    for (const auto& [key, used] : published) taken = taken || used == slot;
    if (!taken) {
      published.emplace(std::string(source_key), slot);
      return slot;
    }
  }
  return std::nullopt;
}

void FakeEngine::unpublish_source(std::string_view source_key) {
  calls.emplace_back(UnpublishSourceCall{std::string(source_key)});
  if (auto it = published.find(source_key); it != published.end()) published.erase(it);
}

std::vector<AudioCommand> FakeEngine::sent_commands() const {
  std::vector<AudioCommand> out;
  for (const auto& call : calls) {
    if (const auto* send = std::get_if<SendCall>(&call)) out.push_back(send->command);
  }
  return out;
}

std::vector<const EngineProjectSnapshot*> FakeEngine::loaded_projects() const {
  std::vector<const EngineProjectSnapshot*> out;
  for (const auto& call : calls) {
    if (const auto* load = std::get_if<LoadProjectCall>(&call)) out.push_back(&load->snapshot);
  }
  return out;
}

}  // namespace tovel_engine::testing

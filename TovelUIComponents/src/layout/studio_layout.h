#pragma once
// The studio window's root state: the fields the routing, the routing warnings and the
// sample-rate re-open read and write.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.h"
#include "components/timeline/state/timeline.h"
#include "engine/engine_config.h"
#include "engine/engine_handle.h"
#include "layout/routing_warnings/routing_warning.h"

namespace tovel_ui {

enum class RecordingStatus : std::uint8_t { Idle = 0, Armed = 1, Recording = 2, Stopping = 3 };

// The pending sample-rate request, shared with the project sample-rate check (0 = none).
struct PendingSampleRateRequest {
  std::uint32_t rate = 0;
};

struct StudioLayout {
  // The Timeline entity: the session's model, read by the routing compile.
  trevak::Entity<Timeline> timeline;
  std::shared_ptr<tovel_engine::EngineHandle> engine;
  std::optional<tovel_engine::BackendStatus> backend_status;
  // Studio window's last bounds: x, y, width, height.
  std::optional<std::array<float, 4>> last_window_bounds;
  std::optional<std::string> device_error;
  bool stream_warm = false;
  // Set before engine syncs.
  bool engine_refresh = false;
  std::shared_ptr<PendingSampleRateRequest> pending_sample_rate_request = std::make_shared<PendingSampleRateRequest>();
  std::string status_notice;
  std::optional<std::chrono::steady_clock::time_point> status_notice_until;
  RecordingStatus recording_status = RecordingStatus::Idle;
  // Track id -> take id (or other per-track recording tag) of the tracks being recorded.
  std::map<std::string, std::string> recording_tracks;
  // Live MIDI being recorded, one raw event buffer per track id.
  std::optional<std::map<std::string, std::vector<std::uint8_t>>> live_midi_buffers;

  std::vector<RoutingWarning> routing_warnings;
  std::string routing_warning_notice;
  std::optional<std::chrono::steady_clock::time_point> routing_warning_notice_until;
};

}  // namespace tovel_ui

#pragma once
// The session lifecycle's entry points that the timeline code calls, recording each call, and
// the engine sync's text comparison.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/engine_snapshot/engine_snapshot.h"

namespace tovel_engine {
class EngineHandle;
}

namespace tovel_ui {

struct EngineSyncRequest {
  bool force = false;
  std::string reason;
  bool operator==(const EngineSyncRequest&) const = default;
};

// Records the requests for an engine project sync (they coalesce behind a running sync).
struct SessionLifecycleHooks {
  std::vector<EngineSyncRequest> engine_sync_requests;

  void request_engine_project_sync(bool force, std::string_view reason) {
    engine_sync_requests.push_back({force, std::string(reason)});
  }
};

struct EngineSyncOutcome {
  // The snapshot text differed from the last one sent (or the sync was forced) and the
  // snapshot went to the engine.
  bool reloaded = false;
  // The [tracks, routing] text changed: the engine's routing graph must be rebuilt.
  bool routing_changed = false;
};

// The engine sync's comparison: writes the snapshot's two texts, compares them byte for byte
// with the ones last sent and hands the snapshot to the engine only when the whole text changed
// (or the sync is forced).
class EngineProjectSync {
 public:
  EngineSyncOutcome submit(EngineProjectSnapshot snapshot, tovel_engine::EngineHandle& engine, bool force);

  const std::string& last_text() const noexcept { return last_text_; }
  const std::string& last_routing_text() const noexcept { return last_routing_text_; }

 private:
  std::string last_text_;
  std::string last_routing_text_;
  bool sent_once_ = false;
};

}  // namespace tovel_ui

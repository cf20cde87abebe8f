#include "layout/session_hooks.h"

#include <utility>

#include "engine/engine_handle.h"
#include "layout/engine_snapshot/engine_snapshot_json.h"

namespace tovel_ui {

EngineSyncOutcome EngineProjectSync::submit(EngineProjectSnapshot snapshot, tovel_engine::EngineHandle& engine,
                                            bool force) {
  std::string text = engine_snapshot_json(snapshot);
  std::string routing_text = engine_snapshot_tracks_routing_json(snapshot);
  EngineSyncOutcome outcome;
  outcome.routing_changed = !sent_once_ || routing_text != last_routing_text_;
  if (!force && sent_once_ && text == last_text_) return outcome;
  // A refused load is retried by the next sync.
  if (!engine.load_project(std::move(snapshot))) return outcome;
  outcome.reloaded = true;
  last_text_ = std::move(text);
  last_routing_text_ = std::move(routing_text);
  sent_once_ = true;
  return outcome;
}

}  // namespace tovel_ui

#pragma once
// The compact JSON text of an engine snapshot: keys in the record's table order, non-finite
// numbers as null, shortest float text at each number's own width.
#include <string>

#include "layout/engine_snapshot/engine_snapshot.h"

namespace tovel_ui {

// "off", "auto", "lower", "upper"; an unknown byte gives "off".
std::string_view engine_mpe_mode_text(MpeMode mode) noexcept;

// The whole snapshot.
std::string engine_snapshot_json(const EngineProjectSnapshot& snapshot);
void append_engine_snapshot_json(const EngineProjectSnapshot& snapshot, std::string& out);

// [tracks, routing]: the signature of the engine's routing graph.
std::string engine_snapshot_tracks_routing_json(const EngineProjectSnapshot& snapshot);
void append_engine_snapshot_tracks_routing_json(const EngineProjectSnapshot& snapshot, std::string& out);

}  // namespace tovel_ui

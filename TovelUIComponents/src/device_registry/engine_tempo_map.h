#pragma once
// The engine's tempo map built from the timeline's tempo points, for views and hosts that convert
// beats and seconds outside the engine.
#include <vector>

#include "components/timeline/state/timeline_records.h"
#include "tempo_map/tempo_map.h"

namespace tovel_ui {

// Points keep their beat and tempo; curve 1 ramps linearly, 2 follows the S-curve, any other
// value holds. The project tempo is clamped to 20..999 first.
tovel_engine::TempoMap tempo_map_from_timeline(const std::vector<TempoPoint>& points, double project_bpm);

}  // namespace tovel_ui

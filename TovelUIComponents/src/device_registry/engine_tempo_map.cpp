#include "device_registry/engine_tempo_map.h"

#include <utility>

namespace tovel_ui {

tovel_engine::TempoMap tempo_map_from_timeline(const std::vector<TempoPoint>& points, double project_bpm) {
  std::vector<tovel_engine::TempoMapPoint> engine_points;
  engine_points.reserve(points.size());
  for (const TempoPoint& p : points) {
    engine_points.push_back({p.beat, p.bpm, tovel_engine::tempo_curve_from_number(p.curve)});
  }
  return tovel_engine::TempoMap(std::move(engine_points), tovel_engine::clamp_tempo_bpm(project_bpm));
}

}  // namespace tovel_ui

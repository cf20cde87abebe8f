#include "components/timeline/state/tempo_map_cache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

namespace {

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_points(const std::vector<TempoPoint>& a, const std::vector<TempoPoint>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || std::memcmp(&a[i].beat, &b[i].beat, sizeof(double)) != 0 ||
        std::memcmp(&a[i].bpm, &b[i].bpm, sizeof(double)) != 0 || a[i].curve != b[i].curve) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::shared_ptr<const tovel_engine::TempoMap> TempoMapCache::get(const std::vector<TempoPoint>& points,
                                                                 std::uint64_t revision, float bpm) const {
  std::lock_guard lock(mutex_);
  if (map_ && revision == revision_ && same_bits(bpm, bpm_) && same_points(points, points_)) return map_;
  std::vector<tovel_engine::TempoMapPoint> map_points;
  map_points.reserve(points.size());
  for (const auto& p : points) {
    map_points.push_back({p.beat, p.bpm, tovel_engine::tempo_curve_from_number(p.curve)});
  }
  double default_bpm = std::isnan(bpm) ? static_cast<double>(bpm) : std::min(static_cast<double>(bpm), 999.0);
  map_ = std::make_shared<const tovel_engine::TempoMap>(std::move(map_points), default_bpm);
  points_ = points;
  revision_ = revision;
  bpm_ = bpm;
  return map_;
}

std::shared_ptr<const tovel_engine::TempoMap> TimelineState::tempo_map() const {
  return tempo_map_cache.get(tempo_points, tempo_revision, bpm);
}

}  // namespace tovel_ui

#pragma once
// The timeline's cached tempo map, rebuilt when the tempo points, their revision or the project
// tempo change. A copy of the timeline starts with an empty cache.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "components/timeline/state/timeline_records.h"
#include "tempo_map/tempo_map.h"

namespace tovel_ui {

class TempoMapCache {
 public:
  TempoMapCache() = default;
  TempoMapCache(const TempoMapCache&) noexcept {}
  TempoMapCache& operator=(const TempoMapCache&) noexcept { return *this; }
  // A cache never makes two timelines differ.
  bool operator==(const TempoMapCache&) const noexcept { return true; }

  // The map of the points and project tempo (capped at 999), built once per change.
  std::shared_ptr<const tovel_engine::TempoMap> get(const std::vector<TempoPoint>& points, std::uint64_t revision,
                                                    float bpm) const;

 private:
  mutable std::mutex mutex_;
  mutable std::shared_ptr<const tovel_engine::TempoMap> map_;
  mutable std::vector<TempoPoint> points_;
  mutable std::uint64_t revision_ = 0;
  mutable float bpm_ = 0.0f;
};

}  // namespace tovel_ui

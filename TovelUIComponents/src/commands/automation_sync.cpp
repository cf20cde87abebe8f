#include "commands/automation_sync.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/logger.h"
#include "common/switches.h"

namespace tovel_ui {

namespace {

float segment_shape(const AutomationPoint& p, float u) {
  switch (p.curve) {
    case 1: return 0.0f;
    case 2: return (3.0f - 2.0f * u) * u * u;
    default: break;
  }
  float t = std::isfinite(p.tension) ? std::clamp(p.tension, -1.0f, 1.0f) : 0.0f;
  if (std::fabs(t) < 0.0001f) return u;
  return std::pow(u, std::exp2(2.5f * t));
}

float evaluate(std::span<const AutomationPoint> points, float time, float default_value) {
  if (points.empty()) return default_value;
  if (std::isnan(time) || time <= points.front().beat) return points.front().value;
  if (time >= points.back().beat) return points.back().value;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const auto& a = points[i];
    const auto& b = points[i + 1];
    if (time >= a.beat && time <= b.beat) {
      float span = std::max(b.beat - a.beat, 0.000001f);
      float u = std::clamp((time - a.beat) / span, 0.0f, 1.0f);
      return a.value + (b.value - a.value) * segment_shape(a, u);
    }
  }
  // Unsorted or non-finite beats: the last point at or before the time.
  float v = points.front().value;
  for (const auto& p : points) {
    if (p.beat <= time) v = p.value;
  }
  return v;
}

}  // namespace

float automation_curve_value_at(std::span<const AutomationPoint> points, float time, float default_value) noexcept {
  float v = evaluate(points, time, default_value);
  if (std::isfinite(v)) return v;
  return std::isfinite(default_value) ? default_value : 0.0f;
}

void apply_volume_automation_at_beat(TimelineState& timeline, float beat, std::string_view reason) {
  static const bool debug = hb::env_flag_once("HARBEL_AUTOMATION_SYNC_DEBUG");
  for (auto& track : timeline.tracks) {
    if (!track.automation_read) continue;
    const AutomationLane* lane = nullptr;
    for (const auto& l : track.automation_lanes) {
      if (l.enabled && !l.points.empty() && is_track_volume(l.target)) {
        lane = &l;
        break;
      }
    }
    float target = lane ? automation_curve_value_at(lane->points, beat, track.volume) : track.volume;
    if (!(std::fabs(target - track.automated_volume) <= 0.00001f)) {
      track.automated_volume = target;
      if (debug && lane) {
        hb::log_line("automation-sync", fmt::format("target=TrackVolume({}) beat={} value={} reason={}", track.id,
                                                    beat, target, reason));
      }
    }
  }
}

std::string format_fader_db(float position) {
  float p = std::isnan(position) ? 0.0f : std::clamp(position, 0.0f, 1.0f);
  float db = p * 66.0f - 60.0f;
  if (p <= 0.001f || db <= -59.95f) return "-\u221e";
  if (db >= 0.0f) return fmt::format("+{:.1f}", db);
  return fmt::format("{:.1f}", db);
}

}  // namespace tovel_ui

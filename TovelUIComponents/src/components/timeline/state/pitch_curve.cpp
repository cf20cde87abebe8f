#include "components/timeline/state/pitch_curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/numbers.h"
#include "components/timeline/state/timeline_ids.h"

namespace tovel_ui {
namespace {

constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kMaxCents = 2400.0f;
constexpr float kMaxTangent = 4800.0f;
constexpr float kSnapDistance = 0.010416667f;  // 1/96 beat

bool point_is_finite(const PitchCurvePoint& p) { return std::isfinite(p.time) && std::isfinite(p.value); }

float clamp_cents(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -kMaxCents, kMaxCents); }

float evaluate_finite(std::span<const PitchCurvePoint> pts, float t) {
  const std::size_t n = pts.size();
  if (n == 0) return 0.0f;
  if (n == 1) return pts[0].value;
  if (std::isnan(t) || t <= pts.front().time) return pts.front().value;
  if (t >= pts.back().time) return pts.back().value;
  const auto after = std::partition_point(pts.begin(), pts.end(), [t](const PitchCurvePoint& p) {
    return hb::total_order_compare(p.time, t) <= 0;
  });
  const std::size_t ia = static_cast<std::size_t>(after - pts.begin()) - 1;  // t > first, so after > begin
  const PitchCurvePoint& a = pts[ia];
  if (a.time == t) return a.value;
  const PitchCurvePoint& b = pts[ia + 1];
  const float dt = b.time - a.time;
  if (!(dt > kEpsilon)) return b.value;
  const float u = std::clamp((t - a.time) / dt, 0.0f, 1.0f);
  float result = a.value;
  if (a.interpolation == 0) {
    result = a.value + u * (b.value - a.value);
  } else if (a.interpolation == 1) {
    const float m0 = pitch_curve_tangent_at(pts, ia);
    const float m1 = pitch_curve_tangent_at(pts, ia + 1);
    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h00 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h10 = u3 - 2.0f * u2 + u;
    const float h01 = 3.0f * u2 - 2.0f * u3;
    const float h11 = u3 - u2;
    result = h00 * a.value + h10 * dt * m0 + h01 * b.value + h11 * dt * m1;
  }
  // Huge finite values can still overflow in the arithmetic above.
  return std::isfinite(result) ? result : a.value;
}

}  // namespace

float pitch_curve_tangent_at(std::span<const PitchCurvePoint> pts, std::size_t i) {
  const std::size_t n = pts.size();
  if (i >= n) return 0.0f;
  bool has_left = false;
  bool has_right = false;
  float sl = 0.0f;
  float sr = 0.0f;
  if (i > 0 && pts[i - 1].interpolation == 1) {
    const float dt = pts[i].time - pts[i - 1].time;
    if (dt > kEpsilon) {
      has_left = true;
      sl = (pts[i].value - pts[i - 1].value) / dt;
    }
  }
  if (i + 1 < n && pts[i].interpolation == 1) {
    const float dt = pts[i + 1].time - pts[i].time;
    if (dt > kEpsilon) {
      has_right = true;
      sr = (pts[i + 1].value - pts[i].value) / dt;
    }
  }
  float m = 0.0f;
  if (has_left && has_right) {
    if (sl * sr <= 0.0f) return 0.0f;
    const float bound = 3.0f * std::min(std::fabs(sl), std::fabs(sr));
    m = std::clamp((sl + sr) / 2.0f, -bound, bound);
  } else if (has_left) {
    m = sl;
  } else if (has_right) {
    m = sr;
  } else {
    return 0.0f;
  }
  if (std::isnan(m)) return 0.0f;
  return std::clamp(m, -kMaxTangent, kMaxTangent);
}

float pitch_curve_value_at(std::span<const PitchCurvePoint> points, float time) {
  if (std::all_of(points.begin(), points.end(), point_is_finite)) return evaluate_finite(points, time);
  std::vector<PitchCurvePoint> finite;
  finite.reserve(points.size());
  for (const PitchCurvePoint& p : points) {
    if (point_is_finite(p)) finite.push_back(p);
  }
  return evaluate_finite(finite, time);
}

void set_pitch_curve_point(std::vector<PitchCurvePoint>& curve, float time, float cents) {
  if (!std::isfinite(time) || std::isnan(cents)) return;
  const float t = std::max(time, 0.0f);
  const float v = clamp_cents(cents);
  const auto below = std::partition_point(curve.begin(), curve.end(), [t](const PitchCurvePoint& p) {
    return hb::total_order_less(p.time, t);
  });
  const std::size_t i = static_cast<std::size_t>(below - curve.begin());
  PitchCurvePoint* best = nullptr;
  float best_distance = 0.0f;
  for (std::size_t k : {i - 1, i}) {  // i - 1 wraps to SIZE_MAX when i == 0
    if (k >= curve.size()) continue;
    const float d = std::fabs(curve[k].time - t);
    if (!(d <= kSnapDistance)) continue;
    if (best == nullptr || d < best_distance) {
      best = &curve[k];
      best_distance = d;
    }
  }
  if (best != nullptr) {
    best->time = t;
    best->value = v;
    best->interpolation = 1;
    return;
  }
  curve.insert(curve.begin() + static_cast<std::ptrdiff_t>(i), PitchCurvePoint{next_pitch_point_id(), t, v, 1});
}

void replace_pitch_curve_range(std::vector<PitchCurvePoint>& curve, float from, float to,
                               std::vector<PitchCurvePoint> new_points) {
  const float lo = std::fmin(from, to);
  const float hi = std::fmax(from, to);
  std::erase_if(curve, [lo, hi](const PitchCurvePoint& p) { return !(p.time < lo || p.time > hi); });
  curve.insert(curve.end(), std::make_move_iterator(new_points.begin()), std::make_move_iterator(new_points.end()));
  if (curve.size() >= 2) hb::stable_sort_total_order(curve, [](const PitchCurvePoint& p) { return p.time; });
}

void smooth_pitch_curve_range(std::vector<PitchCurvePoint>& points, float from, float to) {
  const float lo = std::fmin(from, to);
  const float hi = std::fmax(from, to);
  std::vector<std::size_t> inside;
  for (std::size_t k = 0; k < points.size(); ++k) {
    if (lo <= points[k].time && points[k].time <= hi) inside.push_back(k);
  }
  if (inside.size() <= 2) return;
  std::vector<float> smoothed;
  smoothed.reserve(inside.size());
  const std::size_t last = points.size() - 1;
  for (const std::size_t k : inside) {
    const float prev = points[k == 0 ? k : k - 1].value;
    const float next = points[k == last ? k : k + 1].value;
    smoothed.push_back((2.0f * points[k].value + prev + next) / 4.0f);
  }
  for (std::size_t j = 0; j < inside.size(); ++j) {
    points[inside[j]].value = smoothed[j];
    points[inside[j]].interpolation = 1;
  }
}

std::vector<PitchCurvePoint> vibrato_pitch_points(float from, float to, float center) {
  const float len = std::fmax(to - from, 0.0f);
  const std::size_t count = std::clamp<std::size_t>(hb::saturating_round<std::size_t>(len * 16.0f), 2,
                                                    kMaxVibratoPoints - 1);
  std::vector<PitchCurvePoint> out;
  out.reserve(count + 1);
  constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
  for (std::size_t i = 0; i <= count; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(count);
    const float time = std::fmax(from + f * len, 0.0f);
    const float value = clamp_cents(center + 26.0f * std::sin(kTau * 4.0f * f * len));
    out.push_back(PitchCurvePoint{next_pitch_point_id(), time, value, 1});
  }
  return out;
}

}  // namespace tovel_ui

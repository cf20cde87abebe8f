#include "tempo_map/tempo_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "common/result.h"

namespace tovel_engine {
namespace {

constexpr double kSameBeatTolerance = 1e-9;
constexpr double kMinRampSlope = 1e-9;
constexpr int kSmoothPieces = 16;
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kMinNormal = std::numeric_limits<double>::min();

// A slope (BPM per beat) that takes the ramp formulas; NaN counts as a ramp.
bool is_ramp_slope(double a) noexcept { return a != 0.0 && !(std::abs(a) < kMinRampSlope); }

// ln(max(v + 1, smallest normal)), evaluated with log1p so small v keep their precision.
double ln_one_plus_floored(double v) noexcept {
  if (std::isnan(v)) return v;
  if (!(v + 1.0 > kMinNormal)) return std::log(kMinNormal);
  return std::log1p(v);
}

double tempo_floor(double bpm) noexcept { return std::max(bpm, kMinTempoBpm); }

// Seconds spent on `length` beats whose tempo moves linearly from `start_bpm` to `end_bpm`.
double piece_duration(double length, double start_bpm, double end_bpm) noexcept {
  if (!(std::isfinite(length) && length > 0.0)) return kInf;
  const double a = (end_bpm - start_bpm) / length;
  const double s = tempo_floor(start_bpm);
  if (!is_ramp_slope(a)) return length * 60.0 / s;
  return (60.0 / a) * ln_one_plus_floored(length * a / s);
}

// The segment's slope when it is a ramp, else 0.
double ramp_slope(const TempoSegment& seg) noexcept {
  const double l = seg.end_beat - seg.start_beat;
  if (!(std::isfinite(l) && l > 0.0)) return 0.0;
  const double a = (seg.end_bpm - seg.start_bpm) / l;
  return is_ramp_slope(a) ? a : 0.0;
}

double finite_or_fallback(double bpm) noexcept { return std::isfinite(bpm) ? bpm : kFallbackTempoBpm; }

}  // namespace

TempoCurve tempo_curve_from_number(std::int64_t curve) noexcept {
  switch (curve) {
    case 1:
      return TempoCurve::Linear;
    case 2:
      return TempoCurve::Smooth;
    default:
      return TempoCurve::Hold;
  }
}

double clamp_tempo_bpm(double bpm) noexcept {
  if (bpm < kMinTempoBpm) return kMinTempoBpm;
  if (bpm > kMaxTempoBpm) return kMaxTempoBpm;
  return bpm;
}

bool same_segments(std::span<const TempoSegment> a, std::span<const TempoSegment> b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const TempoSegment& x = a[i];
    const TempoSegment& y = b[i];
    if (!(x.start_beat == y.start_beat && x.end_beat == y.end_beat && x.start_seconds == y.start_seconds &&
          x.start_bpm == y.start_bpm && x.end_bpm == y.end_bpm)) {
      return false;
    }
  }
  return true;
}

TempoMap::TempoMap() : TempoMap({}, kFallbackTempoBpm) {}

TempoMap::TempoMap(std::vector<TempoMapPoint> points, double default_bpm) {
  std::erase_if(points, [](const TempoMapPoint& p) { return !std::isfinite(p.beat); });
  if (points.size() >= 2) {
    std::stable_sort(points.begin(), points.end(),
                     [](const TempoMapPoint& a, const TempoMapPoint& b) { return a.beat < b.beat; });
  }
  points_.reserve(points.size());
  for (const TempoMapPoint& p : points) {
    if (!points_.empty() && std::abs(p.beat - points_.back().beat) < kSameBeatTolerance) continue;
    points_.push_back(p);
  }
  for (TempoMapPoint& p : points_) p.bpm = clamp_tempo_bpm(finite_or_fallback(p.bpm));
  default_bpm_ = clamp_tempo_bpm(finite_or_fallback(default_bpm));
  rebuild_segments();
}

void TempoMap::rebuild_segments() {
  std::vector<TempoMapPoint> work;
  work.reserve(points_.size() + 1);
  if (points_.empty() || points_.front().beat > 0.0) {
    work.push_back(TempoMapPoint{0.0, default_bpm_, TempoCurve::Hold});
  }
  work.insert(work.end(), points_.begin(), points_.end());

  segments_.clear();
  double t = 0.0;
  for (std::size_t i = 0; i < work.size(); ++i) {
    const TempoMapPoint& p = work[i];
    if (i + 1 == work.size()) {
      segments_.push_back(TempoSegment{p.beat, kInf, t, p.bpm, p.bpm});
      break;
    }
    const TempoMapPoint& n = work[i + 1];
    if (n.beat - p.beat <= 0.0) continue;
    const double length = n.beat - p.beat;
    const double delta = n.bpm - p.bpm;
    const int pieces = p.curve == TempoCurve::Smooth ? kSmoothPieces : 1;
    for (int k = 0; k < pieces; ++k) {
      const double u0 = static_cast<double>(k) / pieces;
      const double u1 = static_cast<double>(k + 1) / pieces;
      double f0 = 0.0;
      double f1 = 0.0;
      switch (p.curve) {
        case TempoCurve::Smooth:
          f0 = (3.0 - 2.0 * u0) * u0 * u0;
          f1 = (3.0 - 2.0 * u1) * u1 * u1;
          break;
        case TempoCurve::Linear:
          f0 = std::min(u0, 1.0);
          f1 = std::min(u1, 1.0);
          break;
        case TempoCurve::Hold:
          break;
      }
      const double start_bpm = clamp_tempo_bpm(p.bpm + f0 * delta);
      const double end_bpm = clamp_tempo_bpm(p.bpm + f1 * delta);
      const double start_beat = p.beat + u0 * length;
      const double end_beat = p.beat + u1 * length;
      segments_.push_back(TempoSegment{start_beat, end_beat, t, start_bpm, end_bpm});
      t += piece_duration(end_beat - start_beat, start_bpm, end_bpm);
    }
  }
  ++revision_;
}

std::size_t TempoMap::segment_index_for_beat(double beat) const noexcept {
  const auto it = std::upper_bound(segments_.begin(), segments_.end(), beat,
                                   [](double b, const TempoSegment& s) { return b < s.start_beat; });
  return it == segments_.begin() ? 0 : static_cast<std::size_t>(it - segments_.begin()) - 1;
}

double TempoMap::beats_to_seconds(double beat) const noexcept {
  const double b = beat > 0.0 ? beat : 0.0;
  if (segments_.empty()) return b * 60.0 / tempo_floor(default_bpm_);
  const TempoSegment& seg = segments_[segment_index_for_beat(b)];
  const double x = std::max(b - seg.start_beat, 0.0);
  const double s = tempo_floor(seg.start_bpm);
  const double a = ramp_slope(seg);
  if (a != 0.0) return seg.start_seconds + (60.0 / a) * ln_one_plus_floored(x * a / s);
  return seg.start_seconds + x * 60.0 / s;
}

double TempoMap::seconds_to_beats(double seconds) const noexcept {
  const double t = seconds < 0.0 ? 0.0 : seconds;
  if (segments_.empty() || !(t > segments_.front().start_seconds)) return 0.0;
  const auto it = std::upper_bound(segments_.begin(), segments_.end(), t,
                                   [](double v, const TempoSegment& s) { return v < s.start_seconds; });
  const TempoSegment& seg = *(it - 1);
  const double x = std::max(t - seg.start_seconds, 0.0);
  const double s = tempo_floor(seg.start_bpm);
  const double a = ramp_slope(seg);
  if (a != 0.0) return seg.start_beat + s * std::expm1(x * a / 60.0) / a;
  return seg.start_beat + x * s / 60.0;
}

double TempoMap::bpm_at_beat(double beat) const noexcept {
  if (segments_.empty()) return default_bpm_;
  const double b = beat > 0.0 ? beat : 0.0;
  const TempoSegment& seg = segments_[segment_index_for_beat(b)];
  const double a = ramp_slope(seg);
  if (a == 0.0) return seg.start_bpm;
  HB_CHECK(seg.start_beat <= seg.end_beat, "tempo segment starts after its end");
  const double clamped = std::clamp(b, seg.start_beat, seg.end_beat);
  return clamp_tempo_bpm(seg.start_bpm + (clamped - seg.start_beat) * a);
}

TempoSegmentsAndRevision tempo_map_from_points(double default_bpm, std::span<const TempoPointInput> points) {
  std::vector<TempoMapPoint> converted;
  converted.reserve(points.size());
  for (const TempoPointInput& p : points) {
    converted.push_back(TempoMapPoint{p.beat, p.bpm, tempo_curve_from_number(p.curve)});
  }
  TempoMap map(std::move(converted), default_bpm);
  return TempoSegmentsAndRevision{map.segments(), map.revision()};
}

std::vector<std::uint16_t> default_beat_grouping(std::uint16_t numerator, std::uint16_t denominator) {
  static constexpr int kDenominators[] = {1, 2, 4, 8, 16, 32};
  int snapped = kDenominators[0];
  for (int c : kDenominators) {
    if (std::abs(static_cast<int>(denominator) - c) < std::abs(static_cast<int>(denominator) - snapped)) snapped = c;
  }
  const std::uint16_t n = numerator;
  if (snapped == 8) {
    switch (n) {
      case 5:
        return {2, 3};
      case 6:
        return {3, 3};
      case 7:
        return {2, 2, 3};
      case 9:
        return {3, 3, 3};
      case 12:
        return {3, 3, 3, 3};
      default:
        if (n % 2 == 1 && n > 3) {
          std::vector<std::uint16_t> groups(static_cast<std::size_t>((n - 3) / 2), 2);
          groups.push_back(3);
          return groups;
        }
        break;
    }
  }
  return {n == 0 ? std::uint16_t{1} : n};
}

}  // namespace tovel_engine

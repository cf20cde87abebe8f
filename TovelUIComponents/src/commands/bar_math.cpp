#include "commands/bar_math.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/numbers.h"

namespace tovel_ui {

double beat_unit_of_denominator(std::uint32_t denominator) noexcept {
  static constexpr std::uint32_t kAllowed[] = {1, 2, 4, 8, 16, 32};
  std::uint32_t d = std::clamp<std::uint32_t>(denominator, 1, 32);
  std::uint32_t best = 1;
  std::uint32_t best_dist = UINT32_MAX;
  for (std::uint32_t a : kAllowed) {
    std::uint32_t dist = a > d ? a - d : d - a;
    if (dist < best_dist) {
      best = a;
      best_dist = dist;
    }
  }
  return 4.0 / static_cast<double>(best);
}

namespace {

double bar_length_of(const TimeSignaturePoint& p) {
  double num = std::clamp<double>(p.numerator, 1, 64);
  return num * beat_unit_of_denominator(p.denominator);
}

struct MeterSegment {
  double start = 0.0;
  double bar_length = 4.0;
  std::int64_t first_bar = 0;
};

// Segments from beat 0: the signature in force at 0, then one per later point (sorted).
std::vector<MeterSegment> meter_segments(std::span<const TimeSignaturePoint> points) {
  std::vector<const TimeSignaturePoint*> sorted;
  for (const auto& p : points) {
    if (std::isfinite(p.beat)) sorted.push_back(&p);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const auto* a, const auto* b) { return a->beat < b->beat; });
  std::vector<MeterSegment> segs;
  const TimeSignaturePoint* at_zero = sorted.empty() ? nullptr : sorted.front();
  for (const auto* p : sorted) {
    if (p->beat <= 0.000001) at_zero = p;
  }
  segs.push_back({0.0, at_zero ? bar_length_of(*at_zero) : 4.0, 0});
  for (const auto* p : sorted) {
    if (p->beat <= 0.000001) continue;
    MeterSegment& last = segs.back();
    double span = p->beat - last.start;
    if (span <= 0.000001) {
      last.bar_length = bar_length_of(*p);
      continue;
    }
    auto bars = static_cast<std::int64_t>(std::ceil(span / last.bar_length - 1e-9));
    segs.push_back({p->beat, bar_length_of(*p), last.first_bar + std::max<std::int64_t>(bars, 1)});
  }
  return segs;
}

}  // namespace

MeterLengths meter_lengths_at_beat(std::span<const TimeSignaturePoint> points, double beat) {
  if (points.empty()) return {};
  const TimeSignaturePoint* found = &points.front();
  for (const auto& p : points) {
    if (p.beat <= beat + 0.000001) found = &p;
  }
  double unit = beat_unit_of_denominator(found->denominator);
  return {std::clamp<double>(found->numerator, 1, 64) * unit, unit};
}

BarPosition beat_to_bar_position(std::span<const TimeSignaturePoint> points, double beat) {
  auto segs = meter_segments(points);
  if (!std::isfinite(beat)) beat = 0.0;
  std::size_t i = 0;
  while (i + 1 < segs.size() && beat >= segs[i + 1].start - 1e-9) ++i;
  const auto& s = segs[i];
  double k = std::floor((beat - s.start) / s.bar_length + 1e-9);
  k = std::clamp(k, -1e15, 1e15);
  BarPosition pos;
  pos.bar = s.first_bar + static_cast<std::int64_t>(k);
  pos.bar_start = s.start + k * s.bar_length;
  pos.beat_in_bar = std::max(beat - pos.bar_start, 0.0);
  pos.bar_length = s.bar_length;
  return pos;
}

double bar_start_beat(std::span<const TimeSignaturePoint> points, std::int64_t bar_index) {
  auto segs = meter_segments(points);
  std::size_t i = 0;
  while (i + 1 < segs.size() && bar_index >= segs[i + 1].first_bar) ++i;
  const auto& s = segs[i];
  return s.start + static_cast<double>(bar_index - s.first_bar) * s.bar_length;
}

}  // namespace tovel_ui

#pragma once
// Beats <-> seconds on a list of tempo points compiled into closed-form segments, and the
// default beat grouping of a metre.
#include <cstdint>
#include <span>
#include <vector>

namespace tovel_engine {

inline constexpr double kMinTempoBpm = 20.0;
inline constexpr double kMaxTempoBpm = 999.0;
// Tempo used in place of a non-finite one before clamping.
inline constexpr double kFallbackTempoBpm = 120.0;

enum class TempoCurve : std::uint8_t { Hold = 0, Linear = 1, Smooth = 2 };

// 1 -> Linear, 2 -> Smooth, anything else -> Hold.
TempoCurve tempo_curve_from_number(std::int64_t curve) noexcept;

struct TempoMapPoint {
  double beat = 0.0;
  double bpm = kFallbackTempoBpm;
  TempoCurve curve = TempoCurve::Hold;
};

// A point as handed over by callers: beat, BPM and curve number.
struct TempoPointInput {
  double beat = 0.0;
  double bpm = kFallbackTempoBpm;
  std::uint8_t curve = 0;
};

// A piece of the timeline on which the tempo is linear in beats.
struct TempoSegment {
  double start_beat = 0.0;
  double end_beat = 0.0;  // +inf for the last segment
  double start_seconds = 0.0;
  double start_bpm = kFallbackTempoBpm;
  double end_bpm = kFallbackTempoBpm;
};

// Segment-by-segment equality as floating-point numbers (a NaN always differs).
bool same_segments(std::span<const TempoSegment> a, std::span<const TempoSegment> b) noexcept;

// Clamps into 20..999; NaN passes through unchanged.
double clamp_tempo_bpm(double bpm) noexcept;

class TempoMap {
 public:
  // The constant map at 120 BPM.
  TempoMap();
  // Sorts (stable) by beat, drops points within 1e-9 beat of the last kept one, clamps every
  // tempo into 20..999 and builds the segments. Points with a non-finite beat are dropped and a
  // non-finite tempo (a point's or the default) is taken as 120 first.
  TempoMap(std::vector<TempoMapPoint> points, double default_bpm);

  double beats_to_seconds(double beat) const noexcept;
  double seconds_to_beats(double seconds) const noexcept;
  double bpm_at_beat(double beat) const noexcept;

  const std::vector<TempoMapPoint>& points() const noexcept { return points_; }
  const std::vector<TempoSegment>& segments() const noexcept { return segments_; }
  double default_bpm() const noexcept { return default_bpm_; }
  std::uint64_t revision() const noexcept { return revision_; }

 private:
  void rebuild_segments();
  std::size_t segment_index_for_beat(double beat) const noexcept;

  std::vector<TempoMapPoint> points_;
  std::vector<TempoSegment> segments_;
  double default_bpm_ = kFallbackTempoBpm;
  std::uint64_t revision_ = 0;
};

struct TempoSegmentsAndRevision {
  std::vector<TempoSegment> segments;
  std::uint64_t revision = 0;
};

// Builds the map of the given points (curve numbers as tempo_curve_from_number) and returns its
// segments and revision.
TempoSegmentsAndRevision tempo_map_from_points(double default_bpm, std::span<const TempoPointInput> points);

// Group lengths in beats for a metre: compound groupings for eighth-note metres, else one group.
std::vector<std::uint16_t> default_beat_grouping(std::uint16_t numerator, std::uint16_t denominator);

}  // namespace tovel_engine

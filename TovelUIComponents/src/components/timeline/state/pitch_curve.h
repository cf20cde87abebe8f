#pragma once
// Pitch curves of notes: evaluation and the four edits of the pitch editors.
// A curve is sorted by time (stable, total order); values are cents, times beats from the note start.
// New points take their ids from next_pitch_point_id().
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "components/timeline/state/clip_records.h"

namespace tovel_ui {

// Value in cents at `time`. Points whose time or value is not finite are ignored, a NaN time
// reads as the curve's start, and the result is always finite.
float pitch_curve_value_at(std::span<const PitchCurvePoint> points, float time);

// Slope (cents per beat) that smooth segments use at point `index`; 0 outside the list.
float pitch_curve_tangent_at(std::span<const PitchCurvePoint> points, std::size_t index);

// Moves the point within 1/96 beat of max(time, 0) (the nearer one; the earlier at a tie) or
// inserts a new one, with `cents` clamped to -2400..2400 and smooth interpolation.
// A non-finite time or a NaN value changes nothing.
void set_pitch_curve_point(std::vector<PitchCurvePoint>& curve, float time, float cents);

// Drops the points in [min(from, to), max(from, to)] and takes over `new_points`, re-sorted.
void replace_pitch_curve_range(std::vector<PitchCurvePoint>& curve, float from, float to,
                               std::vector<PitchCurvePoint> new_points);

// Averages each point in the range with its neighbours (2:1:1); needs more than two points in it.
void smooth_pitch_curve_range(std::vector<PitchCurvePoint>& points, float from, float to);

// A 4-per-beat, +-26 cent vibrato around `center` from `from` to `to`, 16 points per beat.
std::vector<PitchCurvePoint> vibrato_pitch_points(float from, float to, float center);

// Most points a vibrato makes, whatever the range.
inline constexpr std::size_t kMaxVibratoPoints = std::size_t{1} << 20;

}  // namespace tovel_ui

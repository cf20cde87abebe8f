#pragma once
// View lookups that placing imported material needs: the track row under a y position, the
// zoom-dependent grid subdivision, the grid record in every timebase, clip numbering and
// marker order.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

// Grid lines closer than this many pixels are merged into a coarser subdivision.
inline constexpr double kMinGridLineSpacing = 16.0;

// Horizontal scroll in pixels (the state keeps it in beats).
float timeline_scroll_x_pixels(const TimelineState& timeline) noexcept;
// Pixels per second at the session tempo: pixels per beat * max(bpm, 1) / 60.
float timeline_pixels_per_second(const TimelineState& timeline) noexcept;

// Index in `timeline.tracks` of the track whose shown row (with its lane gap) holds y, y counted
// from the top of the track area with the vertical scroll added.
std::optional<std::size_t> timeline_row_at_y(const TimelineState& timeline, float y);

// Smallest of 1/32, 1/16, ... 1, 2, 4, ... beats whose lines stay at least kMinGridLineSpacing
// apart at the zoom; 1/32 for a zoom that is not a positive finite number.
double grid_subdivision_for_zoom(const TimelineState& timeline, double pixels_per_beat);

// The grid as placement reads it. Musical timebase: the state's snap, kind and modifier and the
// zoom subdivision; seconds and timecode timebases: kind 0, no modifier and the time grid's step
// in beats (at least 0.000001).
struct TimelineGridRecord {
  double bar_length = 4.0;  // at the grid's reference beat
  double step = 1.0;        // beats
  std::uint8_t kind = 0;
  std::uint8_t modifier = 0;
  bool snap = true;
};
TimelineGridRecord timeline_grid_record(const TimelineState& timeline);

// Step of the seconds (or, with a frame rate, timecode) grid at the zoom, in seconds.
double time_grid_step_seconds(double pixels_per_second, std::optional<double> frames_per_second);

// One more than the largest n among clip ids "clip-<decimal digits of n>"; 1 when there is none.
std::uint64_t next_clip_id_number(const std::vector<TrackState>& tracks);

// By position (total order), then id (byte order).
void sort_markers_by_position(std::vector<Marker>& markers);

}  // namespace tovel_ui

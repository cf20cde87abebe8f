#pragma once
// Geometry questions of the timeline view (beat under x, track under y, visible rows, bars of a
// range, BPM at a height of the tempo lane) and the edits made by dragging (tempo points, clips,
// track heights).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/timeline/state/timeline_state.h"
#include "components/timeline/view/timeline_rows.h"
#include "components/track_headers/timeline_grid.h"

namespace tovel_ui {

// Top of the first global lane, in pixels from the top of the timeline.
inline constexpr float kGlobalLanesTop = 106.0f;

// The beat rounded to the grid step (halves away from zero); unchanged when snapping is off or
// the step is not positive.
double snap_beat(double beat, const GridStep& snap, double bar_length);

// The beat under x (pixels from the left of the track area), minus the grab offset, snapped,
// never below 0. The horizontal scroll is held in beats.
double beat_at_x_snapped(const TimelineState& timeline, float x, double grab_offset);

// The track whose row holds y (pixels from the top of the track area, before scrolling).
std::optional<std::string> track_id_at_y(const TimelineState& timeline, float y);

struct VisibleTrackRange {
  std::size_t first = 0;
  std::size_t end = 0;
  float space_above = 0.0f;
  float space_below = 0.0f;
  bool operator==(const VisibleTrackRange&) const = default;
};
// Rows touching [top, top + height) with two rows of overdraw on each side.
VisibleTrackRange visible_track_range(const TrackRows& rows, float top, float viewport_height);

struct BarSpan {
  std::int64_t bar = 0;
  double start = 0.0;
  double end = 0.0;
  bool operator==(const BarSpan&) const = default;
};
inline constexpr std::size_t kMaxListedBars = 4096;
std::vector<BarSpan> bars_in_range(std::span<const TimeSignaturePoint> points, double from, double to);

// Height in pixels of the tempo lane's value area, and the top of the tempo lane.
float tempo_lane_value_height(const TimelineState& timeline);
float tempo_lane_top(const TimelineState& timeline);
// The BPM (20..999) that y (pixels from the top of the timeline) stands for in the tempo lane.
double tempo_lane_bpm_at_y(const TimelineState& timeline, float y);

// Moves the point to max(beat, 0) with the BPM clamped to 20..999, re-sorts the points and bumps
// the tempo revision. Refused (false) when another point lies within 0.000001 beat, when no
// point has the id, or when the beat or BPM is not a number (an infinite beat included).
bool move_tempo_point(TimelineState& timeline, std::string_view point_id, double beat, double bpm);

// Drops the clip on the target track (back on its own track when the target cannot hold clips)
// at the new start, snapped on request; focuses the receiving track and selects the clip.
void move_clip_to_track(TimelineState& timeline, std::string_view clip_id, std::string_view target_track_id,
                        double start_beat, bool snap);

// A drag of a track header's bottom edge.
struct TrackResizeDrag {
  std::string track_id;
  std::vector<std::pair<std::string, float>> start_heights;  // every track that moves with it
  float start_y = 0.0f;
};
// Each track of the drag gets its start height plus the distance dragged. True when any changed.
bool update_track_resize_drag(TimelineState& timeline, const std::optional<TrackResizeDrag>& drag, float y);

}  // namespace tovel_ui

#pragma once
// The timeline's track rows, global lanes and grid settings as the model operations read them.
// A plain layout: one row per shown track, its height from the stored track heights, the
// automation lanes of an expanded track counted in the gap below its row.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

struct TrackRowLayout {
  std::string track_id;
  float top = 0.0f;  // pixels from the top of the track area
  float height = 0.0f;
  float gap = 0.0f;  // below the row
  float bottom() const noexcept { return top + height + gap; }
  bool operator==(const TrackRowLayout&) const = default;
};

struct TrackRows {
  std::vector<TrackRowLayout> rows;
  float total_height = 0.0f;
};

// Space above the first automation lane and the height of each lane below an expanded track.
inline constexpr float kAutomationLanesOffset = 32.0f;
inline constexpr float kAutomationLaneHeight = 58.0f;

// The row height of a track: its stored height, else the default.
float track_row_height(const TimelineState& timeline, std::string_view track_id);

// Rows in display order; children of collapsed groups are left out.
TrackRows compute_visible_track_rows(const TimelineState& timeline);

enum class GlobalLane : std::uint8_t { Regions, Markers, Tempo, TimeSignature, SongText };

// The shown global lanes: regions, markers, tempo, time signature, song text.
std::vector<GlobalLane> global_lane_order(const TimelineState& timeline);

// Stores a track's row height clamped to 44..320; false when no track has the id or the height
// moves by less than 0.01 pixel. A height equal to the default is dropped from the map.
bool set_track_height(TimelineState& timeline, std::string_view track_id, float height);

}  // namespace tovel_ui

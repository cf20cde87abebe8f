#include "components/timeline/view/timeline_rows.h"

#include <algorithm>
#include <cmath>


namespace tovel_ui {

float track_row_height(const TimelineState& timeline, std::string_view track_id) {
  const auto it = timeline.track_heights.find(std::string(track_id));
  return it != timeline.track_heights.end() ? it->second : kDefaultTrackHeight;
}

TrackRows compute_visible_track_rows(const TimelineState& timeline) {
  TrackRows out;
  float y = 0.0f;
  for (const TrackState& track : timeline.tracks) {
    if (track.parent_id) {
      const TrackState* parent = timeline.find_track(*track.parent_id);
      if (parent != nullptr && parent->kind == TrackKind::Group && parent->collapsed) continue;
    }
    TrackRowLayout row;
    row.track_id = track.id;
    row.top = y;
    row.height = track_row_height(timeline, track.id);
    if (track.automation_expanded) {
      const auto lanes = std::count_if(track.automation_lanes.begin(), track.automation_lanes.end(),
                                       [](const AutomationLane& l) { return l.visible; });
      if (lanes > 0) row.gap = kAutomationLanesOffset + kAutomationLaneHeight * static_cast<float>(lanes);
    }
    y = row.bottom();
    out.rows.push_back(std::move(row));
  }
  out.total_height = y;
  return out;
}

std::vector<GlobalLane> global_lane_order(const TimelineState& timeline) {
  std::vector<GlobalLane> lanes;
  if (timeline.show_regions_ruler) lanes.push_back(GlobalLane::Regions);
  if (timeline.show_markers_ruler) lanes.push_back(GlobalLane::Markers);
  if (timeline.show_tempo_ruler) lanes.push_back(GlobalLane::Tempo);
  if (timeline.show_time_signature_ruler) lanes.push_back(GlobalLane::TimeSignature);
  if (timeline.show_song_text_ruler) lanes.push_back(GlobalLane::SongText);
  return lanes;
}

bool set_track_height(TimelineState& timeline, std::string_view track_id, float height) {
  if (timeline.find_track(track_id) == nullptr || std::isnan(height)) return false;
  const float h = std::clamp(height, 44.0f, 320.0f);
  if (std::fabs(h - track_row_height(timeline, track_id)) < 0.01f) return false;
  if (std::fabs(h - kDefaultTrackHeight) < 0.01f) {
    timeline.track_heights.erase(std::string(track_id));
  } else {
    timeline.track_heights[std::string(track_id)] = h;
  }
  after_model_operation(timeline);
  return true;
}

}  // namespace tovel_ui

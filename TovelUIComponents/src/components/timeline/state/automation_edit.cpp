#include "components/timeline/state/automation_edit.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "commands/automation_sync.h"
#include "common/logger.h"
#include "common/numbers.h"
#include "common/switches.h"
#include "components/timeline/state/timeline_ids.h"
#include "components/timeline/view/timeline_rows.h"

namespace tovel_ui {
namespace {

constexpr float kPointValueReach = 0.1904762f;    // 4/21
constexpr float kSegmentValueReach = 0.2857143f;  // 6/21
constexpr float kSamePointBeats = 0.001f;

bool automation_debug() { return hb::env_flag_once("HARBEL_AUTOMATION_DEBUG"); }

template <class Tracks>
auto* find_lane(Tracks& tracks, std::string_view track_id, std::string_view lane_id) {
  using Lane = std::conditional_t<std::is_const_v<std::remove_reference_t<decltype(*std::begin(tracks))>>,
                                  const AutomationLane, AutomationLane>;
  Lane* found = nullptr;
  for (auto& track : tracks) {
    if (track.id != track_id) continue;
    for (auto& lane : track.automation_lanes) {
      if (lane.id == lane_id) {
        found = &lane;
        break;
      }
    }
    break;
  }
  return found;
}

std::string shortest_plain(float v) {
  std::string s = hb::format_shortest(v);
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  return s;
}

bool holds(std::span<const AutomationTarget> targets, const AutomationTarget& t) {
  return std::find(targets.begin(), targets.end(), t) != targets.end();
}

}  // namespace

float automation_lane_default_value(const AutomationTarget& target) noexcept {
  switch (target.index()) {
    case 0: return 0.9090909f;
    case 1: return 0.5f;
    case 2: return 0.0f;
    case 3: return 0.5f;
    default: return 0.0f;
  }
}

std::optional<std::uint64_t> hit_test_automation_point(std::span<const TrackState> tracks, std::string_view track_id,
                                                       std::string_view lane_id, float beat, float value,
                                                       float beat_tolerance) {
  const AutomationLane* lane = find_lane(tracks, track_id, lane_id);
  if (lane == nullptr) return std::nullopt;
  std::optional<std::uint64_t> best;
  float best_distance = 0.0f;
  const float scale = std::fmax(beat_tolerance, 0.000001f);
  for (const AutomationPoint& p : lane->points) {
    const float dx = std::fabs(p.beat - beat);
    const float dy = std::fabs(p.value - value);
    if (!(dx <= beat_tolerance && dy <= kPointValueReach)) continue;
    const float distance = std::hypot(dx / scale, dy / kPointValueReach);
    if (!best || distance < best_distance) {
      best = p.id;
      best_distance = distance;
    }
  }
  return best;
}

std::optional<std::uint64_t> hit_test_automation_segment(std::span<const TrackState> tracks, std::string_view track_id,
                                                         std::string_view lane_id, float beat, float value) {
  const AutomationLane* lane = find_lane(tracks, track_id, lane_id);
  if (lane == nullptr || lane->points.size() < 2) return std::nullopt;
  const auto& pts = lane->points;
  if (!(beat > pts.front().beat && beat < pts.back().beat)) return std::nullopt;
  const AutomationPoint* start = &pts.front();
  for (const AutomationPoint& p : pts) {
    if (p.beat <= beat) start = &p;
    else break;
  }
  const float curve = automation_curve_value_at(pts, beat, automation_lane_default_value(lane->target));
  if (!(std::fabs(curve - value) <= kSegmentValueReach)) return std::nullopt;
  return start->id;
}

AutomationPointEdit set_automation_point_value(TimelineState& timeline, std::string_view track_id,
                                               std::string_view lane_id, float beat, float value) {
  AutomationLane* lane = find_lane(timeline.tracks, track_id, lane_id);
  if (lane == nullptr || std::isnan(value) || std::isnan(beat) || beat == INFINITY) return {};
  const float b = std::max(beat, 0.0f);
  const float v = std::clamp(value, 0.0f, 1.0f);
  std::uint64_t id = 0;
  const auto near = std::find_if(lane->points.begin(), lane->points.end(),
                                 [b](const AutomationPoint& p) { return std::fabs(p.beat - b) <= kSamePointBeats; });
  if (near != lane->points.end()) {
    near->value = v;
    id = near->id;
  } else {
    id = next_automation_point_id();
    lane->points.push_back(AutomationPoint{id, b, v, 0.0f, 0, false});
  }
  hb::stable_sort_total_order(lane->points, [](const AutomationPoint& p) { return p.beat; });
  if (automation_debug()) {
    hb::log_line("automation", fmt::format("add_point lane={} beat={} value={}", lane->id,
                                           hb::format_fixed(b, 3), hb::format_fixed(v, 3)));
  }
  apply_volume_automation_at_beat(timeline, static_cast<float>(timeline.playhead_beat), "point_edit");
  after_model_operation(timeline);
  return {true, id};
}

void select_automation_point(std::vector<TrackState>& tracks, std::string_view track_id, std::string_view lane_id,
                             std::uint64_t point_id, bool additive) {
  AutomationLane* lane = find_lane(tracks, track_id, lane_id);
  if (lane == nullptr) return;
  for (AutomationPoint& p : lane->points) {
    if (additive) {
      if (p.id == point_id) p.selected = !p.selected;
    } else {
      p.selected = p.id == point_id;
    }
  }
}

void clear_automation_point_selection(std::vector<TrackState>& tracks, std::string_view track_id) {
  TrackState* track = find_track(tracks, track_id);
  if (track == nullptr) return;
  for (AutomationLane& lane : track->automation_lanes) {
    for (AutomationPoint& p : lane.points) p.selected = false;
  }
}

bool reset_automation_point_curve(TimelineState& timeline, std::string_view track_id, std::string_view lane_id,
                                  std::uint64_t point_id) {
  AutomationLane* lane = find_lane(timeline.tracks, track_id, lane_id);
  if (lane == nullptr) return false;
  const auto it = std::find_if(lane->points.begin(), lane->points.end(),
                               [point_id](const AutomationPoint& p) { return p.id == point_id; });
  if (it == lane->points.end() || (it->tension == 0.0f && it->curve == 0)) return false;
  it->tension = 0.0f;
  it->curve = 0;
  apply_volume_automation_at_beat(timeline, static_cast<float>(timeline.playhead_beat), "curve_reset");
  after_model_operation(timeline);
  return true;
}

float automation_point_curve(std::span<const TrackState> tracks, std::string_view track_id, std::string_view lane_id,
                             std::uint64_t point_id) {
  const AutomationLane* lane = find_lane(tracks, track_id, lane_id);
  if (lane == nullptr) return 0.0f;
  for (const AutomationPoint& p : lane->points) {
    if (p.id == point_id) return p.tension;
  }
  return 0.0f;
}

void show_automation_lane_in_header(std::vector<TrackState>& tracks, std::string_view track_id,
                                    std::string_view lane_id) {
  TrackState* track = find_track(tracks, track_id);
  if (track == nullptr) return;
  for (const AutomationLane& lane : track->automation_lanes) {
    if (lane.id == lane_id) {
      track->selected_automation_target = lane.target;
      return;
    }
  }
}

std::optional<LaneRect> automation_lane_rect(const TimelineState& timeline, std::string_view track_id,
                                             std::string_view lane_id) {
  const TrackState* track = timeline.find_track(track_id);
  if (track == nullptr || !track->automation_expanded) return std::nullopt;
  const TrackRows rows = compute_visible_track_rows(timeline);
  const auto row = std::find_if(rows.rows.begin(), rows.rows.end(),
                                [&](const TrackRowLayout& r) { return r.track_id == track_id; });
  if (row == rows.rows.end()) return std::nullopt;
  float before = 0.0f;
  for (const AutomationLane& lane : track->automation_lanes) {
    if (!lane.visible) continue;
    if (lane.id == lane_id) {
      return LaneRect{row->top + row->height + kAutomationLanesOffset + kAutomationLaneHeight * before,
                      kAutomationLaneHeight};
    }
    before += 1.0f;
  }
  return std::nullopt;
}

std::string pan_label(float pan) {
  if (std::isnan(pan) || std::fabs(pan) < 0.005f) return "C";
  const int n = std::clamp(static_cast<int>(std::round(std::fmin(std::fabs(pan), 2.0f) * 100.0f)), 1, 100);
  return fmt::format("{}{}", pan < 0.0f ? 'L' : 'R', n);
}

std::string automation_value_label(const AutomationTarget& target, float value) {
  const float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
  switch (target.index()) {
    case 0: return format_fader_db(v) + " dB";
    case 1: return pan_label(2.0f * v - 1.0f);
    case 2: return v >= 0.5f ? "Muté" : "Ouvrir";
    default: return shortest_plain(v * 100.0f) + "%";
  }
}

std::optional<InsertChoiceGroup> insert_parameter_choices(const InsertSlot& insert,
                                                          std::span<const AutomationTarget> existing) {
  if (!insert.class_id) return std::nullopt;
  InsertChoiceGroup group;
  group.insert_id = insert.id;
  group.display_name = insert.display_name;
  const bool everything = automation_debug();
  for (const InsertParameter& p : insert.parameters) {
    if (!everything && (!p.automatable || p.hidden)) continue;
    AutomationTarget target =
        automation_target::PluginParameter{insert.id, p.id, insert.display_name + " > " + p.name};
    const bool exists = holds(existing, target);
    group.choices.push_back(AutomationTargetChoice{p.name, std::move(target), exists});
  }
  return group;
}

std::optional<AutomationTargetChoices> automation_target_choices(const TimelineState& timeline,
                                                                 std::string_view track_id,
                                                                 const LastTouchedParameter* last_touched) {
  const TrackState* track = timeline.find_track(track_id);
  if (track == nullptr) return std::nullopt;
  std::vector<AutomationTarget> existing;
  for (const AutomationLane& lane : track->automation_lanes) {
    if (!holds(existing, lane.target)) existing.push_back(lane.target);
  }
  AutomationTargetChoices out;
  for (AutomationTarget t : {AutomationTarget{automation_target::TrackVolume{}}, AutomationTarget{automation_target::TrackPan{}},
                             AutomationTarget{automation_target::TrackMute{}}}) {
    const bool exists = holds(existing, t);
    out.fixed.push_back(AutomationTargetChoice{"", std::move(t), exists});
  }
  std::size_t first_effect = 0;
  if (track->kind == TrackKind::Instrument && !track->inserts.empty()) {
    out.instrument = insert_parameter_choices(track->inserts.front(), existing);
    first_effect = 1;
  }
  for (std::size_t i = first_effect; i < track->inserts.size(); ++i) {
    if (auto group = insert_parameter_choices(track->inserts[i], existing)) out.inserts.push_back(std::move(*group));
  }
  if (last_touched != nullptr && last_touched->track_id == track_id) out.last_touched = *last_touched;
  return out;
}

}  // namespace tovel_ui

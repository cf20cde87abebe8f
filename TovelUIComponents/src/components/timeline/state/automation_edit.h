#pragma once
// Model operations of the automation lanes: hit tests, adding and moving points, selection,
// curve resets, lane placement under a track, value labels and the target picker's choices.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

// The value of a lane without points: 0 dB for volume, centre for pan and plug-in parameters,
// 0 for mute and sends.
float automation_lane_default_value(const AutomationTarget& target) noexcept;

// The nearest point within `beat_tolerance` beats and 4/21 of the value range.
std::optional<std::uint64_t> hit_test_automation_point(std::span<const TrackState> tracks, std::string_view track_id,
                                                       std::string_view lane_id, float beat, float value,
                                                       float beat_tolerance);

// The point starting the segment under (beat, value) when the curve passes within 6/21 of it.
std::optional<std::uint64_t> hit_test_automation_segment(std::span<const TrackState> tracks, std::string_view track_id,
                                                         std::string_view lane_id, float beat, float value);

struct AutomationPointEdit {
  bool done = false;
  std::optional<std::uint64_t> point_id;
  bool operator==(const AutomationPointEdit&) const = default;
};
// Moves the value of the point within 0.001 beat of max(beat, 0), or adds a point there; the
// value is clamped to 0..1. A NaN value or a NaN or infinite beat changes nothing (done false).
AutomationPointEdit set_automation_point_value(TimelineState& timeline, std::string_view track_id,
                                               std::string_view lane_id, float beat, float value);

void select_automation_point(std::vector<TrackState>& tracks, std::string_view track_id, std::string_view lane_id,
                             std::uint64_t point_id, bool additive);
void clear_automation_point_selection(std::vector<TrackState>& tracks, std::string_view track_id);

// Straightens the segment that starts at the point. True when it was not straight.
bool reset_automation_point_curve(TimelineState& timeline, std::string_view track_id, std::string_view lane_id,
                                  std::uint64_t point_id);

// The point's tension; 0 when not found.
float automation_point_curve(std::span<const TrackState> tracks, std::string_view track_id, std::string_view lane_id,
                             std::uint64_t point_id);

void show_automation_lane_in_header(std::vector<TrackState>& tracks, std::string_view track_id,
                                    std::string_view lane_id);

struct LaneRect {
  float top = 0.0f;
  float height = 0.0f;
  bool operator==(const LaneRect&) const = default;
};
// Where a visible lane of an expanded track lies, in timeline pixels.
std::optional<LaneRect> automation_lane_rect(const TimelineState& timeline, std::string_view track_id,
                                             std::string_view lane_id);

std::string automation_value_label(const AutomationTarget& target, float value);
std::string pan_label(float pan);

struct AutomationTargetChoice {
  std::string name;  // the parameter's name; empty for the track's own targets
  AutomationTarget target;
  bool exists = false;  // the track already has a lane with exactly this target
  bool operator==(const AutomationTargetChoice&) const = default;
};

struct InsertChoiceGroup {
  std::string insert_id;
  std::string display_name;
  std::vector<AutomationTargetChoice> choices;
  bool operator==(const InsertChoiceGroup&) const = default;
};

// The plug-in parameter the user touched last.
struct LastTouchedParameter {
  std::string track_id;
  std::string insert_id;
  std::string parameter_id;
  std::string parameter_name;
  bool operator==(const LastTouchedParameter&) const = default;
};

struct AutomationTargetChoices {
  std::vector<AutomationTargetChoice> fixed;  // volume, pan, mute
  std::optional<InsertChoiceGroup> instrument;
  std::vector<InsertChoiceGroup> inserts;
  std::optional<LastTouchedParameter> last_touched;
  bool operator==(const AutomationTargetChoices&) const = default;
};

std::optional<InsertChoiceGroup> insert_parameter_choices(const InsertSlot& insert,
                                                          std::span<const AutomationTarget> existing);

// None when the track does not exist. `last_touched` goes with the choices when it names the track.
std::optional<AutomationTargetChoices> automation_target_choices(const TimelineState& timeline,
                                                                 std::string_view track_id,
                                                                 const LastTouchedParameter* last_touched = nullptr);

}  // namespace tovel_ui

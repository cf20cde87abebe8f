#pragma once
// Evaluation of automation curves and the volume that automation drives.
#include <span>
#include <string>
#include <string_view>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

// The value of a lane's points at `time`: the default without points, the first/last value
// outside them, else by the first point's shape (1 hold, 2 smooth step, 0 tension curve).
// Always finite when `default_value` is: a non-finite result gives the default (0 when that is
// not finite either).
float automation_curve_value_at(std::span<const AutomationPoint> points, float time, float default_value) noexcept;

// For every track that reads automation: with an enabled volume lane that has points, the played
// volume follows the lane at `beat`; without one it follows the fader. Changes below 0.00001 are
// not stored. `reason` only goes into the debug line.
void apply_volume_automation_at_beat(TimelineState& timeline, float beat, std::string_view reason);

// Decibel text of a fader position: "+6.0", "-27.0", "-∞" at the bottom of the range.
std::string format_fader_db(float position);

}  // namespace tovel_ui

#pragma once
// Takes made from finished recordings.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/timeline/state/track_records.h"

namespace tovel_ui {

// Appends an active take for the clip on the track ("<track id>-take-N", "Prise N"), makes it the
// only active take and shows the take lanes when takes overlap in time. Returns the take id;
// nothing when the track or its clip is missing.
std::optional<std::string> add_recorded_take(std::vector<TrackState>& tracks, std::string_view track_id,
                                             std::string_view clip_id, std::string recorded_at);

// "HH:MM" of a time in nanoseconds since 1970 (UTC); empty for 0 (a clock before 1970).
std::string take_time_of_day(std::uint64_t unix_ns);

}  // namespace tovel_ui

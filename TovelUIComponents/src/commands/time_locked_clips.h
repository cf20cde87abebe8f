#pragma once
// Clips of linear-timebase tracks keep their time in seconds across a tempo change.
#include <string>
#include <vector>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

struct CapturedClipTime {
  std::string track_id;
  std::string clip_id;
  double start_seconds = 0.0;
  double end_seconds = 0.0;
};

struct ClipBeats {
  std::string track_id;
  std::string clip_id;
  float start_beat = 0.0f;
  float length_beats = 0.0f;
};

// The times in seconds of every clip of the tracks whose timebase is linear.
std::vector<CapturedClipTime> capture_time_locked_clips(const TimelineState& timeline);
// Beats of the captured times under the timeline's present tempo map (lengths at least 1/4 beat).
// Times that convert to no finite beat are left out.
std::vector<ClipBeats> beats_for_captured_times(const TimelineState& timeline,
                                                const std::vector<CapturedClipTime>& captured);
// Puts the captured clips back at their times under the present tempo map.
void retime_time_locked_clips(TimelineState& timeline, const std::vector<CapturedClipTime>& captured);

}  // namespace tovel_ui

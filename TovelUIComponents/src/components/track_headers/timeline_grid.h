#pragma once
// The timeline's snap settings as the editors read them, and the clip an audio import adds.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

struct GridStep {
  bool snap = true;
  // 0 adaptive, 1 off, 2 bar, 3..9 fixed steps of 4, 2, 1, 1/2, 1/4, 1/8, 1/16 beats.
  std::uint8_t grid_kind = 0;
  // 0 none, 2 triplet, other dotted.
  std::uint8_t modifier = 0;
  double adaptive_step = 1.0;
  double bar_length = 4.0;  // at the playhead
};

GridStep timeline_grid_step(const TimelineState& timeline);

// The step in beats of the fixed grid kinds 3..9 (4, 2, 1, 1/2, 1/4, 1/8, 1/16); 0 for the others.
double fixed_grid_step_beats(std::uint8_t grid_kind) noexcept;

// Appends an audio clip for an imported or recorded file ("clip-N", start at least 0, the new
// clip defaults) to the track; returns its id, nothing when the track is missing or holds no clips.
std::optional<std::string> create_audio_clip_on_track(TimelineState& timeline, std::string_view track_id,
                                                      std::string name, std::string asset_id,
                                                      std::optional<std::string> media_path, float start_beat,
                                                      float length_beats);

}  // namespace tovel_ui

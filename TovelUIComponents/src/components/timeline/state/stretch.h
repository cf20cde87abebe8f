#pragma once
// Stretch ratio of a clip, the stretched length of its source range, where that range ends on the
// timeline, and the clip-length edit that keeps an unstretched audio clip's source in step.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

// Output duration / source duration: the manual ratio for modes 1, 3 and 4, source / target
// tempo for mode 2 (target: the clip's, else the project's), 1 otherwise; kept within 0.01..100,
// 1 where the inputs are unusable.
double clip_stretch_ratio(const ClipSettings& settings, double project_bpm);

// Frames of the played source range after stretching (rounded, saturating); 0 for an empty range.
std::uint64_t clip_stretched_frame_count(const ClipSettings& settings, double project_bpm);

// The beat where the stretched source range ends (at least a quarter beat after the clip start);
// none without a sample rate or a non-empty range.
std::optional<double> clip_source_end_beat(const TimelineState& timeline, const ClipState& clip);

// Sets the clip's length (never below its notes' end, 0.125, or 0.25 for other clips); for an
// unstretched audio clip the source end follows, bounded by the source length. True when the
// source end changed or the length moved by more than 0.0001 beat.
bool set_clip_length(TimelineState& timeline, std::string_view clip_id, float length_beats);

struct TempoCandidate {
  double bpm = 0.0;
  double confidence = 0.0;
  bool operator==(const TempoCandidate&) const = default;
};

// Highest confidence first, stable; a NaN confidence ranks last.
void rank_tempo_candidates(std::vector<TempoCandidate>& candidates);

}  // namespace tovel_ui

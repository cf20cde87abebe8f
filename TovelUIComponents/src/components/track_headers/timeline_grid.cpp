#include "components/track_headers/timeline_grid.h"

#include <cmath>

#include "commands/bar_math.h"
#include "components/timeline/state/timeline_ids.h"

namespace tovel_ui {

GridStep timeline_grid_step(const TimelineState& timeline) {
  GridStep g;
  g.snap = timeline.snap_enabled;
  g.grid_kind = timeline.grid_kind;
  g.modifier = timeline.grid_modifier;
  g.adaptive_step = timeline.adaptive_grid_step;
  g.bar_length = meter_lengths_at_beat(timeline.time_signature_points, timeline.playhead_beat).bar_length;
  return g;
}

double fixed_grid_step_beats(std::uint8_t grid_kind) noexcept {
  return grid_kind >= 3 && grid_kind <= 9 ? 4.0 / static_cast<double>(1u << (grid_kind - 3)) : 0.0;
}

std::optional<std::string> create_audio_clip_on_track(TimelineState& timeline, std::string_view track_id,
                                                      std::string name, std::string asset_id,
                                                      std::optional<std::string> media_path, float start_beat,
                                                      float length_beats) {
  TrackState* track = timeline.find_track(track_id);
  if (!track || !track_kind_holds_clips(track->kind)) return std::nullopt;
  ClipState clip;
  clip.id = next_clip_id(timeline.tracks);
  clip.name = std::move(name);
  clip.content = clip_content::Audio{std::move(asset_id), std::move(media_path)};
  clip.start_beat = std::isnan(start_beat) ? 0.0f : std::fmax(start_beat, 0.0f);
  clip.length_beats = length_beats;
  clip.offset_beats = 0.0f;
  clip.gain = 1.0f;
  track->clips.push_back(clip);
  after_model_operation(timeline);
  return clip.id;
}

}  // namespace tovel_ui

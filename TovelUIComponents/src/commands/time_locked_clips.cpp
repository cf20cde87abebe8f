#include "commands/time_locked_clips.h"

#include <algorithm>
#include <cmath>

namespace tovel_ui {

std::vector<CapturedClipTime> capture_time_locked_clips(const TimelineState& timeline) {
  std::vector<CapturedClipTime> out;
  auto map = timeline.tempo_map();
  for (const auto& track : timeline.tracks) {
    if (track.timebase == 0) continue;
    for (const auto& clip : track.clips) {
      double start = clip.start_beat;
      double end = start + static_cast<double>(clip.length_beats);
      out.push_back({track.id, clip.id, map->beats_to_seconds(start), map->beats_to_seconds(end)});
    }
  }
  return out;
}

std::vector<ClipBeats> beats_for_captured_times(const TimelineState& timeline,
                                                const std::vector<CapturedClipTime>& captured) {
  std::vector<ClipBeats> out;
  auto map = timeline.tempo_map();
  for (const auto& c : captured) {
    double start = map->seconds_to_beats(c.start_seconds);
    double end = map->seconds_to_beats(c.end_seconds);
    if (!std::isfinite(start) || !std::isfinite(end)) continue;
    out.push_back({c.track_id, c.clip_id, static_cast<float>(start),
                   static_cast<float>(std::max(end - start, 0.25))});
  }
  return out;
}

void retime_time_locked_clips(TimelineState& timeline, const std::vector<CapturedClipTime>& captured) {
  for (const auto& b : beats_for_captured_times(timeline, captured)) {
    TrackState* track = timeline.find_track(b.track_id);
    if (!track) continue;
    for (auto& clip : track->clips) {
      if (clip.id == b.clip_id) {
        clip.start_beat = b.start_beat;
        clip.length_beats = b.length_beats;
        break;
      }
    }
  }
}

}  // namespace tovel_ui

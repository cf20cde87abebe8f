#pragma once
// Audio clip entries of the engine snapshot and the automatic crossfades between overlapping
// clips of a track.
#include <span>
#include <string_view>
#include <vector>

#include "components/timeline/state/timeline_state.h"
#include "layout/engine_snapshot/engine_snapshot.h"

namespace tovel_ui {

// A clip gives an entry when it is not muted, holds audio or video and has a media path that is
// not blank.
bool clip_plays_audio(const ClipState& clip) noexcept;

// The track's entries, in the track's clip order, appended to `out`.
void append_engine_audio_clips(const TimelineState& timeline, const TrackState& track, std::vector<EngineAudioClip>& out);
std::vector<EngineAudioClip> build_engine_audio_clips(const TimelineState& timeline, const TrackState& track);

// One clip's entry (the clip must pass clip_plays_audio).
EngineAudioClip build_engine_audio_clip(const ClipState& clip, const TrackState& track, float project_tempo);

// Lengthens the fades of the first entry with the clip id; nothing when there is none.
void apply_crossfade(std::vector<EngineAudioClip>& clips, std::string_view clip_id, double fade_in_seconds,
                     double fade_out_seconds);

// Stable sort by timeline beat under the total order of 64-bit floats.
void sort_warp_markers_by_beat(std::vector<EngineWarpMarker>& markers);

// Gives overlapping neighbours of each track fades that cover the overlap.
void apply_automatic_crossfades(const TimelineState& timeline, std::vector<EngineAudioClip>& clips);

// The timeline's tempo for clip arithmetic: max(bpm, 1).
float project_tempo(const TimelineState& timeline) noexcept;

}  // namespace tovel_ui

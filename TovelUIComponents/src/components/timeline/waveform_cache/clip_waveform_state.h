#pragma once
// The waveform state copied into the audio clips that use an asset.
#include <string_view>
#include <vector>

#include "components/timeline/state/track_records.h"
#include "components/timeline/waveform_cache/waveform_state.h"

namespace tovel_ui {

// For every clip of `tracks` whose content is audio with a media path and whose asset id equals
// `asset_id` (an empty id matches nothing), replaces the clip's run-time status with `state`.
// Takes no lock.
void set_clips_waveform_state(std::vector<TrackState>& tracks, std::string_view asset_id,
                              const WaveformState& state);

// The clip's run-time status as a WaveformState: kind is the variant's index, the number holds
// Started's value or Loading's progress bits, the text Failed's message.
WaveformState clip_waveform_state(const ClipState& clip);
void set_clip_waveform_state(ClipState& clip, const WaveformState& state);

}  // namespace tovel_ui

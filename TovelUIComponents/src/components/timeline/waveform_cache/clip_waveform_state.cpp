#include "components/timeline/waveform_cache/clip_waveform_state.h"

#include <bit>
#include <cstdint>

namespace tovel_ui {

void set_clip_waveform_state(ClipState& clip, const WaveformState& state) {
  clip.run_status_kind = static_cast<std::uint8_t>(state.index());
  clip.run_status_number = 0;
  clip.run_status_text.clear();
  if (const auto* started = std::get_if<waveform_state::Started>(&state)) {
    clip.run_status_number = started->value;
  } else if (const auto* loading = std::get_if<waveform_state::Loading>(&state)) {
    clip.run_status_number = std::bit_cast<std::uint32_t>(loading->progress);
  } else if (const auto* failed = std::get_if<waveform_state::Failed>(&state)) {
    clip.run_status_text = failed->message;
  }
}

WaveformState clip_waveform_state(const ClipState& clip) {
  switch (clip.run_status_kind) {
    case 1: return waveform_state::Pending{};
    case 2: return waveform_state::Started{clip.run_status_number};
    case 3: return waveform_state::Loading{std::bit_cast<float>(clip.run_status_number)};
    case 4: return waveform_state::Ready{};
    case 5: return waveform_state::Failed{clip.run_status_text};
    default: return waveform_state::Idle{};
  }
}

void set_clips_waveform_state(std::vector<TrackState>& tracks, std::string_view asset_id,
                              const WaveformState& state) {
  if (asset_id.empty()) return;
  for (auto& track : tracks) {
    for (auto& clip : track.clips) {
      const auto* audio = std::get_if<clip_content::Audio>(&clip.content);
      if (audio == nullptr || !audio->media_path || audio->asset_id != asset_id) continue;
      set_clip_waveform_state(clip, state);
    }
  }
}

}  // namespace tovel_ui

#include "layout/engine_snapshot/engine_audio_clips.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "common/numbers.h"
#include "layout/engine_snapshot/engine_inserts.h"

namespace tovel_ui {
namespace {

constexpr std::uint8_t kModeOff = 0;
constexpr std::uint8_t kModeResample = 1;
constexpr std::uint8_t kModeTempoSync = 2;
constexpr std::uint8_t kModeManual = 3;
constexpr std::uint8_t kModeWarp = 4;
constexpr std::uint8_t kVariantElastique = 1;
constexpr std::uint8_t kVariantResampleOnly = 6;

bool valid_ratio(float r) noexcept { return std::isfinite(r) && r > 0.0f; }
float clamp_ratio(float r) noexcept { return std::min(std::max(r, 0.01f), 100.0f); }

// max(x, 0) keeping NaN as it is.
template <class F>
F at_least_zero(F x) noexcept {
  return x < F(0) ? F(0) : x;
}

const std::string* media_path_of(const ClipState& clip) noexcept {
  if (const auto* audio = std::get_if<clip_content::Audio>(&clip.content)) {
    return audio->media_path ? &*audio->media_path : nullptr;
  }
  if (const auto* video = std::get_if<clip_content::Video>(&clip.content)) {
    return video->media_path ? &*video->media_path : nullptr;
  }
  return nullptr;
}

const std::string& asset_id_of(const ClipState& clip) noexcept {
  static const std::string kNone;
  if (const auto* audio = std::get_if<clip_content::Audio>(&clip.content)) return audio->asset_id;
  if (const auto* video = std::get_if<clip_content::Video>(&clip.content)) return video->asset_id;
  return kNone;
}

float effective_time_ratio(const ClipSettings& s, float tempo) noexcept {
  switch (s.stretch_mode) {
    case kModeResample:
    case kModeManual:
    case kModeWarp: {
      const auto r = static_cast<float>(s.time_ratio);
      return valid_ratio(r) ? clamp_ratio(r) : 1.0f;
    }
    case kModeTempoSync: {
      if (!s.source_bpm) return 1.0f;
      const auto source = static_cast<float>(*s.source_bpm);
      if (!valid_ratio(source)) return 1.0f;
      const float target = s.target_bpm ? static_cast<float>(*s.target_bpm) : std::max(tempo, 1.0f);
      const float r = source / (valid_ratio(target) ? target : source);
      return valid_ratio(r) ? clamp_ratio(r) : 1.0f;
    }
    default: return 1.0f;
  }
}

EngineStretch build_stretch(const ClipSettings& s, float tempo, float pitch_ratio) {
  EngineStretch out;
  out.time_ratio = static_cast<float>(s.time_ratio);
  out.pitch_ratio = pitch_ratio;
  if (s.source_bpm) out.source_bpm = static_cast<float>(*s.source_bpm);
  out.target_bpm = s.target_bpm ? static_cast<float>(*s.target_bpm) : std::max(tempo, 1.0f);
  out.quality = s.stretch_variant == kVariantElastique ? 1.0f : s.stretch_variant == kVariantResampleOnly ? 0.35f : 0.75f;
  switch (s.stretch_mode) {
    case kModeResample:
      out.mode = StretchModeName::Manual;
      out.algorithm = StretchAlgorithm::RePitch;
      return out;
    case kModeTempoSync: out.mode = StretchModeName::TempoSync; break;
    case kModeManual: out.mode = StretchModeName::Manual; break;
    case kModeWarp: out.mode = StretchModeName::Warp; break;
    default:
      out.mode = StretchModeName::Off;
      out.algorithm = StretchAlgorithm::Off;
      return out;
  }
  if (s.preserve_pitch && s.stretch_variant != kVariantResampleOnly) {
    out.algorithm = StretchAlgorithm::PreservePitch;
    out.preserve_pitch = true;
  } else {
    out.algorithm = StretchAlgorithm::RePitch;
  }
  return out;
}

// max / min that take `a` when either value is NaN.
float max_keep_a(float a, float b) noexcept { return std::isnan(a) || std::isnan(b) ? a : std::max(a, b); }
float min_keep_a(float a, float b) noexcept { return std::isnan(a) || std::isnan(b) ? a : std::min(a, b); }

// Raises `current` to `candidate`, keeping it when the candidate is NaN.
void raise_to(double& current, double candidate) noexcept {
  if (std::isnan(candidate)) return;
  if (std::isnan(current) || candidate > current) current = candidate;
}

void apply_crossfade_at(EngineAudioClip& entry, double fade_in, double fade_out) {
  if (!entry.fades) entry.fades = EngineFades{0.0, 0.0, "equal_power", "equal_power"};
  raise_to(entry.fades->in_duration, fade_in);
  raise_to(entry.fades->out_duration, fade_out);
  entry.fades->in_curve = "equal_power";
  entry.fades->out_curve = "equal_power";
}

}  // namespace

float project_tempo(const TimelineState& timeline) noexcept { return std::max(timeline.bpm, 1.0f); }

bool clip_plays_audio(const ClipState& clip) noexcept {
  if (clip.muted) return false;
  const std::string* path = media_path_of(clip);
  return path && !is_blank_text(*path);
}

EngineAudioClip build_engine_audio_clip(const ClipState& clip, const TrackState& track, float tempo) {
  const ClipSettings& s = clip.settings;
  EngineAudioClip out;
  out.id = clip.id;
  out.track_id = track.id;
  out.asset_id = asset_id_of(clip);
  out.media_path = *media_path_of(clip);
  out.start_beat = at_least_zero(static_cast<double>(clip.start_beat));
  out.duration_beats = at_least_zero(static_cast<double>(clip.length_beats));
  if (s.source_start_frame != 0) {
    const std::uint32_t rate = std::max({s.sample_rate, s.second_sample_rate, 1u});
    out.offset_seconds = static_cast<double>(s.source_start_frame) / static_cast<double>(rate);
  } else {
    out.offset_seconds = static_cast<double>(at_least_zero(clip.offset_beats) * 60.0f / tempo);
  }
  out.gain = std::clamp(clip.gain, 0.0f, 4.0f);
  out.ara_rendered = track.ara_binding.has_value();
  if (s.fade_in_length > 0.0f || s.fade_out_length > 0.0f) {
    out.fades = EngineFades{static_cast<double>(at_least_zero(s.fade_in_length)) / 1000.0,
                            static_cast<double>(at_least_zero(s.fade_out_length)) / 1000.0, "equal_power",
                            "equal_power"};
  }

  const float pitch_ratio = std::exp2(s.pitch_semitones / 12.0f);
  const float time_ratio = effective_time_ratio(s, tempo);
  const float q = valid_ratio(pitch_ratio) ? clamp_ratio(pitch_ratio) : 1.0f;
  const float speed = q / time_ratio;
  out.stretch = build_stretch(s, tempo, pitch_ratio);

  EngineAudioProcess& p = out.audio_process;
  p.speed_ratio = valid_ratio(speed) ? clamp_ratio(speed) : 1.0f;
  p.effective_time_ratio = time_ratio;
  p.pitch_ratio = pitch_ratio;
  p.pitch_semitones = s.pitch_semitones;
  p.preserve_pitch = (s.stretch_mode == kModeTempoSync || s.stretch_mode == kModeManual) && s.preserve_pitch;
  p.mode = s.stretch_mode;
  p.quality = s.stretch_variant;
  p.source_start_samples = s.source_start_frame;
  p.source_end_samples = s.source_end_frame;
  p.warp_markers.reserve(s.warp_markers.size());
  for (const auto& m : s.warp_markers) p.warp_markers.push_back({m.id, m.source_sample, m.timeline_beat, m.locked});
  sort_warp_markers_by_beat(p.warp_markers);
  p.reverse = s.reverse;
  return out;
}

void append_engine_audio_clips(const TimelineState& timeline, const TrackState& track, std::vector<EngineAudioClip>& out) {
  const float tempo = project_tempo(timeline);
  for (const auto& clip : track.clips) {
    if (clip_plays_audio(clip)) out.push_back(build_engine_audio_clip(clip, track, tempo));
  }
}

std::vector<EngineAudioClip> build_engine_audio_clips(const TimelineState& timeline, const TrackState& track) {
  std::vector<EngineAudioClip> out;
  append_engine_audio_clips(timeline, track, out);
  return out;
}

void sort_warp_markers_by_beat(std::vector<EngineWarpMarker>& markers) {
  hb::stable_sort_total_order(markers, [](const EngineWarpMarker& m) { return m.timeline_beat; });
}

void apply_crossfade(std::vector<EngineAudioClip>& clips, std::string_view clip_id, double fade_in_seconds,
                     double fade_out_seconds) {
  for (auto& entry : clips) {
    if (entry.id == clip_id) {
      apply_crossfade_at(entry, fade_in_seconds, fade_out_seconds);
      return;
    }
  }
}

void apply_automatic_crossfades(const TimelineState& timeline, std::vector<EngineAudioClip>& clips) {
  const float tempo = project_tempo(timeline);
  // First entry per clip id, built on the first overlap found.
  std::unordered_map<std::string_view, std::size_t> first_entry;
  auto entry_for = [&](const std::string& id) -> EngineAudioClip* {
    if (first_entry.empty()) {
      first_entry.reserve(clips.size());
      for (std::size_t i = 0; i < clips.size(); ++i) first_entry.try_emplace(clips[i].id, i);
    }
    auto it = first_entry.find(id);
    return it == first_entry.end() ? nullptr : &clips[it->second];
  };

  std::vector<const ClipState*> playing;
  for (const auto& track : timeline.tracks) {
    playing.clear();
    for (const auto& clip : track.clips) {
      if (clip_plays_audio(clip)) playing.push_back(&clip);
    }
    if (playing.size() < 2) continue;
    hb::stable_sort_total_order(playing, [](const ClipState* c) { return c->start_beat; });
    for (std::size_t i = 0; i + 1 < playing.size(); ++i) {
      const ClipState& a = *playing[i];
      const ClipState& b = *playing[i + 1];
      const float overlap_start = max_keep_a(a.start_beat, b.start_beat);
      const float overlap_end = min_keep_a(a.start_beat + a.length_beats, b.start_beat + b.length_beats);
      if (!(overlap_start < overlap_end)) continue;
      const float seconds = at_least_zero((overlap_end - overlap_start) * 60.0f / tempo);
      if (!(seconds > 0.0f)) continue;
      if (EngineAudioClip* ea = entry_for(a.id)) apply_crossfade_at(*ea, 0.0, seconds);
      if (EngineAudioClip* eb = entry_for(b.id)) apply_crossfade_at(*eb, seconds, 0.0);
    }
  }
}

}  // namespace tovel_ui

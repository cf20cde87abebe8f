#include "components/timeline/state/stretch.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/numbers.h"

namespace tovel_ui {
namespace {

constexpr float kMinRatio = 0.01f;
constexpr float kMaxRatio = 100.0f;

bool positive_finite(double x) { return std::isfinite(x) && x > 0.0; }

std::uint32_t clip_rate(const ClipSettings& s) { return std::max(s.sample_rate, s.second_sample_rate); }

// The beat reached at `seconds` on the map's segments.
double beat_at_seconds(const tovel_engine::TempoMap& map, double seconds) {
  const auto& segs = map.segments();
  if (segs.empty() || seconds <= segs.front().start_seconds) return 0.0;
  std::size_t i = 0;
  for (std::size_t k = 0; k < segs.size(); ++k) {
    if (segs[k].start_seconds <= seconds) i = k;
    else break;
  }
  const tovel_engine::TempoSegment& s = segs[i];
  const double d = std::max(seconds - s.start_seconds, 0.0);
  const double b0 = std::max(s.start_bpm, 20.0);
  const double span = s.end_beat - s.start_beat;
  const double k = (s.end_bpm - s.start_bpm) / span;
  if (!positive_finite(span) || !(std::fabs(k) >= 1e-9)) return s.start_beat + d * b0 / 60.0;
  return s.start_beat + b0 * (std::exp(k * d / 60.0) - 1.0) / k;
}

float minimum_clip_length(const ClipState& clip) {
  const clip_content::Midi* midi = midi_content(clip);
  if (midi == nullptr) return 0.25f;
  float end = 0.125f;
  for (const MidiNote& n : midi->notes) {
    end = std::fmax(end, std::fmax(n.start_beat, 0.0f) + std::fmax(n.length_beats, 0.03125f));
  }
  return end;
}

}  // namespace

double clip_stretch_ratio(const ClipSettings& settings, double project_bpm) {
  const double target = settings.target_bpm.value_or(project_bpm);
  switch (settings.stretch_mode) {
    case 1:
    case 3:
    case 4: {
      const auto r = static_cast<float>(settings.time_ratio);
      if (!positive_finite(r)) return 1.0;
      return std::clamp(r, kMinRatio, kMaxRatio);
    }
    case 2: {
      if (!settings.source_bpm || !positive_finite(*settings.source_bpm)) return 1.0;
      if (!positive_finite(target)) return 1.0;
      const float q = static_cast<float>(*settings.source_bpm) / static_cast<float>(target);
      if (!positive_finite(q)) return 1.0;
      return std::clamp(q, kMinRatio, kMaxRatio);
    }
    default:
      return 1.0;
  }
}

std::uint64_t clip_stretched_frame_count(const ClipSettings& settings, double project_bpm) {
  if (settings.source_start_frame >= settings.source_end_frame) return 0;
  const double frames = static_cast<double>(settings.source_end_frame - settings.source_start_frame);
  return hb::saturating_round<std::uint64_t>(frames * clip_stretch_ratio(settings, project_bpm));
}

std::optional<double> clip_source_end_beat(const TimelineState& timeline, const ClipState& clip) {
  const ClipSettings& s = clip.settings;
  const std::uint32_t rate = clip_rate(s);
  if (rate == 0 || s.source_start_frame >= s.source_end_frame) return std::nullopt;
  const double bpm = std::fmax(static_cast<double>(timeline.bpm), 1.0);
  const std::uint64_t frames = clip_stretched_frame_count(s, bpm);
  if (frames == 0) return std::nullopt;
  const double seconds = static_cast<double>(frames) / rate;
  const double start = static_cast<double>(clip.start_beat);
  double beats = 0.0;
  if (s.stretch_mode == 2 || s.stretch_mode == 4) {
    beats = bpm * seconds / 60.0;
  } else {
    const auto map = timeline.tempo_map();
    const double from = std::fmax(start, 0.0);
    const double t0 = map->beats_to_seconds(from);
    const double t = std::fmax(t0 + std::max(seconds, 0.0), 0.0);
    beats = std::fmax(beat_at_seconds(*map, t) - from, 0.0);
  }
  return start + std::fmax(beats, 0.25);
}

bool set_clip_length(TimelineState& timeline, std::string_view clip_id, float length_beats) {
  ClipState* clip = timeline.find_clip(clip_id);
  if (clip == nullptr) return false;
  const float minimum = minimum_clip_length(*clip);
  const float old_length = clip->length_beats;
  float length = std::fmax(length_beats, minimum);  // a NaN request gives the minimum
  clip->length_beats = length;
  bool source_changed = false;
  ClipSettings& s = clip->settings;
  if (std::holds_alternative<clip_content::Audio>(clip->content) && s.stretch_mode == 0) {
    const double seconds_per_beat = 60.0 / std::fmax(static_cast<double>(timeline.bpm), 1.0);
    const double rate = std::max<double>(clip_rate(s), 1.0);
    const auto frames = hb::saturating_round<std::uint64_t>(
        std::fmax(static_cast<double>(length) * seconds_per_beat * rate, 0.0));
    std::uint64_t end = s.source_start_frame > UINT64_MAX - frames ? UINT64_MAX : s.source_start_frame + frames;
    s.length_fitted = true;
    if (s.source_frames != 0) {
      end = std::min(end, s.source_frames);
      const double range = static_cast<double>(end) - static_cast<double>(s.source_start_frame);
      length = std::fmax(static_cast<float>(range / rate / seconds_per_beat), minimum);
      clip->length_beats = length;
    }
    source_changed = end != s.source_end_frame;
    s.source_end_frame = end;
  }
  after_model_operation(timeline);
  return source_changed || !(std::fabs(static_cast<double>(length) - static_cast<double>(old_length)) <= 0.0001);
}

void rank_tempo_candidates(std::vector<TempoCandidate>& candidates) {
  const auto key = [](const TempoCandidate& c) {
    return std::isnan(c.confidence) ? -std::numeric_limits<double>::infinity() : c.confidence;
  };
  std::stable_sort(candidates.begin(), candidates.end(),
                   [&](const TempoCandidate& a, const TempoCandidate& b) { return key(a) > key(b); });
}

}  // namespace tovel_ui

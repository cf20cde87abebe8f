#include "components/timeline/state/pitch_trajectory.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/numbers.h"
#include "components/timeline/state/pitch_curve.h"
#include "components/timeline/state/timeline_state.h"
#include "project/format/note_expression.h"

namespace tovel_ui {
namespace {

constexpr float kMinArticulatedLength = 0.03125f;  // 1/32 beat
constexpr float kVoiceSlack = 0.00390625f;         // 1/256 beat
constexpr float kMaxGlideEdge = 0.0625f;
constexpr float kLegatoGap = 0.5f;
constexpr float kOnsetSlack = 0.0001f;
constexpr double kPitchTolerance = 0.01;  // semitones
constexpr std::size_t kMaxAnchorDistance = 64;
constexpr float kEpsilon = 1.1920929e-7f;

constexpr std::array<ArticulationInfo, 9> kArticulations = {{
    {1, "Sustain", "Sus.", 0.98f, 0.0f, 0, 0},
    {2, "Staccato", "Stac.", 0.45f, 0.0f, 0, 2},
    {3, "Staccatissimo", "Stacss.", 0.2f, 0.0f, 0, 2},
    {4, "Legato", "Leg.", 1.0f, 0.015625f, 0, 0},
    {5, "Tenuto", "Ten.", 1.0f, 0.0f, 0, 0},
    {6, "Accent", "Acc.", 1.0f, 0.0f, 20, 2},
    {7, "Marcato", "Marc.", 0.85f, 0.0f, 24, 2},
    {8, "Pizzicato", "Pizz.", 1.0f, 0.0f, 0, 1},
    {9, "Tremolo", "Trem.", 1.0f, 0.0f, 0, 3},
}};

std::uint8_t note_key(const MidiNote& note) noexcept { return std::min<std::uint8_t>(note.pitch, 127); }

// max(start, 0) with a NaN start read as 0.
float clamped_start(const MidiNote& note) noexcept { return std::fmax(note.start_beat, 0.0f); }

float clamp01(float x) noexcept { return std::fmin(std::fmax(x, 0.0f), 1.0f); }  // NaN gives 0

// The note's bend in cents; a damaged value beyond the edits' range of +-2400 is read as its bound.
float note_curve_cents(const MidiNote& note, float time) {
  if (!note.pitch_curve || note.pitch_curve->empty()) return 0.0f;
  return std::clamp(pitch_curve_value_at(*note.pitch_curve, time), -2400.0f, 2400.0f);
}

float segment_start(const TrajectorySegment& s) noexcept {
  return std::visit([](const auto& v) { return v.start; }, s);
}

// A tempo that is not finite is taken as 120 BPM, as the tempo map does.
double usable_bpm(double bpm) noexcept { return std::isfinite(bpm) ? bpm : 120.0; }

}  // namespace

const ArticulationInfo* articulation_info(std::uint8_t articulation) noexcept {
  if (articulation < 1 || articulation > kArticulations.size()) return nullptr;
  return &kArticulations[articulation - 1];
}

std::uint8_t articulation_in_effect(const MidiNote& note, std::span<const ArticulationPoint> changes) noexcept {
  if (articulation_info(note.articulation) != nullptr) return note.articulation;
  const float limit = note.start_beat + kOnsetSlack;
  const ArticulationPoint* best = nullptr;
  for (const ArticulationPoint& c : changes) {
    if (!(c.beat <= limit)) continue;
    if (best == nullptr || c.beat >= best->beat) best = &c;
  }
  if (best == nullptr || articulation_info(best->articulation) == nullptr) return 0;
  return best->articulation;
}

std::uint8_t track_note_channel(const TrackState& track) noexcept {
  const std::uint8_t c = track.midi_channel.value_or(1);
  return std::min<std::uint8_t>(c == 0 ? 0 : c - 1, 15);
}

std::uint8_t note_play_channel(const MidiNote& note, bool use_fixed_channel, std::uint8_t fixed_channel) noexcept {
  return use_fixed_channel ? std::min<std::uint8_t>(fixed_channel, 15) : std::min<std::uint8_t>(note.channel, 15);
}

ChannelOnsets notes_by_channel(std::span<const MidiNote> notes, bool use_fixed_channel, std::uint8_t fixed_channel) {
  ChannelOnsets lists;
  for (const MidiNote& note : notes) {
    if (note.muted) continue;
    lists[note_play_channel(note, use_fixed_channel, fixed_channel)].push_back(NoteOnset{note.start_beat, note_key(note)});
  }
  for (auto& list : lists) hb::stable_sort_total_order(list, [](const NoteOnset& o) { return o.beat; });
  return lists;
}

VelocityAndLength note_effective_velocity_and_length(const MidiNote& note, std::span<const ArticulationPoint> changes,
                                                     std::uint8_t channel, const ChannelOnsets& onsets) {
  const int v = std::min<int>(note.velocity == 0 ? 1 : note.velocity, 127);
  const ArticulationInfo* art = articulation_info(articulation_in_effect(note, changes));
  if (art == nullptr) return {static_cast<std::uint8_t>(v), note.length_beats};
  float length = std::fmax(std::fmax(art->length_factor, 0.0f) * std::fmax(note.length_beats, kMinArticulatedLength),
                           kMinArticulatedLength);
  const auto velocity = static_cast<std::uint8_t>(std::clamp(v + art->velocity_offset, 1, 127));
  const float start = clamped_start(note);
  const float threshold = start + kOnsetSlack;
  const auto& list = onsets[std::min<std::uint8_t>(channel, 15)];
  const auto next = std::partition_point(list.begin(), list.end(), [threshold](const NoteOnset& o) {
    return !(o.beat > threshold);
  });
  if (next == list.end()) return {velocity, length};
  const float d = next->beat - start;
  if (art->is_legato() && d > 0.0f) length = std::fmax(d + art->legato_overlap, kMinArticulatedLength);
  if (next->key == note_key(note)) length = std::fmin(length, std::fmax(d, kMinArticulatedLength));
  return {velocity, length};
}

std::vector<PitchVoice> build_pitch_voices(std::span<const MidiNote> notes, std::span<const ArticulationPoint> changes) {
  std::vector<std::size_t> order(notes.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const int c = hb::total_order_compare(notes[a].start_beat, notes[b].start_beat);
    if (c != 0) return c < 0;
    return notes[a].pitch < notes[b].pitch;
  });

  std::vector<PitchVoice> voices;
  std::vector<float> last_end;
  for (const std::size_t i : order) {
    const MidiNote& n = notes[i];
    std::size_t v = 0;
    while (v < voices.size() && !(last_end[v] <= n.start_beat + kVoiceSlack)) ++v;
    if (v == voices.size()) {
      voices.emplace_back();
      last_end.push_back(0.0f);
    }
    voices[v].notes.push_back(i);
    last_end[v] = n.start_beat + n.length_beats;
  }

  for (PitchVoice& voice : voices) {
    const std::size_t m = voice.notes.size();
    std::vector<float> head(m, 0.0f);
    std::vector<float> tail(m, 0.0f);
    std::vector<bool> connected(m, false);
    for (std::size_t k = 0; k + 1 < m; ++k) {
      const MidiNote& cur = notes[voice.notes[k]];
      const MidiNote& next = notes[voice.notes[k + 1]];
      bool legato = false;
      if (const ArticulationInfo* art = articulation_info(articulation_in_effect(cur, changes))) {
        if ((1.0f - std::clamp(art->length_factor, 0.0f, 1.0f)) * cur.length_beats > kMaxGlideEdge) continue;
        legato = art->is_legato();
      }
      const float gap = next.start_beat - (cur.start_beat + cur.length_beats);
      if (gap <= kVoiceSlack || (legato && gap <= kLegatoGap)) {
        connected[k] = true;
        tail[k] = std::fmin(0.4f * cur.length_beats, kMaxGlideEdge);
        head[k + 1] = std::fmin(0.4f * next.length_beats, kMaxGlideEdge);
      }
    }
    for (std::size_t k = 0; k < m; ++k) {
      const MidiNote& cur = notes[voice.notes[k]];
      const float start = cur.start_beat + head[k];
      const float end = std::fmax(cur.start_beat + cur.length_beats - tail[k], start);
      voice.segments.emplace_back(trajectory_segment::Note{start, end, k});
      if (!connected[k]) continue;
      const MidiNote& next = notes[voice.notes[k + 1]];
      const float gs = cur.start_beat + cur.length_beats - tail[k];
      const float ge = std::fmax(next.start_beat + head[k + 1], gs);
      const float from = static_cast<float>(note_key(cur)) + note_curve_cents(cur, gs - cur.start_beat) / 100.0f;
      const float to = static_cast<float>(note_key(next)) + note_curve_cents(next, ge - next.start_beat) / 100.0f;
      voice.segments.emplace_back(trajectory_segment::Glide{gs, ge, from, to});
    }
  }
  return voices;
}

std::vector<std::optional<float>> sample_pitch_voice(std::span<const PitchVoice> voices, std::size_t voice_index,
                                                     std::span<const MidiNote> notes, float start, float step,
                                                     std::size_t count) {
  std::vector<std::optional<float>> out(count);
  if (voice_index >= voices.size()) return out;
  const auto& segs = voices[voice_index].segments;
  if (segs.empty()) return out;
  std::size_t cur = 0;
  for (std::size_t k = 0; k < segs.size(); ++k) {
    if (segment_start(segs[k]) <= start) cur = k;
    else break;
  }
  const auto& voice_notes = voices[voice_index].notes;
  for (std::size_t i = 0; i < count; ++i) {
    const float t = start + static_cast<float>(i) * step;
    while (cur + 1 < segs.size() && segment_start(segs[cur + 1]) <= t) ++cur;
    if (t < segment_start(segs[cur])) continue;
    if (const auto* n = std::get_if<trajectory_segment::Note>(&segs[cur])) {
      if (n->note >= voice_notes.size() || voice_notes[n->note] >= notes.size()) continue;
      const MidiNote& note = notes[voice_notes[n->note]];
      out[i] = static_cast<float>(note_key(note)) + note_curve_cents(note, t - note.start_beat) / 100.0f;
    } else {
      const auto& g = std::get<trajectory_segment::Glide>(segs[cur]);
      if (!(g.end - g.start > kEpsilon)) {
        out[i] = g.to;
      } else {
        const float u = clamp01((t - g.start) / (g.end - g.start));
        out[i] = g.from + (g.to - g.from) * (0.5f - 0.5f * std::cos(std::numbers::pi_v<float> * u));
      }
    }
  }
  return out;
}

float pitch_to_hz(float pitch) noexcept {
  return static_cast<float>(440.0 * std::exp2((static_cast<double>(pitch) - 69.0) / 12.0));
}

NotePitchTrace trace_note_pitch(const MidiNote& note, std::size_t position, float effective_length,
                                const EngineNoteContext& context) {
  NotePitchTrace trace;
  const float length = effective_length;
  if (!(length > 0.0f) || !std::isfinite(note.start_beat)) return trace;
  const std::optional<std::size_t> voice_index =
      position < context.note_voice.size() ? context.note_voice[position] : std::nullopt;

  bool bends = note.pitch_curve.has_value() && !note.pitch_curve->empty();
  if (!bends && voice_index && *voice_index < context.voices.size()) {
    const auto& segs = context.voices[*voice_index].segments;
    const float note_end = note.start_beat + length;
    std::size_t k = 0;
    for (std::size_t j = 0; j < segs.size(); ++j) {
      if (segment_start(segs[j]) <= note.start_beat) k = j;
      else break;
    }
    for (; k < segs.size() && segment_start(segs[k]) < note_end; ++k) {
      const auto* g = std::get_if<trajectory_segment::Glide>(&segs[k]);
      if (g != nullptr && g->end > note.start_beat) {
        bends = true;
        break;
      }
    }
  }
  if (!bends) return trace;

  const double seconds_per_beat = 60.0 / std::max(usable_bpm(context.project_bpm), 1.0);
  const double step = std::max(0.005 / std::max(seconds_per_beat, 0.000001), 0.0001);
  const double steps = std::ceil(static_cast<double>(length) / step);
  const std::size_t n =
      steps <= 0.0 ? 2 : static_cast<std::size_t>(std::min(steps, static_cast<double>(kMaxPitchSteps))) + 1;

  const float key = static_cast<float>(note_key(note));
  std::vector<std::optional<float>> values;
  if (voice_index) {
    values = sample_pitch_voice(context.voices, *voice_index, context.notes, note.start_beat, static_cast<float>(step), n);
  }
  trace.samples.reserve(n);
  bool off_key = false;
  for (std::size_t j = 0; j < n; ++j) {
    const double time = std::min(static_cast<double>(j) * step, static_cast<double>(length));
    const float pitch = j < values.size() && values[j] && std::isfinite(*values[j]) ? *values[j] : key;
    if (std::fabs(static_cast<double>(pitch) - key) > kPitchTolerance) off_key = true;
    trace.samples.push_back(PitchSample{time, pitch});
  }
  if (!off_key) {
    trace.samples.clear();
    return trace;
  }

  // Thinning: extend a straight line from the anchor while every pair under it stays within the
  // tolerance and the anchor is at most 64 pairs back.
  const auto& ps = trace.samples;
  const auto off_line = [&](std::size_t a, std::size_t j) {
    const double ta = ps[a].time;
    const double pa = ps[a].pitch;
    const double span = ps[j].time - ta;
    for (std::size_t k = a + 1; k < j; ++k) {
      double line = pa;
      if (std::fabs(span) > 1e-9) {
        const double u = std::clamp((ps[k].time - ta) / span, 0.0, 1.0);
        line = pa + u * (static_cast<double>(ps[j].pitch) - pa);
      }
      if (std::fabs(static_cast<double>(ps[k].pitch) - line) > kPitchTolerance) return true;
    }
    return false;
  };
  trace.kept.push_back(0);
  std::size_t anchor = 0;
  for (std::size_t j = 1; j < n; ++j) {
    if (j - anchor > kMaxAnchorDistance || off_line(anchor, j)) {
      trace.kept.push_back(j - 1);
      anchor = j - 1;
    }
  }
  if (ps[n - 1].time != ps[trace.kept.back()].time) trace.kept.push_back(n - 1);
  return trace;
}

EngineMidiNote build_engine_midi_note(const MidiNote& note, std::size_t position, const EngineNoteContext& context) {
  static const ChannelOnsets kNoOnsets{};
  const std::uint8_t channel = note_play_channel(note, context.use_fixed_channel, context.fixed_channel);
  const ChannelOnsets& onsets = context.onsets != nullptr ? *context.onsets : kNoOnsets;
  const VelocityAndLength vl = note_effective_velocity_and_length(note, context.changes, channel, onsets);
  const ArticulationInfo* art = articulation_info(articulation_in_effect(note, context.changes));

  EngineMidiNote out;
  out.expression = note.expression;
  normalize_note_expression(out.expression);
  out.id = note.id;
  out.beat = static_cast<double>(clamped_start(note));
  out.length_beats = std::fmax(static_cast<double>(vl.length), 0.0);
  out.has_articulation = art != nullptr ? 1 : 0;
  out.articulation = art != nullptr ? art->engine_class : 0;
  out.pitch = note_key(note);
  out.velocity = vl.velocity;
  out.channel = channel;

  const NotePitchTrace trace = trace_note_pitch(note, position, vl.length, context);
  if (trace.kept.size() < 2) return out;
  const float key = static_cast<float>(note_key(note));
  const bool any_off_key = std::any_of(trace.kept.begin(), trace.kept.end(), [&](std::size_t k) {
    return std::fabs(static_cast<double>(trace.samples[k].pitch) - key) > kPitchTolerance;
  });
  if (!any_off_key) return out;
  out.pitch_points.reserve(trace.kept.size());
  for (const std::size_t k : trace.kept) {
    const double beat = std::max(static_cast<double>(note.start_beat) + trace.samples[k].time, 0.0);
    out.pitch_points.push_back(EnginePitchPoint{beat, pitch_to_hz(trace.samples[k].pitch)});
  }
  return out;
}

std::vector<EngineMidiClip> build_engine_midi_clips(const TrackState& track, std::string_view report_track_id,
                                                    const TimelineState& state) {
  std::vector<EngineMidiClip> clips;
  const std::uint8_t track_channel = track_note_channel(track);
  const bool use_fixed = !track.keep_note_channels;
  for (const ClipState& clip : track.clips) {
    const clip_content::Midi* midi = midi_content(clip);
    if (clip.muted || midi == nullptr) continue;
    const std::span<const MidiNote> notes = midi->notes;
    const ChannelOnsets onsets = notes_by_channel(notes, use_fixed, track_channel);
    const std::vector<PitchVoice> voices = build_pitch_voices(notes, midi->articulation_points);
    std::vector<std::optional<std::size_t>> note_voice(notes.size());
    for (std::size_t v = 0; v < voices.size(); ++v) {
      for (const std::size_t i : voices[v].notes) note_voice[i] = v;
    }
    EngineNoteContext context;
    context.notes = notes;
    context.use_fixed_channel = use_fixed;
    context.fixed_channel = track_channel;
    context.changes = midi->articulation_points;
    context.onsets = &onsets;
    context.voices = voices;
    context.note_voice = note_voice;
    context.project_bpm = static_cast<double>(state.bpm);

    EngineMidiClip out;
    out.id = clip.id;
    out.track_id = std::string(report_track_id);
    out.start_beat = std::fmax(static_cast<double>(clip.start_beat), 0.0);
    out.length_beats = std::fmax(static_cast<double>(clip.length_beats), 0.0);
    out.mpe = track.mpe;
    for (std::size_t i = 0; i < notes.size(); ++i) {
      if (notes[i].muted) continue;
      out.notes.push_back(build_engine_midi_note(notes[i], i, context));
    }
    for (const ControllerLane& lane : midi->controller_lanes) {
      if (lane.points.empty()) continue;
      std::uint16_t number = 0;
      switch (lane.kind) {
        case kControllerLaneControlChange:
          number = lane.controller;
          break;
        case kControllerLanePitchBend:
          number = 129;
          break;
        case kControllerLaneChannelPressure:
          number = 128;
          break;
        default:
          continue;  // the unplayed kind and unknown kinds
      }
      EngineMidiController controller;
      controller.controller = number;
      controller.channel = track_channel;
      controller.points.reserve(lane.points.size());
      for (const ControllerPoint& p : lane.points) {
        controller.points.push_back(
            EngineControllerPoint{std::fmax(static_cast<double>(p.beat), 0.0), std::clamp(p.value, 0.0f, 1.0f)});
      }
      out.controllers.push_back(std::move(controller));
    }
    clips.push_back(std::move(out));
  }
  return clips;
}

}  // namespace tovel_ui

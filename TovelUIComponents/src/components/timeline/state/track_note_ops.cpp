#include "components/timeline/state/track_note_ops.h"

#include <algorithm>
#include <cmath>

#include "components/timeline/state/track_clip_ops.h"
#include "components/timeline/waveform_cache/waveform_cache_registry.h"
#include "tempo_map/tempo_map.h"

namespace tovel_ui {
namespace {

const TrackState* find_in(std::span<const TrackState> tracks, std::string_view id) {
  for (const TrackState& t : tracks) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

bool contains(std::span<const std::uint64_t> ids, std::uint64_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

float clamp_unit(float x) { return std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f); }

// The signature in force at beat 0: the last point at most 0.000001, the first when none is.
TimeSignature signature_at_zero(const std::vector<TimeSignaturePoint>& points) {
  if (points.empty()) return {};
  const TimeSignaturePoint* found = &points.front();
  for (const auto& p : points) {
    if (p.beat <= 0.000001) found = &p;
  }
  return {found->numerator, found->denominator};
}

}  // namespace

std::optional<std::string> instrument_track_id(std::span<const TrackState> tracks, std::string_view track_id) {
  const TrackState* track = find_in(tracks, track_id);
  if (track == nullptr) return std::nullopt;
  if (track->kind == TrackKind::Instrument) return track->id;
  if (track->kind != TrackKind::Midi) return std::nullopt;
  const auto* to = std::get_if<track_output::ToInstrumentTrack>(&track->output);
  if (to == nullptr) return std::nullopt;
  const TrackState* target = find_in(tracks, to->track_id);
  if (target == nullptr || target->kind != TrackKind::Instrument) return std::nullopt;
  return target->id;
}

bool set_track_parent_folder(TimelineState& timeline, std::string_view track_id, std::string_view group_id) {
  if (track_id == group_id) return false;
  auto& tracks = timeline.tracks;
  const auto group_it =
      std::find_if(tracks.begin(), tracks.end(), [&](const TrackState& t) { return t.kind == TrackKind::Group && t.id == group_id; });
  if (group_it == tracks.end()) return false;
  const auto index = timeline.track_index(track_id);
  if (!index || tracks[*index].kind == TrackKind::Group) return false;

  const std::size_t old_index = *index;
  const std::optional<std::string> old_parent = tracks[old_index].parent_id;
  TrackState moved = std::move(tracks[old_index]);
  tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(old_index));
  moved.parent_id = std::string(group_id);

  // After the group track and the run of its children that follows it.
  std::size_t at = 0;
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].kind == TrackKind::Group && tracks[i].id == group_id) {
      at = i + 1;
      break;
    }
  }
  while (at < tracks.size() && tracks[at].parent_id && *tracks[at].parent_id == group_id) ++at;
  tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
  timeline.track_drag = TrackDragState{};
  after_model_operation(timeline);
  return at != old_index || !old_parent || *old_parent != group_id;
}

std::optional<MidiNote> find_midi_note(std::span<const TrackState> tracks, std::string_view clip_id,
                                       std::uint64_t note_id) {
  for (const TrackState& t : tracks) {
    for (const ClipState& c : t.clips) {
      if (c.id != clip_id) continue;
      const clip_content::Midi* midi = midi_content(c);
      if (midi == nullptr) continue;
      for (const MidiNote& n : midi->notes) {
        if (n.id == note_id) return n;
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

void set_notes_velocity(std::vector<TrackState>& tracks, std::string_view clip_id,
                        std::span<const std::uint64_t> note_ids, std::uint8_t velocity) {
  bump_note_edit_counter();
  ClipState* clip = find_midi_clip(tracks, clip_id);
  if (clip == nullptr) return;
  const std::uint8_t v = velocity == 0 ? 1 : std::min<std::uint8_t>(velocity, 127);
  for (MidiNote& n : midi_content(*clip)->notes) {
    if (contains(note_ids, n.id) && n.velocity != v) n.velocity = v;
  }
  after_tracks_operation(tracks);
}

void set_notes_level(std::vector<TrackState>& tracks, std::string_view clip_id, std::span<const std::uint64_t> note_ids,
                     float level) {
  bump_note_edit_counter();
  ClipState* clip = find_midi_clip(tracks, clip_id);
  if (clip == nullptr) return;
  const float h = clamp_unit(level);
  for (MidiNote& n : midi_content(*clip)->notes) {
    if (!contains(note_ids, n.id)) continue;
    const NoteParameters old = n.parameters.value_or(NoteParameters{{0.5f, 0.5f, 0.5f, 0.5f, 0.0f}, false});
    const float delta = h - clamp_unit(old.values[0]);
    NoteParameters next = old;
    next.values[0] = h;
    for (int k = 1; k < 4; ++k) next.values[k] = clamp_unit(old.values[k] + delta);
    next.values[4] = 0.0f;
    next.flag = true;
    if (n.parameters && old.flag && old.values[4] == 0.0f &&
        std::equal(std::begin(old.values), std::begin(old.values) + 4, std::begin(next.values))) {
      continue;
    }
    n.parameters = next;
  }
  after_tracks_operation(tracks);
}

std::uint16_t snap_time_signature_denominator(std::uint32_t denominator) noexcept {
  static constexpr std::uint16_t kAllowed[] = {1, 2, 4, 8, 16, 32};
  std::uint16_t best = 1;
  std::uint64_t best_distance = UINT64_MAX;
  for (const std::uint16_t d : kAllowed) {
    const std::uint64_t distance = denominator > d ? denominator - d : d - denominator;
    if (distance < best_distance) {
      best = d;
      best_distance = distance;
    }
  }
  return best;
}

bool set_time_signature(TimelineState& timeline, std::string_view point_id, std::uint32_t numerator,
                        std::uint32_t denominator) {
  auto& points = timeline.time_signature_points;
  const auto it = std::find_if(points.begin(), points.end(), [&](const TimeSignaturePoint& p) { return p.id == point_id; });
  if (it == points.end()) return false;
  it->numerator = static_cast<std::uint16_t>(numerator == 0 ? 1 : std::min<std::uint32_t>(numerator, 64));
  it->denominator = snap_time_signature_denominator(denominator);
  it->beat_grouping = tovel_engine::default_beat_grouping(it->numerator, it->denominator);
  ++timeline.time_signature_revision;
  timeline.time_signature = signature_at_zero(points);
  after_model_operation(timeline);
  return true;
}

PeakState peak_state_of_asset(std::string_view asset_id) {
  const std::optional<WaveformCacheEntry> entry = waveform_cache_registry().entry(asset_id);
  if (!entry) return peak_state::Absent{};
  if (std::holds_alternative<waveform_state::Ready>(entry->state) && entry->peaks) return peak_state::Ready{entry->peaks};
  if (const auto* failed = std::get_if<waveform_state::Failed>(&entry->state)) return peak_state::Failed{failed->message};
  if (std::holds_alternative<waveform_state::Loading>(entry->state)) {
    return peak_state::Building{entry->peaks, entry->loaded_tiles, std::max<std::uint64_t>(entry->expected_tiles, 1)};
  }
  return peak_state::Absent{};
}

}  // namespace tovel_ui

#include "components/timeline/state/timeline_state.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

#include "common/numbers.h"
#include "common/result.h"

namespace tovel_ui {

TrackState* find_track(std::vector<TrackState>& tracks, std::string_view id) noexcept {
  for (auto& t : tracks) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

ClipState* find_clip(std::vector<TrackState>& tracks, std::string_view clip_id) noexcept {
  for (auto& t : tracks) {
    for (auto& c : t.clips) {
      if (c.id == clip_id) return &c;
    }
  }
  return nullptr;
}

ClipState* find_midi_clip(std::vector<TrackState>& tracks, std::string_view clip_id) noexcept {
  for (auto& t : tracks) {
    for (auto& c : t.clips) {
      if (c.id == clip_id && is_midi_clip(c)) return &c;
    }
  }
  return nullptr;
}

TrackState* TimelineState::find_track(std::string_view id) noexcept { return tovel_ui::find_track(tracks, id); }

const TrackState* TimelineState::find_track(std::string_view id) const noexcept {
  for (const auto& t : tracks) {
    if (t.id == id) return &t;
  }
  return nullptr;
}

std::optional<std::size_t> TimelineState::track_index(std::string_view id) const noexcept {
  for (std::size_t i = 0; i < tracks.size(); ++i) {
    if (tracks[i].id == id) return i;
  }
  return std::nullopt;
}

ClipState* TimelineState::find_clip(std::string_view clip_id, TrackState** track_out) noexcept {
  for (auto& t : tracks) {
    for (auto& c : t.clips) {
      if (c.id == clip_id) {
        if (track_out) *track_out = &t;
        return &c;
      }
    }
  }
  return nullptr;
}

const ClipState* TimelineState::find_clip(std::string_view clip_id) const noexcept {
  for (const auto& t : tracks) {
    for (const auto& c : t.clips) {
      if (c.id == clip_id) return &c;
    }
  }
  return nullptr;
}

ClipState* TimelineState::find_midi_clip(std::string_view clip_id) noexcept {
  return tovel_ui::find_midi_clip(tracks, clip_id);
}

std::vector<InsertSlot>* TimelineState::insert_chain(std::string_view track_id) noexcept {
  if (track_id == "master") return &master_inserts;
  TrackState* t = find_track(track_id);
  return t ? &t->inserts : nullptr;
}

TrackOutput default_track_output(TrackKind kind) {
  if (kind == TrackKind::Midi || kind == TrackKind::Video) return track_output::None{};
  return track_output::Master{};
}

TrackMidiInput default_track_midi_input(TrackKind kind) {
  if (kind == TrackKind::Midi || kind == TrackKind::Instrument) return track_midi_input::AllInputs{};
  return track_midi_input::None{};
}

namespace {

float clamp_or(float v, float lo, float hi, float fallback) {
  if (std::isnan(v)) return fallback;
  return std::clamp(v, lo, hi);
}

}  // namespace

TrackState make_new_track(std::string id, std::string name, TrackColor color, float volume, float pan, bool armed,
                          std::uint8_t input_monitor, TrackKind kind) {
  TrackState t;
  t.id = std::move(id);
  t.name = std::move(name);
  t.color = color;
  t.volume = clamp_or(volume, 0.0f, 1.0f, kUnityFaderPosition);
  t.automated_volume = t.volume;
  t.pan = clamp_or(pan, -1.0f, 1.0f, 0.0f);
  t.armed = armed;
  t.input_monitor = input_monitor;
  t.kind = kind;
  t.output = default_track_output(kind);
  t.midi_input = default_track_midi_input(kind);
  return t;
}

// ---------------------------------------------------------------------------------------------
// Invariants

namespace {

bool same_float(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

template <class T, class KeyFn>
bool sorted_total_order(const std::vector<T>& list, KeyFn key) {
  for (std::size_t i = 1; i < list.size(); ++i) {
    if (hb::total_order_less(key(list[i]), key(list[i - 1]))) return false;
  }
  return true;
}

template <class T, class IdFn>
std::optional<std::string> duplicate_id(const std::vector<T>& list, IdFn id_of, std::string_view what) {
  std::unordered_set<std::string> seen;
  for (const auto& item : list) {
    std::string id = fmt::format("{}", id_of(item));
    if (!seen.insert(id).second) return fmt::format("duplicate {} id {}", what, id);
  }
  return std::nullopt;
}

// The signature in force at beat 0: the last point at most 0.000001, the first when none is.
TimeSignature signature_at_zero(const std::vector<TimeSignaturePoint>& points) {
  if (points.empty()) return {};
  const TimeSignaturePoint* found = &points.front();
  for (const auto& p : points) {
    if (p.beat <= 0.000001) found = &p;
  }
  return {found->numerator, found->denominator};
}

std::optional<std::string> check_clip(const ClipState& clip) {
  const auto* midi = midi_content(clip);
  if (!midi) return std::nullopt;
  for (const auto& n : midi->notes) {
    if (n.channel > 15) return fmt::format("clip {} note {} has channel {}", clip.id, n.id, n.channel);
  }
  if (auto d = duplicate_id(midi->notes, [](const MidiNote& n) { return n.id; }, "note")) {
    return fmt::format("clip {}: {}", clip.id, *d);
  }
  for (const auto& lane : midi->controller_lanes) {
    if (!sorted_total_order(lane.points, [](const ControllerPoint& p) { return p.beat; })) {
      return fmt::format("clip {} controller lane {}/{} is not sorted", clip.id, lane.kind, lane.controller);
    }
  }
  const auto& art = midi->articulation_points;
  for (std::size_t i = 1; i < art.size(); ++i) {
    int c = hb::total_order_compare(art[i - 1].beat, art[i].beat);
    if (c > 0 || (c == 0 && art[i - 1].id > art[i].id)) {
      return fmt::format("clip {} articulation points are not sorted", clip.id);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> check_track_invariants(const std::vector<TrackState>& tracks) {
  if (auto d = duplicate_id(tracks, [](const TrackState& t) { return t.id; }, "track")) return d;
  std::unordered_set<std::string> clip_ids;
  for (const auto& t : tracks) {
    for (const auto& c : t.clips) {
      if (!clip_ids.insert(c.id).second) return fmt::format("duplicate clip id {}", c.id);
      if (auto e = check_clip(c)) return e;
    }
    if (auto d = duplicate_id(t.inserts, [](const InsertSlot& s) { return s.id; }, "insert")) return d;
    if (auto d = duplicate_id(t.sends, [](const TrackSend& s) { return s.id; }, "send")) return d;
    if (auto d = duplicate_id(t.takes, [](const TrackTake& s) { return s.id; }, "take")) return d;
    if (!t.automation_read || !track_has_read_volume_lane(t)) {
      if (!same_float(t.automated_volume, t.volume)) {
        return fmt::format("track {} plays volume {} while its fader is {}", t.id, t.automated_volume, t.volume);
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> check_invariants(const TimelineState& s) {
  if (!sorted_total_order(s.tempo_points, [](const TempoPoint& p) { return p.beat; })) {
    return std::string("tempo points are not sorted by beat");
  }
  if (!sorted_total_order(s.time_signature_points, [](const TimeSignaturePoint& p) { return p.beat; })) {
    return std::string("time-signature points are not sorted by beat");
  }
  if (!sorted_total_order(s.markers, [](const Marker& m) { return m.beat; })) {
    return std::string("markers are not sorted by beat");
  }
  if (s.time_signature != signature_at_zero(s.time_signature_points)) {
    return fmt::format("time signature {}/{} differs from the point at beat 0", s.time_signature.numerator,
                       s.time_signature.denominator);
  }
  for (const auto& [id, h] : s.track_heights) {
    if (std::fabs(h - kDefaultTrackHeight) < 0.01f) return fmt::format("default height stored for {}", id);
  }
  if (auto d = duplicate_id(s.tempo_points, [](const TempoPoint& p) { return p.id; }, "tempo point")) return d;
  if (auto d = duplicate_id(s.time_signature_points, [](const TimeSignaturePoint& p) { return p.id; },
                            "time-signature point")) {
    return d;
  }
  if (auto d = duplicate_id(s.markers, [](const Marker& p) { return p.id; }, "marker")) return d;
  if (auto d = duplicate_id(s.regions, [](const Region& p) { return p.id; }, "region")) return d;
  if (auto d = duplicate_id(s.song_text, [](const SongTextEvent& p) { return p.id; }, "song-text")) return d;
  if (auto d = duplicate_id(s.audio_connections, [](const AudioConnection& p) { return p.id; }, "connection")) {
    return d;
  }
  if (auto d = duplicate_id(s.master_inserts, [](const InsertSlot& p) { return p.id; }, "master insert")) return d;
  return check_track_invariants(s.tracks);
}

namespace {
std::atomic<bool> g_invariant_checks{false};
}

void set_invariant_checks(bool on) noexcept { g_invariant_checks.store(on, std::memory_order_relaxed); }
bool invariant_checks_enabled() noexcept { return g_invariant_checks.load(std::memory_order_relaxed); }

void after_model_operation(const TimelineState& state) {
  if (!invariant_checks_enabled()) return;
  if (auto e = check_invariants(state)) hb::fatal("timeline invariant broken: " + *e);
}

void after_tracks_operation(const std::vector<TrackState>& tracks) {
  if (!invariant_checks_enabled()) return;
  if (auto e = check_track_invariants(tracks)) hb::fatal("timeline invariant broken: " + *e);
}

}  // namespace tovel_ui

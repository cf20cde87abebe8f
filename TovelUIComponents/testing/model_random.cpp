#include "model_random.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "common/numbers.h"
#include "commands/automation_sync.h"
#include "commands/edit_queue.h"
#include "commands/track_sends.h"
#include "components/timeline/state/timeline_ids.h"
#include "components/timeline/state/track_clip_ops.h"
#include "plugin_editor_shells/recorded_takes.h"

namespace tovel_ui::model_testing {

namespace {

std::atomic<std::uint64_t> g_fresh{1};
thread_local bool t_damaged_values = true;

TimelineEditQueue& sequence_queue() {
  static TimelineEditQueue queue;
  return queue;
}

template <class T>
const T& pick(const std::vector<T>& list, Rng& rng) {
  return list[random_index(rng, list.size())];
}

std::vector<const ClipState*> all_clips(const TimelineState& s) {
  std::vector<const ClipState*> out;
  for (const auto& t : s.tracks) {
    for (const auto& c : t.clips) out.push_back(&c);
  }
  return out;
}

const ClipState* find_clip_const(const TimelineState& s, std::string_view id, std::string* track_id = nullptr) {
  for (const auto& t : s.tracks) {
    for (const auto& c : t.clips) {
      if (c.id == id) {
        if (track_id) *track_id = t.id;
        return &c;
      }
    }
  }
  return nullptr;
}

const clip_content::Midi* midi_of(const TimelineState& s, std::string_view clip_id) {
  for (const auto& t : s.tracks) {
    for (const auto& c : t.clips) {
      if (c.id == clip_id && is_midi_clip(c)) return midi_content(c);
    }
  }
  return nullptr;
}

std::vector<MidiNote> existing_notes_changed(const TimelineState& s, std::string_view clip_id, Rng& rng) {
  std::vector<MidiNote> out;
  const auto* midi = midi_of(s, clip_id);
  if (!midi || midi->notes.empty()) return out;
  std::size_t n = 1 + random_index(rng, 3);
  for (std::size_t i = 0; i < n; ++i) {
    MidiNote note = pick(midi->notes, rng);
    MidiNote changed = random_note(rng, note.id);
    out.push_back(changed);
  }
  if (random_index(rng, 5) == 0) out.push_back(random_note(rng, next_note_id()));  // an id the clip lacks
  return out;
}

std::vector<MidiNote> notes_before(const TimelineState& s, std::string_view clip_id,
                                   const std::vector<MidiNote>& notes) {
  std::vector<MidiNote> out;
  const auto* midi = midi_of(s, clip_id);
  if (!midi) return out;
  for (const auto& n : notes) {
    for (const auto& held : midi->notes) {
      if (held.id == n.id) {
        out.push_back(held);
        break;
      }
    }
  }
  return out;
}

SongTextEvent random_song_text(Rng& rng, std::string id) {
  SongTextEvent e;
  e.id = std::move(id);
  e.beat = random_double(rng, -2.0, 64.0);
  switch (random_index(rng, 3)) {
    case 0: e.kind = song_text_kind::Chord{random_bool(rng) ? "Am7" : "  "}; break;
    case 1: e.kind = song_text_kind::Lyric{"la la", 1, true, random_double(rng, 0, 4), {{"la", 1.0, std::nullopt}}}; break;
    default: e.kind = song_text_kind::Section{"Refrain", 3, "x2"}; break;
  }
  return e;
}

}  // namespace

float random_float(Rng& rng, float lo, float hi) {
  if (!t_damaged_values) return std::uniform_real_distribution<float>(lo, hi)(rng);
  switch (random_index(rng, 24)) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return std::numeric_limits<float>::infinity();
    case 2: return -std::numeric_limits<float>::infinity();
    case 3: return -0.0f;
    case 4: return hi * 1000.0f + 1.0f;
    case 5: return lo - 1000.0f;
    default: return std::uniform_real_distribution<float>(lo, hi)(rng);
  }
}

double random_double(Rng& rng, double lo, double hi) {
  if (!t_damaged_values) return std::uniform_real_distribution<double>(lo, hi)(rng);
  switch (random_index(rng, 24)) {
    case 0: return std::numeric_limits<double>::quiet_NaN();
    case 1: return std::numeric_limits<double>::infinity();
    case 2: return -std::numeric_limits<double>::infinity();
    case 3: return -0.0;
    default: return std::uniform_real_distribution<double>(lo, hi)(rng);
  }
}

bool random_bool(Rng& rng) { return (rng() & 1) != 0; }
std::size_t random_index(Rng& rng, std::size_t n) { return static_cast<std::size_t>(rng() % n); }

std::string fresh_id(std::string_view prefix) {
  return std::string(prefix) + "rnd-" + std::to_string(g_fresh.fetch_add(1));
}

std::string pick_track_id(const TimelineState& s, Rng& rng) {
  if (s.tracks.empty() || random_index(rng, 10) == 0) return random_bool(rng) ? "master" : "track-missing";
  return pick(s.tracks, rng).id;
}

std::string pick_clip_id(const TimelineState& s, Rng& rng) {
  auto clips = all_clips(s);
  if (clips.empty() || random_index(rng, 10) == 0) return "clip-missing";
  return pick(clips, rng)->id;
}

std::string pick_midi_clip_id(const TimelineState& s, Rng& rng) {
  std::vector<const ClipState*> midi;
  for (const auto* c : all_clips(s)) {
    if (is_midi_clip(*c)) midi.push_back(c);
  }
  if (midi.empty() || random_index(rng, 8) == 0) return pick_clip_id(s, rng);
  return pick(midi, rng)->id;
}

MidiNote random_note(Rng& rng, std::uint64_t id) {
  MidiNote n;
  n.id = id;
  n.start_beat = random_float(rng, -1.0f, 16.0f);
  n.length_beats = random_float(rng, 0.0f, 4.0f);
  n.pitch = static_cast<std::uint8_t>(rng() % 128);
  n.velocity = static_cast<std::uint8_t>(1 + rng() % 127);
  n.channel = static_cast<std::uint8_t>(rng() % 20);  // now and then above 15
  n.muted = random_bool(rng);
  n.articulation = static_cast<std::uint8_t>(rng() % 10);
  if (random_bool(rng)) {
    n.pitch_curve = std::vector<PitchCurvePoint>{{next_pitch_point_id(), 0.0f, random_float(rng, -2400, 2400), 1}};
  }
  n.expression.pitch = {{0.0f, random_float(rng, -1, 1), 0}};
  return n;
}

ClipState random_clip(Rng& rng, std::string id) {
  ClipState c;
  c.id = std::move(id);
  c.name = "clip";
  c.start_beat = random_float(rng, 0.0f, 64.0f);
  c.length_beats = random_float(rng, 0.25f, 16.0f);
  c.settings.time_ratio = random_double(rng, 0.5, 2.0);
  switch (random_index(rng, 4)) {
    case 0: c.content = clip_content::Audio{"asset-1", std::string("a.wav")}; break;
    case 1: {
      clip_content::Midi midi;
      std::size_t n = random_index(rng, 6);
      for (std::size_t i = 0; i < n; ++i) {
        midi.notes.push_back(random_note(rng, next_note_id()));
        midi.notes.back().channel = static_cast<std::uint8_t>(midi.notes.back().channel % 16);
      }
      c.content = std::move(midi);
      break;
    }
    case 2: c.content = clip_content::Video{"asset-v", std::nullopt}; break;
    default: c.content = clip_content::Empty{}; break;
  }
  return c;
}

AutomationLane random_lane(Rng& rng) {
  AutomationLane lane;
  lane.id = fresh_id("lane-");
  lane.name = "lane";
  switch (random_index(rng, 5)) {
    case 0: lane.target = automation_target::TrackVolume{}; break;
    case 1: lane.target = automation_target::TrackPan{}; break;
    case 2: lane.target = automation_target::TrackMute{}; break;
    case 3: lane.target = automation_target::PluginParameter{"insert-1", "p", "Param"}; break;
    default: lane.target = automation_target::Send{"send-1"}; break;
  }
  lane.enabled = random_bool(rng);
  std::size_t n = random_index(rng, 4);
  float beat = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    beat += 1.0f;
    lane.points.push_back({next_automation_point_id(), beat, random_float(rng, 0, 1), random_float(rng, -1, 1),
                           static_cast<std::uint8_t>(rng() % 4), false});
  }
  return lane;
}

InsertSlot random_insert(Rng& rng, std::string id) {
  InsertSlot slot;
  slot.id = std::move(id);
  slot.display_name = "Plug";
  slot.class_id = "cls";
  slot.state = std::make_shared<const std::vector<std::uint8_t>>(1 + random_index(rng, 16), std::uint8_t{7});
  return slot;
}

TimelineState make_random_state(Rng& rng, bool damaged_values) {
  struct Restore {
    bool old = t_damaged_values;
    ~Restore() { t_damaged_values = old; }
  } restore;
  t_damaged_values = damaged_values;
  TimelineState s;
  const TrackKind kinds[] = {TrackKind::Audio, TrackKind::Midi,  TrackKind::Instrument, TrackKind::Bus,
                             TrackKind::Return, TrackKind::Group, TrackKind::Video};
  std::size_t n = 3 + random_index(rng, 6);
  for (std::size_t i = 0; i < n; ++i) {
    TrackKind kind = kinds[random_index(rng, std::size(kinds))];
    TrackState t = make_new_track(next_track_id(s.tracks), "Track", {0.5f, 0.5f, 0.5f, 1.0f},
                                  kUnityFaderPosition, 0.0f, false, 0, kind);
    t.timebase = static_cast<std::uint8_t>(random_index(rng, 2));
    if (track_kind_holds_clips(kind)) {
      std::size_t clips = random_index(rng, 4);
      for (std::size_t c = 0; c < clips; ++c) t.clips.push_back(random_clip(rng, fresh_id("clip-")));
    }
    std::size_t lanes = random_index(rng, 3);
    for (std::size_t l = 0; l < lanes; ++l) t.automation_lanes.push_back(random_lane(rng));
    std::size_t inserts = random_index(rng, 3);
    for (std::size_t k = 0; k < inserts; ++k) t.inserts.push_back(random_insert(rng, next_insert_id(t.inserts, t.id)));
    s.tracks.push_back(std::move(t));
  }
  for (std::size_t i = 0; i < s.tracks.size(); ++i) {
    if (s.tracks[i].kind != TrackKind::Group) continue;
    for (std::size_t j = 0; j < s.tracks.size(); ++j) {
      if (j != i && random_bool(rng)) s.tracks[j].parent_id = s.tracks[i].id;
    }
  }
  for (auto& t : s.tracks) {
    for (const auto& r : s.tracks) {
      if (random_bool(rng)) add_track_send(s.tracks, t.id, r.id);
    }
    if (!t.clips.empty()) add_recorded_take(s.tracks, t.id, t.clips.front().id, "09:05");
  }
  s.master_inserts.push_back(random_insert(rng, next_insert_id(s.master_inserts, "master")));
  s.tempo_points = {{fresh_id("tempo-"), 0.0, 120.0, 0}, {fresh_id("tempo-"), 8.0, 90.0, 1}};
  s.time_signature_points = {{fresh_id("ts-"), {}, 0.0, 3, 4}};
  s.time_signature = {3, 4};
  s.markers = {{fresh_id("marker-"), "Marker 1", "#ff0000", 4.0}};
  s.playhead_beat = random_double(rng, 0, 16);
  apply_volume_automation_at_beat(s, static_cast<float>(s.playhead_beat), "test");
  return s;
}


TimelineEdit random_edit(const TimelineState& s, std::uint8_t kind, Rng& rng) {
  using namespace timeline_edit;
  switch (kind) {
    case 0: return AddClip{random_clip(rng, fresh_id("clip-")), pick_track_id(s, rng)};
    case 1: {
      AddClips e;
      std::size_t n = random_index(rng, 4);
      for (std::size_t i = 0; i < n; ++i) e.clips.push_back({pick_track_id(s, rng), random_clip(rng, fresh_id("clip-"))});
      return e;
    }
    case 2: {
      std::string track_id;
      std::string id = pick_clip_id(s, rng);
      const ClipState* c = find_clip_const(s, id, &track_id);
      return RemoveClip{c ? *c : random_clip(rng, id), track_id};
    }
    case 3: {
      std::string track_id;
      std::string id = pick_clip_id(s, rng);
      const ClipState* c = find_clip_const(s, id, &track_id);
      ClipState before = c ? *c : random_clip(rng, id);
      ClipState after = before;
      after.start_beat = random_float(rng, 0, 32);
      if (random_index(rng, 4) == 0) after.id = fresh_id("clip-");
      std::string after_track = random_index(rng, 4) == 0 ? pick_track_id(s, rng) : track_id;
      return ReplaceClip{before, track_id, after, after_track};
    }
    case 4: {
      RemoveClips e;
      std::size_t n = random_index(rng, 4);
      for (std::size_t i = 0; i < n; ++i) {
        std::string track_id;
        std::string id = pick_clip_id(s, rng);
        const ClipState* c = find_clip_const(s, id, &track_id);
        e.clips.push_back({c ? *c : random_clip(rng, id), track_id});
      }
      return e;
    }
    case 5: {
      std::string track_id;
      std::string id = pick_clip_id(s, rng);
      const ClipState* c = find_clip_const(s, id, &track_id);
      SplitClip e{c ? *c : random_clip(rng, id), track_id, {}};
      std::size_t n = random_index(rng, 4);
      for (std::size_t i = 0; i < n; ++i) {
        ClipState part = e.clip;
        part.id = fresh_id("clip-");
        part.start_beat += static_cast<float>(i);
        e.parts.push_back({random_index(rng, 5) == 0 ? pick_track_id(s, rng) : track_id, part});
      }
      return e;
    }
    case 6: {
      std::string id = pick_track_id(s, rng);
      RemoveTrack e;
      if (auto idx = s.track_index(id)) {
        e.track = s.tracks[*idx];
        e.index = *idx;
        if (auto it = s.track_heights.find(id); it != s.track_heights.end()) e.height = it->second;
        for (const auto& t : s.tracks) {
          if (t.parent_id && *t.parent_id == id) e.child_ids.push_back(t.id);
        }
      } else {
        e.track.id = id;
      }
      return e;
    }
    case 7: {
      std::string clip = pick_midi_clip_id(s, rng);
      const auto* midi = midi_of(s, clip);
      std::uint64_t id = midi && !midi->notes.empty() && random_index(rng, 4) == 0 ? pick(midi->notes, rng).id
                                                                                      : next_note_id();
      return AddNote{clip, random_note(rng, id)};
    }
    case 8: {
      AddNotes e{pick_midi_clip_id(s, rng), {}};
      std::size_t n = random_index(rng, 5);
      for (std::size_t i = 0; i < n; ++i) e.notes.push_back(random_note(rng, next_note_id()));
      if (!e.notes.empty() && random_bool(rng)) e.notes.push_back(e.notes.front());
      return e;
    }
    case 9: {
      std::string clip = pick_midi_clip_id(s, rng);
      DeleteNotes e{clip, {}};
      if (const auto* midi = midi_of(s, clip); midi && !midi->notes.empty()) {
        std::size_t n = random_index(rng, 3);
        for (std::size_t i = 0; i < n; ++i) e.notes.push_back(pick(midi->notes, rng));
      }
      return e;
    }
    case 10: {
      std::string clip = pick_midi_clip_id(s, rng);
      SetNotesMuted e{clip, {}, random_bool(rng)};
      if (const auto* midi = midi_of(s, clip); midi && !midi->notes.empty()) {
        const auto& n = pick(midi->notes, rng);
        e.notes.push_back({n.id, n.muted});
      }
      return e;
    }
    case 11: {
      std::string clip = pick_midi_clip_id(s, rng);
      auto notes = existing_notes_changed(s, clip, rng);
      auto before = notes_before(s, clip, notes);
      return UpdateNotes{clip, std::move(notes), std::move(before)};
    }
    case 12: {
      std::string a = pick_midi_clip_id(s, rng);
      std::string b = pick_midi_clip_id(s, rng);
      auto na = existing_notes_changed(s, a, rng);
      auto nb = existing_notes_changed(s, b, rng);
      auto ba = notes_before(s, a, na);
      auto bb = notes_before(s, b, nb);
      return UpdateNotesInTwoClips{a, std::move(na), b, std::move(nb), std::move(ba), std::move(bb)};
    }
    case 13: {
      std::string id = pick_track_id(s, rng);
      RestoreAutomationLanes e{id, {}, {}};
      std::size_t n = random_index(rng, 3);
      for (std::size_t i = 0; i < n; ++i) e.lanes.push_back(random_lane(rng));
      for (const auto& t : s.tracks) {
        if (t.id == id) {
          e.before = t.automation_lanes;
          break;
        }
      }
      return e;
    }
    case 14: {
      SetControllerLanePoints e{pick_midi_clip_id(s, rng), static_cast<std::uint8_t>(rng() % 4),
                                static_cast<std::uint8_t>(rng() % 3), {}, {}};
      std::size_t n = random_index(rng, 4);
      for (std::size_t i = 0; i < n; ++i) {
        e.points.push_back({next_controller_point_id(), random_float(rng, 0, 8), random_float(rng, 0, 1)});
      }
      return e;
    }
    case 15: {
      SetArticulationPoints e{pick_midi_clip_id(s, rng), {}, {}};
      std::size_t n = random_index(rng, 4);
      for (std::size_t i = 0; i < n; ++i) {
        e.points.push_back({next_articulation_point_id(), random_float(rng, 0, 8), static_cast<std::uint8_t>(rng() % 10)});
      }
      if (const auto* midi = midi_of(s, e.clip_id)) e.before = midi->articulation_points;
      return e;
    }
    case 16: {
      std::string clip = pick_midi_clip_id(s, rng);
      SplitNote e{clip, random_note(rng, next_note_id()), {}};
      if (const auto* midi = midi_of(s, clip); midi && !midi->notes.empty()) e.note = pick(midi->notes, rng);
      e.parts = {random_note(rng, next_note_id()), random_note(rng, next_note_id())};
      return e;
    }
    case 17: {
      std::string clip = pick_clip_id(s, rng);
      SetClipSettings e;
      e.clip_id = clip;
      e.settings.time_ratio = random_double(rng, 0.5, 2);
      e.settings.stretch_mode = static_cast<std::uint8_t>(rng() % 5);
      e.settings.source_bpm = random_double(rng, 60, 180);
      e.length_beats = random_float(rng, 0, 16);
      if (const ClipState* c = find_clip_const(s, clip)) {
        e.before = c->settings;
        e.before_length_beats = c->length_beats;
      }
      return e;
    }
    case 18:
    case 19: {
      std::string id = pick_track_id(s, rng);
      std::vector<std::string> ids;
      std::vector<std::string> before;
      const TrackState* t = nullptr;
      for (const auto& tr : s.tracks) {
        if (tr.id == id) {
          t = &tr;
          break;
        }
      }
      if (kind == 18) {
        const auto& chain = id == "master" ? s.master_inserts : (t ? t->inserts : s.master_inserts);
        for (const auto& slot : chain) before.push_back(slot.id);
      } else if (t) {
        for (const auto& send : t->sends) before.push_back(send.id);
      }
      ids = before;
      std::shuffle(ids.begin(), ids.end(), rng);
      if (random_bool(rng)) ids.push_back("missing-id");
      if (kind == 18) return SetInsertOrder{id, ids, before};
      return SetSendOrder{id, ids, before};
    }
    case 20: {
      SetTrackHeights e;
      std::size_t n = random_index(rng, 3);
      for (std::size_t i = 0; i < n; ++i) {
        std::string id = pick_track_id(s, rng);
        float h = random_index(rng, 3) == 0 ? 96.005f : random_float(rng, 20, 400);
        e.heights.push_back({id, h});
        auto it = s.track_heights.find(id);
        e.before.push_back({id, it == s.track_heights.end() ? 96.0f : it->second});
      }
      return e;
    }
    case 21:
    case 22: {
      std::string id = pick_track_id(s, rng);
      float before = 0.0f;
      for (const auto& t : s.tracks) {
        if (t.id == id) {
          before = kind == 21 ? t.volume : t.pan;
          break;
        }
      }
      if (kind == 21) return ChangeTrackVolume{id, random_float(rng, 0, 1), before};
      return ChangeTrackPan{id, random_float(rng, -1, 1), before};
    }
    case 23: {
      std::string id = pick_track_id(s, rng);
      bool before = true;
      for (const auto& t : s.tracks) {
        if (t.id == id) before = t.automation_read;
      }
      return SetAutomationRead{id, random_bool(rng), before};
    }
    case 24: {
      std::string id = pick_track_id(s, rng);
      MpeTrackConfiguration mpe{static_cast<MpeMode>(rng() % 4), static_cast<std::uint8_t>(rng() % 20),
                                random_float(rng, 1, 96), random_float(rng, 1, 96)};
      MpeTrackConfiguration before;
      for (const auto& t : s.tracks) {
        if (t.id == id) before = t.mpe;
      }
      return SetTrackMpe{id, mpe, before};
    }
    case 25: {
      ChangeSongText e;
      if (!s.song_text.empty() && random_bool(rng)) {
        const auto& old = pick(s.song_text, rng);
        e.before.push_back(old);
        SongTextEvent changed = random_song_text(rng, old.id);
        e.after.push_back(changed);
      }
      std::size_t n = random_index(rng, 3);
      for (std::size_t i = 0; i < n; ++i) e.after.push_back(random_song_text(rng, fresh_id("song-text-")));
      if (!e.after.empty() && random_index(rng, 4) == 0) e.after.push_back(e.after.front());  // repeated id
      return e;
    }
    case 26: {
      SetTempoPoints e;
      std::size_t n = random_index(rng, 4);
      for (std::size_t i = 0; i < n; ++i) {
        e.points.push_back({fresh_id("tempo-"), random_double(rng, 0, 32), random_double(rng, 20, 999),
                            static_cast<std::uint8_t>(rng() % 4)});
      }
      hb::stable_sort_total_order(e.points, [](const TempoPoint& p) { return p.beat; });
      e.bpm = random_float(rng, 20, 999);
      e.before = s.tempo_points;
      e.before_bpm = s.bpm;
      return e;
    }
    case 27: {
      SetTimeSignaturePoints e;
      std::size_t n = random_index(rng, 3);
      for (std::size_t i = 0; i < n; ++i) {
        e.points.push_back({fresh_id("ts-"), {}, random_double(rng, 0, 32), static_cast<std::uint16_t>(1 + rng() % 64),
                            static_cast<std::uint16_t>(1u << (rng() % 6))});
      }
      e.before = s.time_signature_points;
      return e;
    }
    case 28: {
      SetMarkers e;
      std::size_t n = random_index(rng, 3);
      for (std::size_t i = 0; i < n; ++i) e.markers.push_back({fresh_id("marker-"), "Marker", "#00ff00", random_double(rng, 0, 32)});
      e.before = s.markers;
      return e;
    }
    case 29: {
      SetRegions e;
      std::size_t n = random_index(rng, 3);
      for (std::size_t i = 0; i < n; ++i) {
        e.regions.push_back({fresh_id("region-"), "R", "#0000ff", random_double(rng, 0, 8), random_double(rng, 8, 16)});
      }
      e.before = s.regions;
      return e;
    }
    default: {
      SetRulerHeights e;
      e.heights.tempo = random_float(rng, 28, 240);
      if (random_bool(rng)) e.heights.markers = random_float(rng, 28, 240);
      e.before = s.ruler_heights;
      return e;
    }
  }
}

std::vector<ModelOperation> core_model_operations() {
  std::vector<ModelOperation> ops;
  for (std::uint8_t kind = 0; kind < TimelineEdit::kKindCount; ++kind) {
    ops.push_back({fmt::format("edit {}", timeline_edit_kind_name(kind)), [kind](TimelineState& s, Rng& rng) {
                     TimelineEdit edit = random_edit(s, kind, rng);
                     edit.apply(s);
                     sequence_queue().push(std::move(edit));
                   }});
  }
  ops.push_back({"undo", [](TimelineState& s, Rng&) { sequence_queue().undo(s); }});
  ops.push_back({"redo", [](TimelineState& s, Rng&) { sequence_queue().redo(s); }});
  ops.push_back({"remove_clip", [](TimelineState& s, Rng& rng) { s.remove_clip(pick_clip_id(s, rng)); }});
  ops.push_back({"insert_clip_into_track", [](TimelineState& s, Rng& rng) {
                   insert_clip_into_track(s.tracks, random_clip(rng, fresh_id("clip-")), pick_track_id(s, rng));
                 }});
  ops.push_back({"clip_ensure_controller_lane", [](TimelineState& s, Rng& rng) {
                   clip_ensure_controller_lane(s.tracks, pick_midi_clip_id(s, rng),
                                               static_cast<std::uint8_t>(rng() % 4),
                                               static_cast<std::uint8_t>(rng() % 128));
                 }});
  ops.push_back({"set_track_volume_sync_automation", [](TimelineState& s, Rng& rng) {
                   set_track_volume_sync_automation(s.tracks, pick_track_id(s, rng), random_float(rng, 0, 1));
                 }});
  ops.push_back({"extend_midi_clip_to_notes", [](TimelineState& s, Rng& rng) {
                   s.snap_enabled = random_bool(rng);
                   s.grid_kind = static_cast<std::uint8_t>(rng() % 11);
                   s.adaptive_grid_step = random_double(rng, 0.01, 4);
                   s.extend_midi_clip_to_notes(pick_midi_clip_id(s, rng));
                 }});
  ops.push_back({"move_track_to_index", [](TimelineState& s, Rng& rng) {
                   s.move_track_to_index(pick_track_id(s, rng), random_index(rng, s.tracks.size() + 3));
                 }});
  ops.push_back({"add_track_send", [](TimelineState& s, Rng& rng) {
                   add_track_send(s.tracks, pick_track_id(s, rng), pick_track_id(s, rng));
                 }});
  ops.push_back({"add_recorded_take", [](TimelineState& s, Rng& rng) {
                   std::string track = pick_track_id(s, rng);
                   std::string clip = pick_clip_id(s, rng);
                   add_recorded_take(s.tracks, track, clip, "12:00");
                 }});
  ops.push_back({"playhead", [](TimelineState& s, Rng& rng) { s.playhead_beat = random_double(rng, -4, 64); }});
  return ops;
}

SequenceReport run_random_model_sequence(std::uint64_t seed, std::size_t steps,
                                         const std::vector<ModelOperation>& ops) {
  SequenceReport report;
  report.runs_per_operation.assign(ops.size(), 0);
  // Every model operation inside a step checks the invariants too (stopping the program).
  struct HookOn {
    bool old = invariant_checks_enabled();
    HookOn() { set_invariant_checks(true); }
    ~HookOn() { set_invariant_checks(old); }
  } hook;
  sequence_queue() = TimelineEditQueue{};
  Rng rng(seed);
  TimelineState state = make_random_state(rng);
  if (auto e = check_invariants(state)) {
    report.failure = fmt::format("seed {}: initial state: {}", seed, *e);
    return report;
  }
  for (std::size_t step = 0; step < steps; ++step) {
    std::size_t i = random_index(rng, ops.size());
    ops[i].run(state, rng);
    ++report.runs_per_operation[i];
    if (auto e = check_invariants(state)) {
      report.failure = fmt::format("seed {} step {} after {}: {}", seed, step, ops[i].name, *e);
      return report;
    }
  }
  return report;
}

}  // namespace tovel_ui::model_testing

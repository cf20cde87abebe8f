#include "components/timeline/state/timeline_edit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

#include "commands/automation_sync.h"
#include "common/numbers.h"
#include "components/timeline/state/track_clip_ops.h"

namespace tovel_ui {

namespace {

constexpr std::array<std::string_view, TimelineEdit::kKindCount> kKindNames = {
    "AddClip",          "AddClips",         "RemoveClip",           "ReplaceClip",
    "RemoveClips",      "SplitClip",        "RemoveTrack",          "AddNote",
    "AddNotes",         "DeleteNotes",      "SetNotesMuted",        "UpdateNotes",
    "UpdateNotesInTwoClips", "RestoreAutomationLanes", "SetControllerLanePoints", "SetArticulationPoints",
    "SplitNote",        "SetClipSettings",  "SetInsertOrder",       "SetSendOrder",
    "SetTrackHeights",  "ChangeTrackVolume", "ChangeTrackPan",      "SetAutomationRead",
    "SetTrackMpe",      "ChangeSongText",   "SetTempoPoints",       "SetTimeSignaturePoints",
    "SetMarkers",       "SetRegions",       "SetRulerHeights",
};

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The first track with the id whose kind may hold clips.
TrackState* clip_track(TimelineState& s, std::string_view id) {
  for (auto& t : s.tracks) {
    if (t.id == id && track_kind_holds_clips(t.kind)) return &t;
  }
  return nullptr;
}

MidiNote stored_note(const MidiNote& n) {
  MidiNote copy = n;
  copy.channel = std::min<std::uint8_t>(copy.channel, 15);
  return copy;
}

bool clip_has_note(const clip_content::Midi& midi, std::uint64_t id) {
  return std::any_of(midi.notes.begin(), midi.notes.end(), [&](const MidiNote& n) { return n.id == id; });
}

void add_missing_notes(TimelineState& s, std::string_view clip_id, const std::vector<MidiNote>& notes) {
  if (ClipState* clip = s.find_midi_clip(clip_id)) {
    auto& midi = *midi_content(*clip);
    for (const auto& n : notes) {
      if (!clip_has_note(midi, n.id)) midi.notes.push_back(stored_note(n));
    }
  }
}

std::vector<std::uint64_t> note_ids(const std::vector<MidiNote>& notes) {
  std::vector<std::uint64_t> ids;
  ids.reserve(notes.size());
  for (const auto& n : notes) ids.push_back(n.id);
  return ids;
}

template <class T>
void sort_by_beat(std::vector<T>& list) {
  hb::stable_sort_total_order(list, [](const T& item) { return item.beat; });
}

void remove_track(TimelineState& s, const timeline_edit::RemoveTrack& e) {
  auto found = s.track_index(e.track.id);
  if (!found) return;
  const std::size_t i = *found;
  const std::string id = s.tracks[i].id;
  const bool group = s.tracks[i].kind == TrackKind::Group;
  s.tracks.erase(s.tracks.begin() + static_cast<std::ptrdiff_t>(i));
  if (group) {
    for (auto& t : s.tracks) {
      if (t.parent_id && *t.parent_id == id) t.parent_id.reset();
    }
  }
  s.track_heights.erase(id);
  std::erase(s.selected_track_ids, id);
  if (s.focused_track_id && *s.focused_track_id == id) {
    if (!s.selected_track_ids.empty()) {
      s.focused_track_id = s.selected_track_ids.back();
    } else if (s.tracks.empty()) {
      s.focused_track_id.reset();
    } else {
      s.focused_track_id = s.tracks[i == 0 ? 0 : std::min(i - 1, s.tracks.size() - 1)].id;
    }
    if (s.selected_track_ids.empty() && s.focused_track_id) s.selected_track_ids = {*s.focused_track_id};
  }
  if (s.anchor_track_id && *s.anchor_track_id == id) s.anchor_track_id = s.focused_track_id;
  s.selected_clip_ids.clear();
}

void set_clip_settings(TimelineState& s, const timeline_edit::SetClipSettings& e) {
  update_clip_settings(s.tracks, e.clip_id, e.settings);
  ClipState* clip = s.find_clip(e.clip_id);
  if (!clip) return;
  double m = 0.25;
  if (const auto* midi = midi_content(*clip)) {
    m = 0.125;
    for (const auto& n : midi->notes) {
      m = std::fmax(m, std::fmax(n.start_beat, 0.0) + std::fmax(n.length_beats, 0.03125));
    }
  }
  double length = std::isnan(e.length_beats) ? m : std::fmax(static_cast<double>(e.length_beats), m);
  if (std::fabs(length - static_cast<double>(clip->length_beats)) > 0.0001) {
    clip->length_beats = static_cast<float>(length);
  }
}

}  // namespace

std::string_view timeline_edit_kind_name(std::uint8_t kind) noexcept {
  return kind < kKindNames.size() ? kKindNames[kind] : std::string_view("Unknown");
}

std::string_view TimelineEdit::kind_name() const noexcept { return timeline_edit_kind_name(kind()); }

EditObserverGroup observer_group_of_kind(std::uint8_t kind) noexcept {
  if ((kind >= 7 && kind <= 12) || (kind >= 14 && kind <= 16)) return EditObserverGroup::Notes;
  if (kind == 21 || kind == 22 || kind == 25 || kind == 30) return EditObserverGroup::MixerAndText;
  if (kind == 26) return EditObserverGroup::Tempo;
  if (kind == 27) return EditObserverGroup::TimeSignature;
  return EditObserverGroup::General;
}

EditObserverGroup TimelineEdit::observer_group() const noexcept { return observer_group_of_kind(kind()); }

void TimelineEdit::apply(TimelineState& s) const {
  using namespace timeline_edit;
  std::visit(
      Overloaded{
          [&](const AddClip& e) {
            TrackState* t = clip_track(s, e.track_id);
            if (!t) return;
            t->clips.push_back(e.clip);
            s.focused_track_id = e.track_id;
            s.selected_clip_ids = {e.clip.id};
          },
          [&](const AddClips& e) {
            std::vector<std::string> selection;
            std::optional<std::string> last_track;
            for (const auto& [track_id, clip] : e.clips) {
              TrackState* t = clip_track(s, track_id);
              if (!t) continue;
              t->clips.push_back(clip);
              last_track = track_id;
              selection.push_back(clip.id);
            }
            if (last_track) {
              s.focused_track_id = *last_track;
              s.selected_clip_ids = std::move(selection);
            }
          },
          [&](const RemoveClip& e) { s.remove_clip(e.clip.id); },
          [&](const ReplaceClip& e) {
            s.remove_clip(e.before.id);
            insert_clip_into_track(s.tracks, e.after, e.after_track_id);
          },
          [&](const RemoveClips& e) {
            for (const auto& [clip, track_id] : e.clips) s.remove_clip(clip.id);
          },
          [&](const SplitClip& e) {
            s.remove_clip(e.clip.id);
            std::vector<std::string> selection;
            for (const auto& [track_id, part] : e.parts) {
              selection.push_back(part.id);
              TrackState* t = s.find_track(track_id);
              if (!t || std::any_of(t->clips.begin(), t->clips.end(),
                                    [&](const ClipState& c) { return c.id == part.id; })) {
                continue;
              }
              t->clips.push_back(part);
            }
            s.focused_track_id = e.track_id;
            s.selected_clip_ids = std::move(selection);
          },
          [&](const RemoveTrack& e) { remove_track(s, e); },
          [&](const AddNote& e) {
            bump_note_edit_counter();
            add_missing_notes(s, e.clip_id, {e.note});
            s.extend_midi_clip_to_notes(e.clip_id);
          },
          [&](const AddNotes& e) {
            bump_note_edit_counter();
            add_missing_notes(s, e.clip_id, e.notes);
            s.extend_midi_clip_to_notes(e.clip_id);
          },
          [&](const DeleteNotes& e) { delete_clip_notes(s.tracks, e.clip_id, note_ids(e.notes)); },
          [&](const SetNotesMuted& e) {
            std::vector<std::uint64_t> ids;
            for (const auto& [id, previous] : e.notes) ids.push_back(id);
            set_clip_notes_muted(s.tracks, e.clip_id, ids, e.muted);
          },
          [&](const UpdateNotes& e) { s.update_clip_notes(e.clip_id, e.notes); },
          [&](const UpdateNotesInTwoClips& e) {
            s.update_clip_notes(e.first_clip_id, e.first_notes);
            s.update_clip_notes(e.second_clip_id, e.second_notes);
          },
          [&](const RestoreAutomationLanes& e) { restore_track_automation_lanes(s, e.track_id, e.lanes); },
          [&](const SetControllerLanePoints& e) {
            set_clip_controller_points(s.tracks, e.clip_id, e.kind, e.controller, e.points);
          },
          [&](const SetArticulationPoints& e) { replace_clip_point_list(s.tracks, e.clip_id, e.points); },
          [&](const SplitNote& e) {
            delete_clip_notes(s.tracks, e.clip_id, {e.note.id});
            bump_note_edit_counter();
            add_missing_notes(s, e.clip_id, e.parts);
            s.extend_midi_clip_to_notes(e.clip_id);
          },
          [&](const SetClipSettings& e) { set_clip_settings(s, e); },
          [&](const SetInsertOrder& e) { set_insert_order(s, e.track_id, e.insert_ids); },
          [&](const SetSendOrder& e) { set_send_order(s.tracks, e.track_id, e.send_ids); },
          [&](const SetTrackHeights& e) { set_track_heights(s, e.heights); },
          [&](const ChangeTrackVolume& e) { set_track_volume_sync_automation(s.tracks, e.track_id, e.volume); },
          [&](const ChangeTrackPan& e) {
            TrackState* t = s.find_track(e.track_id);
            // A pan that is not a number changes nothing.
            if (t && !std::isnan(e.pan)) t->pan = std::clamp(e.pan, -1.0f, 1.0f);
          },
          [&](const SetAutomationRead& e) {
            TrackState* t = s.find_track(e.track_id);
            if (t && t->automation_read != e.read) {
              t->automation_read = e.read;
              if (!e.read) t->automated_volume = t->volume;
            }
            apply_volume_automation_at_beat(s, static_cast<float>(s.playhead_beat), "automation_read_edit");
          },
          [&](const SetTrackMpe& e) { set_track_mpe(s.tracks, e.track_id, e.mpe); },
          [&](const ChangeSongText& e) { replace_song_text_events(s, e.before, e.after); },
          [&](const SetTempoPoints& e) { replace_tempo_points(s, e.points, e.bpm); },
          [&](const SetTimeSignaturePoints& e) { replace_time_signature_points(s, e.points); },
          [&](const SetMarkers& e) {
            s.markers = e.markers;
            sort_by_beat(s.markers);
          },
          [&](const SetRegions& e) { s.regions = e.regions; },
          [&](const SetRulerHeights& e) { s.ruler_heights = e.heights; },
      },
      value);
  after_model_operation(s);
}

void TimelineEdit::undo(TimelineState& s) const {
  using namespace timeline_edit;
  std::visit(
      Overloaded{
          [&](const AddClip& e) { s.remove_clip(e.clip.id); },
          [&](const AddClips& e) {
            for (const auto& [track_id, clip] : e.clips) s.remove_clip(clip.id);
          },
          [&](const RemoveClip& e) { insert_clip_into_track(s.tracks, e.clip, e.track_id); },
          [&](const ReplaceClip& e) {
            s.remove_clip(e.after.id);
            insert_clip_into_track(s.tracks, e.before, e.before_track_id);
          },
          [&](const RemoveClips& e) {
            for (const auto& [clip, track_id] : e.clips) insert_clip_into_track(s.tracks, clip, track_id);
          },
          [&](const SplitClip& e) {
            for (const auto& [track_id, part] : e.parts) s.remove_clip(part.id);
            insert_clip_into_track(s.tracks, e.clip, e.track_id);
          },
          [&](const RemoveTrack& e) {
            if (s.find_track(e.track.id)) return;
            std::size_t at = std::min<std::uint64_t>(e.index, s.tracks.size());
            s.tracks.insert(s.tracks.begin() + static_cast<std::ptrdiff_t>(at), e.track);
            for (const auto& child : e.child_ids) {
              if (TrackState* t = s.find_track(child)) t->parent_id = e.track.id;
            }
            if (e.height) set_track_heights(s, {{e.track.id, *e.height}});
          },
          [&](const AddNote& e) { delete_clip_notes(s.tracks, e.clip_id, {e.note.id}); },
          [&](const AddNotes& e) { delete_clip_notes(s.tracks, e.clip_id, note_ids(e.notes)); },
          [&](const DeleteNotes& e) {
            bump_note_edit_counter();
            add_missing_notes(s, e.clip_id, e.notes);
          },
          [&](const SetNotesMuted& e) {
            for (const auto& [id, previous] : e.notes) set_clip_notes_muted(s.tracks, e.clip_id, {id}, previous);
          },
          [&](const UpdateNotes& e) { s.update_clip_notes(e.clip_id, e.before); },
          [&](const UpdateNotesInTwoClips& e) {
            s.update_clip_notes(e.second_clip_id, e.second_before);
            s.update_clip_notes(e.first_clip_id, e.first_before);
          },
          [&](const RestoreAutomationLanes& e) { restore_track_automation_lanes(s, e.track_id, e.before); },
          [&](const SetControllerLanePoints& e) {
            set_clip_controller_points(s.tracks, e.clip_id, e.kind, e.controller, e.before);
          },
          [&](const SetArticulationPoints& e) { replace_clip_point_list(s.tracks, e.clip_id, e.before); },
          [&](const SplitNote& e) {
            delete_clip_notes(s.tracks, e.clip_id, note_ids(e.parts));
            bump_note_edit_counter();
            add_missing_notes(s, e.clip_id, {e.note});
          },
          [&](const SetClipSettings& e) {
            update_clip_settings(s.tracks, e.clip_id, e.before);
            if (ClipState* clip = s.find_clip(e.clip_id)) clip->length_beats = e.before_length_beats;
          },
          [&](const SetInsertOrder& e) { set_insert_order(s, e.track_id, e.before); },
          [&](const SetSendOrder& e) { set_send_order(s.tracks, e.track_id, e.before); },
          [&](const SetTrackHeights& e) { set_track_heights(s, e.before); },
          [&](const ChangeTrackVolume& e) { set_track_volume_sync_automation(s.tracks, e.track_id, e.before); },
          [&](const ChangeTrackPan& e) {
            TrackState* t = s.find_track(e.track_id);
            if (t && !std::isnan(e.before)) t->pan = std::clamp(e.before, -1.0f, 1.0f);
          },
          [&](const SetAutomationRead& e) {
            SetAutomationRead back{e.track_id, e.before, e.read};
            TimelineEdit(back).apply(s);
          },
          [&](const SetTrackMpe& e) { set_track_mpe(s.tracks, e.track_id, e.before); },
          [&](const ChangeSongText& e) { replace_song_text_events(s, e.after, e.before); },
          [&](const SetTempoPoints& e) { replace_tempo_points(s, e.before, e.before_bpm); },
          [&](const SetTimeSignaturePoints& e) { replace_time_signature_points(s, e.before); },
          [&](const SetMarkers& e) {
            s.markers = e.before;
            sort_by_beat(s.markers);
          },
          [&](const SetRegions& e) { s.regions = e.before; },
          [&](const SetRulerHeights& e) { s.ruler_heights = e.before; },
      },
      value);
  after_model_operation(s);
}

}  // namespace tovel_ui

#pragma once
// One undoable change of the timeline model: 31 kinds numbered 0 to 30, each holding the new data
// and what its undo needs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

namespace timeline_edit {

using TrackClip = std::pair<std::string, ClipState>;  // (track id, clip)
using ClipTrack = std::pair<ClipState, std::string>;  // (clip, track id)

struct AddClip {  // 0
  ClipState clip;
  std::string track_id;
};
struct AddClips {  // 1
  std::vector<TrackClip> clips;
};
struct RemoveClip {  // 2
  ClipState clip;
  std::string track_id;
};
struct ReplaceClip {  // 3
  ClipState before;
  std::string before_track_id;
  ClipState after;
  std::string after_track_id;
};
struct RemoveClips {  // 4
  std::vector<ClipTrack> clips;
};
struct SplitClip {  // 5
  ClipState clip;
  std::string track_id;
  std::vector<TrackClip> parts;
};
struct RemoveTrack {  // 6
  TrackState track;
  std::uint64_t index = 0;
  // Undo: the stored row height and the children that lost their group.
  std::optional<float> height;
  std::vector<std::string> child_ids;
};
struct AddNote {  // 7
  std::string clip_id;
  MidiNote note;
};
struct AddNotes {  // 8
  std::string clip_id;
  std::vector<MidiNote> notes;
};
struct DeleteNotes {  // 9
  std::string clip_id;
  std::vector<MidiNote> notes;
};
struct SetNotesMuted {  // 10
  std::string clip_id;
  std::vector<std::pair<std::uint64_t, bool>> notes;  // (note id, previous flag)
  bool muted = false;
};
struct UpdateNotes {  // 11
  std::string clip_id;
  std::vector<MidiNote> notes;
  std::vector<MidiNote> before;
};
struct UpdateNotesInTwoClips {  // 12
  std::string first_clip_id;
  std::vector<MidiNote> first_notes;
  std::string second_clip_id;
  std::vector<MidiNote> second_notes;
  std::vector<MidiNote> first_before;
  std::vector<MidiNote> second_before;
};
struct RestoreAutomationLanes {  // 13
  std::string track_id;
  std::vector<AutomationLane> lanes;
  std::vector<AutomationLane> before;
};
struct SetControllerLanePoints {  // 14
  std::string clip_id;
  std::uint8_t kind = 0;
  std::uint8_t controller = 0;
  std::vector<ControllerPoint> points;
  std::vector<ControllerPoint> before;
};
struct SetArticulationPoints {  // 15
  std::string clip_id;
  std::vector<ArticulationPoint> points;
  std::vector<ArticulationPoint> before;
};
struct SplitNote {  // 16
  std::string clip_id;
  MidiNote note;
  std::vector<MidiNote> parts;
};
struct SetClipSettings {  // 17
  std::string clip_id;
  ClipSettings settings;
  float length_beats = 0.0f;
  ClipSettings before;
  float before_length_beats = 0.0f;
};
struct SetInsertOrder {  // 18
  std::string track_id;
  std::vector<std::string> insert_ids;
  std::vector<std::string> before;
};
struct SetSendOrder {  // 19
  std::string track_id;
  std::vector<std::string> send_ids;
  std::vector<std::string> before;
};
struct SetTrackHeights {  // 20
  std::vector<std::pair<std::string, float>> heights;
  std::vector<std::pair<std::string, float>> before;  // 96 for a track without a stored height
};
struct ChangeTrackVolume {  // 21
  std::string track_id;
  float volume = 0.0f;
  float before = 0.0f;
};
struct ChangeTrackPan {  // 22
  std::string track_id;
  float pan = 0.0f;
  float before = 0.0f;
};
struct SetAutomationRead {  // 23
  std::string track_id;
  bool read = true;
  bool before = true;
};
struct SetTrackMpe {  // 24
  std::string track_id;
  MpeTrackConfiguration mpe;
  MpeTrackConfiguration before;
};
struct ChangeSongText {  // 25
  std::vector<SongTextEvent> before;
  std::vector<SongTextEvent> after;
};
struct SetTempoPoints {  // 26
  std::vector<TempoPoint> points;
  float bpm = 120.0f;
  std::vector<TempoPoint> before;
  float before_bpm = 120.0f;
};
struct SetTimeSignaturePoints {  // 27
  std::vector<TimeSignaturePoint> points;
  std::vector<TimeSignaturePoint> before;
};
struct SetMarkers {  // 28
  std::vector<Marker> markers;
  std::vector<Marker> before;
};
struct SetRegions {  // 29
  std::vector<Region> regions;
  std::vector<Region> before;
};
struct SetRulerHeights {  // 30
  RulerHeights heights;
  RulerHeights before;
};

}  // namespace timeline_edit

// Observer groups of the edit kinds.
enum class EditObserverGroup : std::uint8_t { General = 0, Notes = 1, MixerAndText = 2, Tempo = 3, TimeSignature = 4 };

struct TimelineEdit {
  using Value = std::variant<
      timeline_edit::AddClip, timeline_edit::AddClips, timeline_edit::RemoveClip, timeline_edit::ReplaceClip,
      timeline_edit::RemoveClips, timeline_edit::SplitClip, timeline_edit::RemoveTrack, timeline_edit::AddNote,
      timeline_edit::AddNotes, timeline_edit::DeleteNotes, timeline_edit::SetNotesMuted, timeline_edit::UpdateNotes,
      timeline_edit::UpdateNotesInTwoClips, timeline_edit::RestoreAutomationLanes,
      timeline_edit::SetControllerLanePoints, timeline_edit::SetArticulationPoints, timeline_edit::SplitNote,
      timeline_edit::SetClipSettings, timeline_edit::SetInsertOrder, timeline_edit::SetSendOrder,
      timeline_edit::SetTrackHeights, timeline_edit::ChangeTrackVolume, timeline_edit::ChangeTrackPan,
      timeline_edit::SetAutomationRead, timeline_edit::SetTrackMpe, timeline_edit::ChangeSongText,
      timeline_edit::SetTempoPoints, timeline_edit::SetTimeSignaturePoints, timeline_edit::SetMarkers,
      timeline_edit::SetRegions, timeline_edit::SetRulerHeights>;
  static constexpr std::size_t kKindCount = std::variant_size_v<Value>;

  Value value;
  // Shown in the undo menu; free text of the editor.
  std::string label;

  TimelineEdit() = default;
  template <class T>
    requires std::is_constructible_v<Value, T&&>
  TimelineEdit(T&& v, std::string label_text = {})  // NOLINT: implicit from any kind
      : value(std::forward<T>(v)), label(std::move(label_text)) {}

  // Kind number 0..30.
  std::uint8_t kind() const noexcept { return static_cast<std::uint8_t>(value.index()); }
  std::string_view kind_name() const noexcept;
  EditObserverGroup observer_group() const noexcept;

  // Changes the state in place; never fails (ids that name nothing leave that step undone).
  void apply(TimelineState& state) const;
  // Reverses an applied edit with its undo data.
  void undo(TimelineState& state) const;
};

EditObserverGroup observer_group_of_kind(std::uint8_t kind) noexcept;
std::string_view timeline_edit_kind_name(std::uint8_t kind) noexcept;

}  // namespace tovel_ui

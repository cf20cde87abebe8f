#pragma once
// MIDI note-level records of the project payload: notes with pitch curve, accent values and
// expression; controller lanes; system-exclusive events.
#include <cstdint>
#include <optional>
#include <vector>

#include "components/timeline/state/clip_records.h"
#include "project/format/payload_reader.h"

namespace tovel_ui {

// One note as stored. Unlike the model's MidiNote the channel is 1..16, a release velocity of 0
// means none and an empty pitch curve means no curve.
struct ProjectNote {
  std::uint8_t pitch = 60;
  float start_beat = 0.0f;
  float length_beats = 1.0f;
  std::uint8_t velocity = 100;
  bool muted = false;                   // from version 4
  std::uint8_t channel = 1;             // from version 22
  std::uint8_t articulation = 0;        // from version 25
  std::uint64_t id = 0;                 // from version 26
  std::uint8_t release_velocity = 0;    // from version 26
  std::vector<PitchCurvePoint> pitch_curve;  // from version 38
  std::optional<NoteParameters> parameters;  // from version 39
  NoteExpression expression;                 // from version 45
  bool operator==(const ProjectNote&) const = default;
};

// First versions of the note's fields.
inline constexpr std::uint32_t kNoteMutedSince = 4;
inline constexpr std::uint32_t kNoteChannelSince = 22;
inline constexpr std::uint32_t kNoteArticulationSince = 25;
inline constexpr std::uint32_t kNoteIdSince = 26;
inline constexpr std::uint32_t kNotePitchCurveSince = 38;
inline constexpr std::uint32_t kNoteParametersSince = 39;
inline constexpr std::uint32_t kNoteExpressionSince = 45;
inline constexpr std::uint32_t kControllerPointIdSince = 26;

// Bytes of a stored channel into 1..16: 0 gives 1, above 16 gives 16.
inline std::uint8_t clamp_stored_note_channel(std::uint8_t channel) noexcept {
  return channel == 0 ? 1 : (channel > 16 ? 16 : channel);
}

ProjectResult<ProjectNote> read_project_note(PayloadReader& reader, std::uint32_t version);
// The same into `note` (which holds the defaults of a new ProjectNote); on failure `note` is left
// partly read.
ProjectResult<void> read_project_note_into(PayloadReader& reader, std::uint32_t version, ProjectNote& note);
// list(note): read in place, with the reservation of take_list.
ProjectResult<std::vector<ProjectNote>> read_project_notes(PayloadReader& reader, std::uint32_t version);
// Sorted by position (stable, total order of floats); not otherwise normalised.
ProjectResult<std::vector<ExpressionPoint>> read_expression_curve(PayloadReader& reader);
// Normalised with normalize_note_expression.
ProjectResult<NoteExpression> read_note_expression(PayloadReader& reader);
ProjectResult<ControllerLane> read_controller_lane(PayloadReader& reader, std::uint32_t version);
ProjectResult<SysExEvent> read_sysex_event(PayloadReader& reader);

// Smallest encoded sizes, for list reservations.
inline constexpr std::size_t kMinProjectNoteBytes = 10;
inline constexpr std::size_t kMinControllerLaneBytes = 11;
inline constexpr std::size_t kMinSysExEventBytes = 17;

}  // namespace tovel_ui

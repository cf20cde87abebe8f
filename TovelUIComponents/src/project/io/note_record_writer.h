#pragma once
// Writers of the MIDI note-level records, always in the newest layout.
#include <vector>

#include "components/timeline/state/clip_records.h"
#include "project/format/note_records.h"
#include "project/io/payload_writer.h"

namespace tovel_ui {

// The channel goes out as 1..16 (0 as 1, above 16 as 16) and the expression normalised.
void write_project_note(PayloadWriter& writer, const ProjectNote& note);
// Written as held.
void write_expression_curve(PayloadWriter& writer, const std::vector<ExpressionPoint>& points);
// Writes a normalised copy.
void write_note_expression(PayloadWriter& writer, const NoteExpression& expression);
void write_controller_lane(PayloadWriter& writer, const ControllerLane& lane);
void write_sysex_event(PayloadWriter& writer, const SysExEvent& event);

}  // namespace tovel_ui

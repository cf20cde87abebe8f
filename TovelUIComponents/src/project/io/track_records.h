#pragma once
// Writer of the track record, newest layout with every field.
#include "project/format/track_records.h"
#include "project/io/payload_writer.h"

namespace tovel_ui {

// The legacy output name is the ToTrack target (absent otherwise); the legacy input is never
// written; a MIDI channel goes out as 1..16 and the MPE settings normalised.
void write_project_track(PayloadWriter& writer, const ProjectTrack& track);

}  // namespace tovel_ui

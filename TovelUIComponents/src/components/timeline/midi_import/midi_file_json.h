#pragma once
// JSON form of a parsed MIDI file, as the smf_dump tool prints it. Floats are written as the
// exact value of the f32; ids are left out.
#include <string>
#include <vector>

#include "components/timeline/midi_import/midi_file.h"

namespace tovel_ui {

// {"clips":[{"name":..,"hasChannel":..,"channel":..,"length":..,"notes":[..],"controllerLanes":[..],
//  "sysex":[..],"markers":[..]}]}
std::string midi_import_clips_json(const std::vector<MidiImportClip>& clips);

// {"error":"<text>"}
std::string midi_file_error_json(const MidiFileError& error);

}  // namespace tovel_ui

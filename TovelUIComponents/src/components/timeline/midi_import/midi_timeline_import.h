#pragma once
// Places the clips of a parsed MIDI file on the timeline: new MIDI tracks (or the instrument
// track under the drop point for the first clip), one MIDI clip per kept import clip, and the
// file's markers on the ruler.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "components/timeline/midi_import/midi_file.h"
#include "components/timeline/state/timeline.h"

namespace tovel_ui {

struct MidiImportOptions {
  bool markers = true;
  bool controllers = true;
  bool sysex = true;
  bool operator==(const MidiImportOptions&) const = default;
};

// The file's name without its last extension; "MIDI importé" when there is no usable name.
std::string default_import_name(const std::filesystem::path& path);

// Appends a MIDI track "MIDI <count + 1>" with the next palette colour; returns its id.
std::string create_midi_import_track(TimelineState& timeline);

// Sets (enabled: channel raised to 1 / lowered to 16) or clears a track's MIDI channel; true
// when the setting changed.
bool set_track_midi_channel(std::vector<TrackState>& tracks, std::string_view track_id, bool enabled,
                            std::uint8_t channel);

// The start beat of a drop at x pixels (before scrolling), snapped by the grid.
float midi_import_start_beat(const TimelineState& timeline, float x);

// The length step of imported clips from the snap switch and grid kind.
double midi_import_length_step(const TimelineState& timeline);

// Adds markers, tracks and channel settings to the state and returns the clip edit; nothing
// when no clip was added (markers already added stay).
std::optional<TimelineEdit> prepare_midi_import(TimelineState& timeline, const std::filesystem::path& path,
                                                std::vector<MidiImportClip> clips, MidiImportOptions options,
                                                float x, float y);

// prepare_midi_import, then the edit is applied, queued and notified. True when a clip was added.
bool import_midi_into_timeline(Timeline& timeline, const std::filesystem::path& path,
                               std::vector<MidiImportClip> clips, MidiImportOptions options, float x, float y,
                               trevak::Context<Timeline>& cx);

}  // namespace tovel_ui

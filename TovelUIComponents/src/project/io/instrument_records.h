#pragma once
// Writers of a track's SoundFont player and instrument records, newest layout.
#include <optional>

#include "project/format/instrument_records.h"
#include "project/io/payload_writer.h"

namespace tovel_ui {

// A single 0 when absent; else 1 and the record. The preset pair is written present only when
// both values are, each value below 1 as 0; the envelope is sanitised.
void write_soundfont_settings(PayloadWriter& writer, const std::optional<ProjectSoundfontSettings>& settings);

// A single 0 when absent; else 1 and the record with its four levels clamped to 0..1.
void write_track_instrument(PayloadWriter& writer, const std::optional<ProjectTrackInstrument>& instrument);

}  // namespace tovel_ui

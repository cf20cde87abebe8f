#pragma once
// Diagnostic switches of the engine sync and its neighbours; each read once per process.
#include "components/timeline/state/export_name.h"  // engine_sync_debug_enabled

namespace tovel_ui {

// HARBEL_FORENSIC_TRACE is present.
bool forensic_trace_enabled();
// HARBEL_FORENSIC_TRACE or HARBEL_MIDI_DEBUG is present.
bool midi_debug_enabled();

}  // namespace tovel_ui

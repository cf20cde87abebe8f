#include "layout/engine_snapshot/diagnostic_switches.h"

#include "common/switches.h"

namespace tovel_ui {

bool forensic_trace_enabled() { return hb::env_flag_once("HARBEL_FORENSIC_TRACE"); }

bool midi_debug_enabled() { return forensic_trace_enabled() || hb::env_flag_once("HARBEL_MIDI_DEBUG"); }

}  // namespace tovel_ui

#pragma once
// Export file base names and the engine-sync diagnostics switch.
#include <string>
#include <string_view>

namespace tovel_ui {

// The name trimmed of white space, "Export" when nothing is left, and each of
// " * / : < > ? \ | replaced by '_'. Invalid UTF-8 is repaired first.
std::string export_base_file_name(std::string_view name);

// True when HARBEL_ENGINE_SYNC_DEBUG is present in the environment; read once per process.
bool engine_sync_debug_enabled();

}  // namespace tovel_ui

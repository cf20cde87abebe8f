#pragma once
// Which plug-in runtime the studio uses, chosen by two environment variables read on every
// call, and whether an id names one of the plug-in host's built-in effects.
#include <string_view>

namespace tovel_plugin_host {

// The HARBEL_VST3_EDITOR_BACKEND value that selects the legacy in-process editor backend.
inline constexpr std::string_view kLegacyEditorBackendWord = "in_process";

// True when the variable holds "1", "on", "yes" or "true" (trimmed, any ASCII case).
bool env_flag_enabled(const char* name);

// HARBEL_PLUGIN_LEGACY_IN_PROCESS holds a true value, or HARBEL_VST3_EDITOR_BACKEND names the
// legacy backend.
bool legacy_in_process_plugins_enabled();

// HARBEL_VST3_EDITOR_BACKEND is "disabled" (trimmed, any ASCII case).
bool vst3_editor_backend_disabled();

// The id (optionally prefixed "builtin:") names a built-in effect that the host runs.
bool is_host_builtin_plugin_id(std::string_view class_id) noexcept;

}  // namespace tovel_plugin_host

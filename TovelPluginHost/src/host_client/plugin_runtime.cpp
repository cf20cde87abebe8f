#include "host_client/plugin_runtime.h"

#include <optional>
#include <string>

#include "common/switches.h"
#include "common/text.h"
#include "common/builtin_catalog.h"

namespace tovel_plugin_host {
namespace {

// The variable's value trimmed and lower-cased; none when absent or not valid UTF-8.
std::optional<std::string> folded_env(const char* name) {
  auto value = hb::env_text(name);
  if (!value || !hb::is_valid_utf8(*value)) return std::nullopt;
  return hb::ascii_lower(hb::trim_unicode_ws(*value));
}

}  // namespace

bool env_flag_enabled(const char* name) {
  const auto value = folded_env(name);
  return value && (*value == "1" || *value == "on" || *value == "yes" || *value == "true");
}

bool legacy_in_process_plugins_enabled() {
  if (env_flag_enabled("HARBEL_PLUGIN_LEGACY_IN_PROCESS")) return true;
  const auto backend = folded_env("HARBEL_VST3_EDITOR_BACKEND");
  return backend && *backend == kLegacyEditorBackendWord;
}

bool vst3_editor_backend_disabled() {
  const auto backend = folded_env("HARBEL_VST3_EDITOR_BACKEND");
  return backend && *backend == "disabled";
}

bool is_host_builtin_plugin_id(std::string_view class_id) noexcept {
  const auto row = builtin_plugins::canonical_builtin_plugin_id(class_id);
  return row && row->host_enabled;
}

}  // namespace tovel_plugin_host

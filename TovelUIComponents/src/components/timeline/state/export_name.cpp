#include "components/timeline/state/export_name.h"

#include "common/switches.h"
#include "common/text.h"

namespace tovel_ui {

std::string export_base_file_name(std::string_view name) {
  std::string repaired;
  if (!hb::is_valid_utf8(name)) {
    repaired = hb::repair_utf8(name);
    name = repaired;
  }
  const std::string_view trimmed = hb::trim_unicode_ws(name);
  if (trimmed.empty()) return "Export";
  std::string out(trimmed);
  for (char& c : out) {
    switch (c) {
      case '"':
      case '*':
      case '/':
      case ':':
      case '<':
      case '>':
      case '?':
      case '\\':
      case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  return out;
}

bool engine_sync_debug_enabled() { return hb::env_flag_once("HARBEL_ENGINE_SYNC_DEBUG"); }

}  // namespace tovel_ui

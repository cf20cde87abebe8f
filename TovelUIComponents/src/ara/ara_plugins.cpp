#include "ara/ara_plugins.h"

#include "common/text.h"

namespace tovel_ui {

std::optional<AraCapablePlugin> next_ara_capable_plugin(std::span<const AraCatalogueEntry> entries,
                                                        std::size_t& cursor) {
  while (cursor < entries.size()) {
    const AraCatalogueEntry& e = entries[cursor++];
    if (!e.ara || e.second_flag || !e.class_id) continue;
    return AraCapablePlugin{e.first_text, e.second_text, hb::path_to_text(e.module_path), *e.class_id};
  }
  return std::nullopt;
}

}  // namespace tovel_ui

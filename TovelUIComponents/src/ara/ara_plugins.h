#pragma once
// Selection of ARA-capable plug-ins from the plug-in catalogue.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace tovel_ui {

// The catalogue fields the selection reads.
struct AraCatalogueEntry {
  std::string first_text;   // the record's first text
  std::string second_text;  // the record's second text
  std::filesystem::path module_path;
  std::optional<std::string> class_id;
  bool ara = false;
  bool second_flag = false;  // an entry with this flag set is not offered
};

struct AraCapablePlugin {
  std::string first_text;
  std::string second_text;
  std::string module_path;
  std::string class_id;
  bool operator==(const AraCapablePlugin&) const = default;
};

// From `cursor` on, the first entry with the ARA flag, the second flag clear and a class id;
// `cursor` ends past it. Nothing once the entries run out.
std::optional<AraCapablePlugin> next_ara_capable_plugin(std::span<const AraCatalogueEntry> entries,
                                                        std::size_t& cursor);

}  // namespace tovel_ui

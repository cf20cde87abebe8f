#pragma once
// The archive fixture laid out in a session folder with its media, and helpers shared by the
// import tests.
#include <filesystem>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "common_testing/temp_dir.h"
#include "project/import/xml_track_archive.h"

namespace tovel_ui::xml_testing {

inline std::filesystem::path fixture_path() {
  return std::filesystem::path(__FILE__).parent_path() / "fixtures" / "two_tracks.xml";
}

// The fixture with every named value child turned into an attribute of its parent.
inline std::string attribute_only_variant(const std::string& text) {
  pugi::xml_document doc;
  doc.load_buffer(text.data(), text.size());
  std::vector<pugi::xml_node> values;
  for (const pugi::xpath_node& n :
       doc.select_nodes("//float[@name and @value] | //int[@name and @value] | //string[@name and @value]")) {
    values.push_back(n.node());
  }
  for (pugi::xml_node v : values) {
    pugi::xml_node parent = v.parent();
    parent.append_attribute(v.attribute("name").value()) = v.attribute("value").value();
    parent.remove_child(v);
  }
  std::ostringstream out;
  doc.save(out);
  return out.str();
}

// Lays the archive out as "Live Take.xml" in a fresh folder with "Audio Files/kick.wav" and a
// file that differs from its recorded name only in case, three levels down.
struct ArchiveFolder {
  hb::testing::TempDir dir;
  std::filesystem::path archive;

  explicit ArchiveFolder(const std::string& text) : archive(dir / "Live Take.xml") {
    hb::testing::write_file(archive, text);
    hb::testing::write_file(dir / "Audio Files" / "kick.wav", "RIFF");
    hb::testing::write_file(dir / "Samples" / "Takes" / "BASS di.WAV", "RIFF");
  }
};

// Media files held in memory.
class MemoryMediaFiles final : public XmlMediaFiles {
 public:
  std::set<std::filesystem::path> files;
  int listings = 0;

  bool exists(const std::filesystem::path& path) override { return files.contains(path); }
  std::vector<std::filesystem::path> list_files(const std::filesystem::path& folder, int depth) override {
    ++listings;
    std::vector<std::filesystem::path> out;
    for (const auto& f : files) {
      const auto rel = f.lexically_relative(folder);
      if (rel.empty() || *rel.begin() == "..") continue;
      if (std::distance(rel.begin(), rel.end()) - 1 <= depth) out.push_back(f);
    }
    return out;
  }
};

}  // namespace tovel_ui::xml_testing

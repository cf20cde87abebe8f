// XML track archive import on any bytes. The input is the archive text, optionally followed by a
// NUL byte and newline-separated media file paths (relative to the archive's folder) that exist
// in an in-memory file system.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <variant>

#include "project/format/project_document.h"
#include "project/import/xml_track_archive.h"

namespace {

namespace fs = std::filesystem;
using namespace tovel_ui;

const fs::path kFolder = "/session";

class MemoryMediaFiles final : public XmlMediaFiles {
 public:
  std::set<fs::path> files;
  bool exists(const fs::path& path) override { return files.contains(path); }
  std::vector<fs::path> list_files(const fs::path& folder, int depth) override {
    std::vector<fs::path> out;
    for (const auto& f : files) {
      const fs::path rel = f.lexically_relative(folder);
      if (rel.empty() || *rel.begin() == "..") continue;
      if (std::distance(rel.begin(), rel.end()) - 1 <= depth) out.push_back(f);
    }
    return out;
  }
};

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  const std::string_view archive = input.substr(0, split);
  MemoryMediaFiles files;
  if (split != std::string_view::npos) {
    std::string_view entries = input.substr(split + 1);
    while (!entries.empty()) {
      const std::size_t end = std::min(entries.find('\n'), entries.size());
      if (end > 0) files.files.insert(kFolder / fs::path(std::string(entries.substr(0, end))));
      entries.remove_prefix(std::min(end + 1, entries.size()));
    }
  }
  const auto result = import_xml_session_bytes(archive, kFolder / "archive.xml", files);
  if (!result) {
    check(!format_project_file_error(result.error()).empty());
    return 0;
  }
  const ProjectDocument& document = *result;
  check(!document.tracks.empty());
  check(!document.tempo_points.empty());
  std::set<std::string> asset_ids;
  for (const auto& asset : document.audio_assets) check(asset_ids.insert(asset.id).second);
  for (const auto& track : document.tracks) {
    for (const auto& clip : track.clips) {
      check(clip.length_beats > 0.0);
      const auto* audio = std::get_if<project_clip_content::Audio>(&clip.content);
      check(audio != nullptr && asset_ids.contains(audio->asset_id));
    }
  }
  (void)encode_project_payload(document);
  return 0;
}

#include "project/io/project_file.h"

#include <chrono>
#include <utility>

#include "common/logger.h"
#include "common/text.h"
#include "project/format/project_container.h"
#include "project/import/xml_track_archive.h"
#include "project/io/asset_consolidation.h"
#include "project/io/crash_safe_save.h"
#include "project/io/session_folder.h"

namespace tovel_ui {

namespace fs = std::filesystem;

namespace {

std::uint64_t now_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto secs = std::chrono::duration_cast<std::chrono::seconds>(since).count();
  return secs < 0 ? 0 : static_cast<std::uint64_t>(secs);
}

void resolve(fs::path& path, const fs::path& folder) {
  if (!path.is_absolute()) path = folder / path;
}

}  // namespace

ProjectResult<void> write_project_file(ProjectDocument& document, const fs::path& target) {
  hb::log_line("ProjectSave", "serialize start");
  const fs::path root = target.parent_path();
  if (!root.empty()) {
    const auto layout = project_folder_layout(root);
    if (auto ec = create_project_folders(layout)) return std::unexpected(ProjectFileError::io(ec));
    if (auto done = consolidate_project_assets(document, root, layout); !done) return done;
  }
  document.modified_at = now_seconds();
  auto file = encode_project_file(document);
  if (!file) return std::unexpected(std::move(file.error()));
  return save_project_file_bytes(*file, target);
}

void resolve_relative_media_paths(ProjectDocument& document, const fs::path& folder) {
  for (auto& track : document.tracks) {
    for (auto& clip : track.clips) {
      if (auto* rec = std::get_if<project_clip_content::Recording>(&clip.content)) {
        resolve(rec->path, folder);
        if (rec->second_path) resolve(*rec->second_path, folder);
      } else if (auto* aud = std::get_if<project_clip_content::Audio>(&clip.content)) {
        if (aud->media_path) resolve(*aud->media_path, folder);
      }
    }
  }
}

ProjectResult<ProjectDocument> read_project_file(const fs::path& path) {
  const std::string path_text = hb::path_to_text(path);
  hb::log_line("ProjectLoad", "opening: " + path_text);
  if (has_xml_extension(path)) {
    if (auto archive = is_xml_track_archive(path); !archive) return std::unexpected(std::move(archive.error()));
    auto imported = import_xml_session(path);
    if (!imported) return imported;
    hb::log_line("ProjectLoad", "imported ok: " + path_text);
    return imported;
  }
  auto file = read_project_file_bytes(path);
  if (!file) return std::unexpected(std::move(file.error()));
  auto document = decode_project_payload(file->payload(), file->version);
  if (!document) {
    hb::log_line("ProjectLoad", "failed: " + format_project_file_error(document.error()));
    return std::unexpected(std::move(document.error()));
  }
  const fs::path folder = path.parent_path();
  if (!folder.empty()) resolve_relative_media_paths(*document, folder);
  hb::log_line("ProjectLoad", "loaded ok: " + path_text);
  return document;
}

}  // namespace tovel_ui

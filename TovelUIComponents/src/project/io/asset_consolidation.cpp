#include "project/io/asset_consolidation.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "common/logger.h"
#include "common/text.h"

namespace tovel_ui {

namespace fs = std::filesystem;

namespace {

bool exists_by_metadata(const fs::path& path) {
  std::error_code ec;
  return fs::exists(path, ec);
}

fs::path absolute_in(const fs::path& path, const fs::path& root) { return path.is_absolute() ? path : root / path; }

// Both paths canonical when they can be, compared component by component.
bool same_file_path(const fs::path& a, const fs::path& b) {
  std::error_code ea;
  std::error_code eb;
  fs::path ca = fs::canonical(a, ea);
  fs::path cb = fs::canonical(b, eb);
  if (ea || eb) {
    ca = a;
    cb = b;
  }
  return ca.compare(cb) == 0;
}

std::string replace_separators(const std::string& id) {
  std::string out;
  for (char c : id) {
    if (c == '/' || c == '\\') {
      out += "__";
    } else {
      out += c;
    }
  }
  return out;
}

struct Pass {
  ProjectDocument& document;
  const fs::path& root;
  const ProjectFolderLayout& layout;
  std::map<std::string, ContentKey> key_cache;
  std::map<ContentKey, std::string> content_map;
  bool folder_indexed = false;
  std::vector<std::pair<fs::path, std::string>> copies;
  std::vector<ProjectAudioAsset> old_table;
  std::vector<ProjectAudioAsset> new_table;
  std::set<std::string> new_ids;

  // The old entry describing the same file: by the new path text, by the clip's former asset id,
  // or by the clip's former media path text.
  const ProjectAudioAsset* old_entry_for(const std::string& text, const std::string& old_id,
                                         const std::string& old_path_text) const {
    for (const auto& a : old_table) {
      if (a.path && *a.path == text) return &a;
    }
    for (const auto& a : old_table) {
      if (!old_id.empty() && a.id == old_id) return &a;
    }
    for (const auto& a : old_table) {
      if (a.path && *a.path == old_path_text) return &a;
    }
    return nullptr;
  }

  void append_entry(ProjectAudioAsset entry, const ProjectAudioAsset* old) {
    if (!new_ids.insert(entry.id).second) return;  // one entry per id, the first wins
    if (old != nullptr) {
      entry.duration_seconds = old->duration_seconds;
      entry.sample_rate = old->sample_rate;
      entry.channels = old->channels;
      entry.frame_total = old->frame_total;
    }
    new_table.push_back(std::move(entry));
  }

  ProjectResult<void> recording(project_clip_content::Recording& rec) {
    const fs::path p = absolute_in(rec.path, root);
    if (!exists_by_metadata(p)) {
      return std::unexpected(ProjectFileError::invalid_data("missing RAUF recording: " + hb::path_to_text(p)));
    }
    if (auto rel = relative_to_project(p, root)) {
      const std::string t = portable_path_text(*rel);
      rec.path = t;
      rec.asset_id = t;
    }
    if (rec.second_path) {
      const fs::path q = absolute_in(*rec.second_path, root);
      if (auto rel = relative_to_project(q, root)) {
        rec.second_path = fs::path(portable_path_text(*rel));
      }
    }
    return {};
  }

  ProjectResult<void> audio(project_clip_content::Audio& clip) {
    if (!clip.media_path) return {};
    const std::string old_id = clip.asset_id;
    const std::string old_path_text = hb::path_to_text(*clip.media_path);
    const fs::path p = absolute_in(*clip.media_path, root);
    if (!exists_by_metadata(p)) {
      return std::unexpected(ProjectFileError::invalid_data("missing audio asset: " + hb::path_to_text(p)));
    }
    auto point_to = [&clip](const std::string& t) {
      clip.asset_id = t;
      clip.media_path = fs::path(t);
    };
    if (auto rel = relative_to_project(p, root)) {
      const std::string t = portable_path_text(*rel);
      std::optional<ContentKey> key;
      if (auto cached = key_cache.find(t); cached != key_cache.end()) {
        key = cached->second;
      } else {
        key = content_fingerprint(p);
      }
      if (key) content_map.emplace(*key, t);
      point_to(t);
      append_entry(new_asset_entry(t, p, t, std::nullopt, key), old_entry_for(t, old_id, old_path_text));
      return {};
    }
    const auto key = content_fingerprint(p);
    if (key) {
      if (!folder_indexed) {
        folder_indexed = true;
        for (auto& [k, text] : index_asset_folder(layout.assets_audio, root)) content_map.emplace(k, text);
      }
      if (auto hit = content_map.find(*key); hit != content_map.end()) {
        hb::log_line("AudioImport",
                     "cache hit (content) reuse=" + hit->second + " source=" + hb::path_to_text(p));
        point_to(hit->second);
        return {};
      }
    }
    for (const auto& [source, text] : copies) {
      if (same_file_path(source, p)) {
        point_to(text);
        return {};
      }
    }
    auto dest = copy_into_asset_folder(layout.assets_audio, p);
    if (!dest) return std::unexpected(std::move(dest.error()));
    hb::log_line("AudioImport",
                 "copying to project=" + hb::path_to_text(*dest) + " source=" + hb::path_to_text(p));
    auto rel = relative_to_project(*dest, root);
    if (!rel) {
      return std::unexpected(
          ProjectFileError::invalid_data("copied asset escaped project folder: " + hb::path_to_text(*dest)));
    }
    const std::string t = portable_path_text(*rel);
    point_to(t);
    copies.emplace_back(p, t);
    auto key2 = key ? key : content_fingerprint(*dest);
    if (key2) content_map[*key2] = t;
    append_entry(new_asset_entry(t, *dest, t, p, key2), old_entry_for(t, old_id, old_path_text));
    return {};
  }

  ProjectResult<void> run() {
    old_table = document.audio_assets;
    for (const auto& asset : old_table) {
      if (!asset.path || !asset.content_key) continue;
      if (auto key = parse_content_key_text(*asset.content_key)) key_cache[*asset.path] = *key;
    }
    for (const auto& [text, key] : key_cache) {
      if (exists_by_metadata(root / text)) content_map[key] = text;
    }
    for (auto& track : document.tracks) {
      for (auto& clip : track.clips) {
        if (auto* rec = std::get_if<project_clip_content::Recording>(&clip.content)) {
          if (auto done = recording(*rec); !done) return done;
        } else if (auto* aud = std::get_if<project_clip_content::Audio>(&clip.content)) {
          if (auto done = audio(*aud); !done) return done;
        }
      }
    }
    if (!new_table.empty()) document.audio_assets = std::move(new_table);
    return {};
  }
};

}  // namespace

ProjectAudioAsset new_asset_entry(const std::string& id, const fs::path& file, const std::string& path_text,
                                  const std::optional<fs::path>& source_path, const std::optional<ContentKey>& key) {
  ProjectAudioAsset a;
  a.id = id;
  const fs::path name = file.filename();
  a.name = name.empty() ? std::string("audio") : hb::path_to_text(name);
  a.path = path_text;
  a.source_path = source_path;
  if (key) a.content_key = content_key_text(*key);
  a.peak_cache_file = "Cache/Waveforms/" + replace_separators(id) + ".peaks";
  return a;
}

ProjectResult<void> consolidate_project_assets(ProjectDocument& document, const fs::path& root,
                                               const ProjectFolderLayout& layout) {
  Pass pass{document, root, layout, {}, {}, false, {}, {}, {}, {}};
  return pass.run();
}

}  // namespace tovel_ui

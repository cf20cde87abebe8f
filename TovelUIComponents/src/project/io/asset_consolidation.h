#pragma once
// The save's pass that keeps a session's media inside its folder: checks that every recording
// and audio file exists, rewrites paths inside the folder as portable relative texts, copies
// outside audio into Assets/Audio once per content and rebuilds the asset table.
#include <filesystem>
#include <optional>
#include <string>

#include "project/format/project_document.h"
#include "project/io/session_folder.h"

namespace tovel_ui {

// An asset table entry for a file of the session folder; duration, rate, channels and frame
// count are left absent.
ProjectAudioAsset new_asset_entry(const std::string& id, const std::filesystem::path& file,
                                  const std::string& path_text,
                                  const std::optional<std::filesystem::path>& source_path,
                                  const std::optional<ContentKey>& key);

// Runs the pass on `document` with the session folder `root` and its layout. The document may be
// partly rewritten when the pass fails; copies made so far stay in the folder.
ProjectResult<void> consolidate_project_assets(ProjectDocument& document, const std::filesystem::path& root,
                                               const ProjectFolderLayout& layout);

}  // namespace tovel_ui

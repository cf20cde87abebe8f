#pragma once
// Saving a ProjectDocument as a project file and opening one.
#include <filesystem>

#include "project/format/project_document.h"

namespace tovel_ui {

// Consolidates the session's media into the target's folder, stamps `modified_at`, encodes the
// document and writes it crash-safely (T.tmp, T.bak, rename). The document keeps its rewritten
// paths, asset table and time stamp even when the save fails later.
ProjectResult<void> write_project_file(ProjectDocument& document, const std::filesystem::path& target);

// Reads, checks and decodes a project file; relative media paths of recordings and audio clips
// are resolved against the file's folder.
ProjectResult<ProjectDocument> read_project_file(const std::filesystem::path& path);

// Relative media paths of recording and audio clips joined to `folder`.
void resolve_relative_media_paths(ProjectDocument& document, const std::filesystem::path& folder);

}  // namespace tovel_ui

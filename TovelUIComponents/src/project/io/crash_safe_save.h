#pragma once
// Writing a whole project file beside its target and swapping it in so that a crash at any
// moment leaves either the previous file or the new one under the target's name.
#include <cstdint>
#include <filesystem>
#include <span>

#include "project/format/project_file_error.h"

namespace tovel_ui {

// T with ".tmp" / ".bak" appended to its text (after the extension).
std::filesystem::path project_temp_path(const std::filesystem::path& target);
std::filesystem::path project_backup_path(const std::filesystem::path& target);

// Creates the target's folder, writes `file` to T.tmp and flushes it to the disk, keeps the
// present T (if any) as T.bak, renames T.tmp over T and flushes the folder. A failed final
// rename deletes T.tmp and leaves T as it was. Logs the "[ProjectSave]" lines of these steps.
ProjectResult<void> save_project_file_bytes(std::span<const std::uint8_t> file, const std::filesystem::path& target);

}  // namespace tovel_ui

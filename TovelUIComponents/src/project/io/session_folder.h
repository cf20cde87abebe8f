#pragma once
// The session folder: its fixed sub-folders, paths relative to it, content keys of audio files,
// the asset folder's index, free asset file names and the file-name sanitiser.
#include <compare>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "project/format/project_file_error.h"

namespace tovel_ui {

struct ProjectFolderLayout {
  std::filesystem::path root;
  std::filesystem::path assets_audio;
  std::filesystem::path assets_midi;
  std::filesystem::path assets_samples;
  std::filesystem::path cache_waveforms;
  std::filesystem::path cache_waveform;
  std::filesystem::path cache_peaks;
  std::filesystem::path cache_processed;
  std::filesystem::path cache_analysis;
  std::filesystem::path rendered_mixdowns;
  std::filesystem::path rendered_stems;
  std::filesystem::path rendered_bounces;
};

ProjectFolderLayout project_folder_layout(const std::filesystem::path& root);

// Creates the eleven folders under the root (with missing parents), stopping at the first failure.
std::error_code create_project_folders(const ProjectFolderLayout& layout);

// What a file's content is recognised by.
struct ContentKey {
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
  auto operator<=>(const ContentKey&) const = default;
};

// "12d687-00abcdef": size in hex without leading zeros, "-", the CRC as eight hex digits.
std::string content_key_text(const ContentKey& key);
// The key a text stores, or nothing when the text does not read back.
std::optional<ContentKey> parse_content_key_text(std::string_view text);

// The path inside the root, both in canonical form; nothing when either cannot be resolved or
// the path lies outside the root.
std::optional<std::filesystem::path> relative_to_project(const std::filesystem::path& path,
                                                         const std::filesystem::path& root);

// Components joined by "/" (a root component becomes "\"), invalid text repaired.
std::string portable_path_text(const std::filesystem::path& relative);

// Size from the metadata and the CRC-32 of the whole content read in 64 KiB blocks; nothing
// when the file cannot be opened, its metadata cannot be read or a read fails.
std::optional<ContentKey> content_fingerprint(const std::filesystem::path& path);

// Content key to portable text of the files directly in `folder` (first in listing order wins).
std::map<ContentKey, std::string> index_asset_folder(const std::filesystem::path& folder,
                                                     const std::filesystem::path& root);

// A name in `folder` for a copy of `source` that was free when looked at: the sanitised file
// name, else stem-1.ext ... stem-999.ext. Creates the folder first.
ProjectResult<std::filesystem::path> unique_asset_file_name(const std::filesystem::path& folder,
                                                            const std::filesystem::path& source);

// Copies `source` into `folder` under the first free name of unique_asset_file_name's sequence,
// creating the copy exclusively so that a name taken meanwhile by another writer is skipped.
// The copy is flushed to the disk; a failed copy leaves no file behind.
ProjectResult<std::filesystem::path> copy_into_asset_folder(const std::filesystem::path& folder,
                                                            const std::filesystem::path& source);

// A text usable as a file name on every system: reserved and control characters become "_",
// leading and trailing full stops and spaces go; "Session sans titre" when nothing is left.
std::string sanitize_session_file_name(std::string_view text);

// How many audio files were read in full (content keys and copies) since the process started.
// Lets tests prove that an unchanged session is saved without reading its audio.
std::uint64_t audio_file_read_count() noexcept;

}  // namespace tovel_ui

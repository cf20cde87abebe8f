#pragma once
// The project file's container: a 20-byte header (magic "HBSTUD1\0", u64 version, u32 payload
// length), the payload and a CRC-32 trailer over the payload bytes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "project/format/project_file_error.h"

namespace tovel_ui {

inline constexpr std::string_view kProjectMagic{"HBSTUD1\0", 8};
inline constexpr std::size_t kProjectHeaderSize = 20;
inline constexpr std::size_t kProjectTrailerSize = 4;
inline constexpr std::uint32_t kProjectNewestVersion = 48;

// The whole file for `payload`, written as version 48. A payload of 4 GiB or more cannot be
// described by the 32-bit length field and is refused with InvalidData.
ProjectResult<std::vector<std::uint8_t>> build_project_file_bytes(std::span<const std::uint8_t> payload);

struct ProjectContainer {
  std::uint32_t version = 0;
  std::span<const std::uint8_t> payload;
};

// Header, length and checksum checks of a whole file held in memory. Logs "header ok version="
// and "payload bytes=" as the checks pass; failures are returned, not logged. Trailing bytes
// after the checksum are ignored.
ProjectResult<ProjectContainer> check_project_container(std::span<const std::uint8_t> file);

// The version of a file whose first bytes are `head` (at most 20 are looked at): size, magic
// and version checks only.
ProjectResult<std::uint32_t> check_project_header(std::span<const std::uint8_t> head);

// A project file read whole, its container checked.
struct ProjectFileBytes {
  std::uint32_t version = 0;
  std::vector<std::uint8_t> file;
  std::size_t payload_size = 0;
  std::span<const std::uint8_t> payload() const noexcept {
    return std::span<const std::uint8_t>(file).subspan(kProjectHeaderSize, payload_size);
  }
};

// Reads the whole file at `path` and checks its container, logging "file size: ", the header
// lines and, on failure, "failed: " + the error's text.
ProjectResult<ProjectFileBytes> read_project_file_bytes(const std::filesystem::path& path);

// True when the path's extension, in ASCII lower case, is "xml".
bool has_xml_extension(const std::filesystem::path& path);

}  // namespace tovel_ui

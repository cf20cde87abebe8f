#include "project/format/project_container.h"

#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/crc32.h"
#include "common/logger.h"
#include "common/text.h"

namespace tovel_ui {

namespace {

std::uint32_t load_u32(const std::uint8_t* p) noexcept {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void store_le(std::uint8_t* p, std::uint64_t value, std::size_t width) noexcept {
  for (std::size_t i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

ProjectResult<std::vector<std::uint8_t>> build_project_file_bytes(std::span<const std::uint8_t> payload) {
  if (payload.size() > 0xFFFF'FFFFull) {
    return std::unexpected(ProjectFileError::invalid_data("project payload too large for the file format"));
  }
  std::vector<std::uint8_t> file(kProjectHeaderSize + payload.size() + kProjectTrailerSize);
  std::memcpy(file.data(), kProjectMagic.data(), kProjectMagic.size());
  store_le(file.data() + 8, kProjectNewestVersion, 8);
  store_le(file.data() + 16, payload.size(), 4);
  if (!payload.empty()) std::memcpy(file.data() + kProjectHeaderSize, payload.data(), payload.size());
  store_le(file.data() + kProjectHeaderSize + payload.size(), hb::crc32(payload), 4);
  return file;
}

ProjectResult<std::uint32_t> check_project_header(std::span<const std::uint8_t> head) {
  if (head.size() < kProjectHeaderSize) {
    return std::unexpected(ProjectFileError::truncated(fmt::format(
        "file too small for project header ({} bytes, need {})", head.size(), kProjectHeaderSize)));
  }
  if (std::memcmp(head.data(), kProjectMagic.data(), kProjectMagic.size()) != 0) {
    return std::unexpected(ProjectFileError::invalid_magic());
  }
  // Only the lower half of the 64-bit version field counts.
  const std::uint32_t version = load_u32(head.data() + 8);
  if (version == 0 || version > kProjectNewestVersion) {
    return std::unexpected(ProjectFileError::unsupported_version(version));
  }
  return version;
}

ProjectResult<ProjectContainer> check_project_container(std::span<const std::uint8_t> file) {
  auto version = check_project_header(file);
  if (!version) return std::unexpected(std::move(version.error()));
  hb::log_line("ProjectLoad", fmt::format("header ok version={}", *version));
  const std::uint64_t declared = load_u32(file.data() + 16);
  const std::uint64_t size = file.size();
  if (size < declared + kProjectHeaderSize + kProjectTrailerSize) {
    const std::uint64_t on_disk = size < 24 ? 0 : size - 24;
    return std::unexpected(ProjectFileError::truncated(
        fmt::format("file truncated: declared payload {} bytes but only {} bytes on disk", declared, on_disk)));
  }
  hb::log_line("ProjectLoad", fmt::format("payload bytes={}", declared));
  const auto payload = file.subspan(kProjectHeaderSize, static_cast<std::size_t>(declared));
  const std::uint32_t stored = load_u32(file.data() + kProjectHeaderSize + declared);
  const std::uint32_t computed = hb::crc32(payload);
  if (stored != computed) return std::unexpected(ProjectFileError::checksum_mismatch(stored, computed));
  return ProjectContainer{*version, payload};
}

namespace {

ProjectResult<std::vector<std::uint8_t>> read_whole_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(ProjectFileError::io(std::error_code(errno, std::generic_category())));
  std::vector<std::uint8_t> bytes;
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes.reserve(static_cast<std::size_t>(st.st_size));
  }
  std::uint8_t block[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::error_code ec(errno, std::generic_category());
      ::close(fd);
      return std::unexpected(ProjectFileError::io(ec));
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), block, block + n);
  }
  ::close(fd);
  return bytes;
}

}  // namespace

ProjectResult<ProjectFileBytes> read_project_file_bytes(const std::filesystem::path& path) {
  auto bytes = read_whole_file(path);
  if (!bytes) {
    hb::log_line("ProjectLoad", "failed: " + format_project_file_error(bytes.error()));
    return std::unexpected(std::move(bytes.error()));
  }
  hb::log_line("ProjectLoad", fmt::format("file size: {} bytes", bytes->size()));
  auto container = check_project_container(*bytes);
  if (!container) {
    hb::log_line("ProjectLoad", "failed: " + format_project_file_error(container.error()));
    return std::unexpected(std::move(container.error()));
  }
  ProjectFileBytes out;
  out.version = container->version;
  out.payload_size = container->payload.size();
  out.file = std::move(*bytes);
  return out;
}

bool has_xml_extension(const std::filesystem::path& path) {
  const std::filesystem::path ext = path.extension();
  if (ext.empty()) return false;
  const std::string& text = ext.native();
  if (!hb::is_valid_utf8(text)) return false;
  return hb::ascii_lower(std::string_view(text).substr(1)) == "xml";
}

}  // namespace tovel_ui

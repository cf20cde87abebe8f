#include "project/io/crash_safe_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "common/logger.h"
#include "common/text.h"

namespace tovel_ui {

namespace {

std::error_code last_error() noexcept { return {errno, std::generic_category()}; }

class Fd {
 public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }
  // Closes now, reporting the close's error.
  std::error_code close() noexcept {
    const int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) return last_error();
    return {};
  }

 private:
  int fd_;
};

ProjectFileError io_error(std::error_code code) { return ProjectFileError::io(code); }

std::error_code write_all(int fd, std::span<const std::uint8_t> bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return std::make_error_code(std::errc::io_error);
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return {};
}

ProjectResult<void> write_synced_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) return std::unexpected(io_error(last_error()));
  if (auto ec = write_all(fd.get(), bytes)) {
    if (ec == std::errc::io_error) {
      return std::unexpected(ProjectFileError::io(ec, "failed to write whole buffer"));
    }
    return std::unexpected(io_error(ec));
  }
  if (::fsync(fd.get()) != 0) return std::unexpected(io_error(last_error()));
  if (auto ec = fd.close()) return std::unexpected(io_error(ec));
  return {};
}

// Copies `from` to `to` (replacing it) and flushes the copy.
ProjectResult<void> copy_synced(const std::filesystem::path& from, const std::filesystem::path& to) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return std::unexpected(io_error(last_error()));
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (out.get() < 0) return std::unexpected(io_error(last_error()));
  std::vector<std::uint8_t> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(io_error(last_error()));
    }
    if (n == 0) break;
    if (auto ec = write_all(out.get(), std::span(buffer).first(static_cast<std::size_t>(n)))) {
      return std::unexpected(io_error(ec));
    }
  }
  if (::fsync(out.get()) != 0) return std::unexpected(io_error(last_error()));
  if (auto ec = out.close()) return std::unexpected(io_error(ec));
  return {};
}

// Puts the present T's content under T.bak without a moment where T.bak is partial: a second
// name for T's file (or, where links are refused, a flushed copy) is renamed over T.bak. T's file
// is never written in place, so the linked name keeps the previous content once T is replaced.
ProjectResult<void> keep_backup(const std::filesystem::path& target, const std::filesystem::path& backup) {
  std::filesystem::path staging = backup;
  staging += ".tmp";
  ::unlink(staging.c_str());
  if (::link(target.c_str(), staging.c_str()) != 0) {
    if (auto copied = copy_synced(target, staging); !copied) {
      ::unlink(staging.c_str());
      return copied;
    }
  }
  if (::rename(staging.c_str(), backup.c_str()) != 0) {
    const auto ec = last_error();
    ::unlink(staging.c_str());
    return std::unexpected(io_error(ec));
  }
  return {};
}

void sync_folder(const std::filesystem::path& folder) noexcept {
  Fd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

}  // namespace

std::filesystem::path project_temp_path(const std::filesystem::path& target) {
  std::filesystem::path p = target;
  p += ".tmp";
  return p;
}

std::filesystem::path project_backup_path(const std::filesystem::path& target) {
  std::filesystem::path p = target;
  p += ".bak";
  return p;
}

ProjectResult<void> save_project_file_bytes(std::span<const std::uint8_t> file, const std::filesystem::path& target) {
  const std::filesystem::path folder = target.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return std::unexpected(io_error(ec));
  }
  const auto temp = project_temp_path(target);
  const auto backup = project_backup_path(target);
  hb::log_line("ProjectSave", "writing temp: " + hb::path_to_text(temp));
  if (auto written = write_synced_file(temp, file); !written) return written;
  hb::log_line("ProjectSave", fmt::format("temp bytes written: {}", file.size()));
  hb::log_line("ProjectSave", "fsync complete");

  struct stat st{};
  if (::stat(target.c_str(), &st) == 0) {
    if (auto kept = keep_backup(target, backup); !kept) return kept;
    hb::log_line("ProjectSave", "backup written: " + hb::path_to_text(backup));
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const auto error = io_error(last_error());
    ::unlink(temp.c_str());
    hb::log_line("ProjectSave", "save failed: " + format_project_file_error(error));
    return std::unexpected(error);
  }
  hb::log_line("ProjectSave", "atomic rename complete: " + hb::path_to_text(target));
  sync_folder(folder);
  return {};
}

}  // namespace tovel_ui

#include "project/io/session_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <vector>

#include <fmt/format.h>

#include "common/crc32.h"
#include "common/numbers.h"
#include "common/text.h"

namespace tovel_ui {

namespace fs = std::filesystem;

namespace {

std::atomic<std::uint64_t> g_audio_reads{0};

std::error_code last_error() noexcept { return {errno, std::generic_category()}; }

bool exists_by_metadata(const fs::path& path) noexcept {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

// The stem and extension of a file name the way a path library splits it.
std::pair<std::string, std::string> split_name(const std::string& name) {
  const fs::path p(name);
  std::string stem = p.stem().native();
  std::string ext = p.extension().native();
  if (!ext.empty()) ext.erase(0, 1);
  if (stem.empty()) stem = "audio";
  return {stem, ext};
}

std::string numbered_name(const std::string& stem, const std::string& ext, int k) {
  return ext.empty() ? fmt::format("{}-{}", stem, k) : fmt::format("{}-{}.{}", stem, k, ext);
}

std::string asset_name_for(const fs::path& source) {
  const fs::path last = source.filename();
  if (last.empty() || !hb::is_valid_utf8(last.native())) return "audio";
  return sanitize_session_file_name(last.native());
}

ProjectFileError no_free_name(const fs::path& source) {
  return ProjectFileError::invalid_data("could not create a unique asset filename for " +
                                        hb::path_to_text(source));
}

std::error_code write_all(int fd, const std::uint8_t* data, std::size_t size) noexcept {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return std::make_error_code(std::errc::io_error);
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

// Copies the content of `in_fd` into the new file `out_fd` and flushes it.
std::error_code copy_content(int in_fd, int out_fd) {
  std::vector<std::uint8_t> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(in_fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) break;
    if (auto ec = write_all(out_fd, buffer.data(), static_cast<std::size_t>(n))) return ec;
  }
  if (::fsync(out_fd) != 0) return last_error();
  return {};
}

}  // namespace

ProjectFolderLayout project_folder_layout(const fs::path& root) {
  ProjectFolderLayout l;
  l.root = root;
  l.assets_audio = root / "Assets" / "Audio";
  l.assets_midi = root / "Assets" / "MIDI";
  l.assets_samples = root / "Assets" / "Samples";
  l.cache_waveforms = root / "Cache" / "Waveforms";
  l.cache_waveform = root / "Cache" / "Waveform";
  l.cache_peaks = root / "Cache" / "Peaks";
  l.cache_processed = root / "Cache" / "Processed";
  l.cache_analysis = root / "Cache" / "Analysis";
  l.rendered_mixdowns = root / "Rendered" / "Mixdowns";
  l.rendered_stems = root / "Rendered" / "Stems";
  l.rendered_bounces = root / "Rendered" / "Bounces";
  return l;
}

std::error_code create_project_folders(const ProjectFolderLayout& l) {
  for (const fs::path* folder :
       {&l.assets_audio, &l.assets_midi, &l.assets_samples, &l.cache_waveforms, &l.cache_waveform, &l.cache_peaks,
        &l.cache_processed, &l.cache_analysis, &l.rendered_mixdowns, &l.rendered_stems, &l.rendered_bounces}) {
    std::error_code ec;
    fs::create_directories(*folder, ec);
    if (ec) return ec;
  }
  return {};
}

std::string content_key_text(const ContentKey& key) { return fmt::format("{:x}-{:08x}", key.size, key.crc32); }

std::optional<ContentKey> parse_content_key_text(std::string_view text) {
  const auto dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  auto size = hb::parse_hex_u64(text.substr(0, dash), true);
  auto crc = hb::parse_hex_u64(text.substr(dash + 1), true);
  if (!size || !crc || *crc > 0xFFFF'FFFFull) return std::nullopt;
  return ContentKey{*size, static_cast<std::uint32_t>(*crc)};
}

std::optional<fs::path> relative_to_project(const fs::path& path, const fs::path& root) {
  std::error_code ec;
  const fs::path canonical_path = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  const fs::path canonical_root = fs::canonical(root, ec);
  if (ec) return std::nullopt;
  auto p = canonical_path.begin();
  for (auto r = canonical_root.begin(); r != canonical_root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator of the root
    if (p == canonical_path.end() || *p != *r) return std::nullopt;
  }
  fs::path rest;
  for (; p != canonical_path.end(); ++p) rest /= *p;
  return rest;
}

std::string portable_path_text(const fs::path& relative) {
  std::string out;
  bool first = true;
  for (const auto& component : relative) {
    if (component.empty()) continue;
    if (!first) out += '/';
    first = false;
    out += component == "/" ? std::string("\\") : hb::path_to_text(component);
  }
  return out;
}

std::optional<ContentKey> content_fingerprint(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  g_audio_reads.fetch_add(1, std::memory_order_relaxed);
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  hb::Crc32 crc;
  std::vector<std::uint8_t> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    crc.update(std::span<const std::uint8_t>(buffer.data(), static_cast<std::size_t>(n)));
  }
  ::close(fd);
  return ContentKey{static_cast<std::uint64_t>(st.st_size), crc.value()};
}

std::map<ContentKey, std::string> index_asset_folder(const fs::path& folder, const fs::path& root) {
  std::map<ContentKey, std::string> index;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return index;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path entry = it->path();
    struct stat st{};
    if (::stat(entry.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    auto relative = relative_to_project(entry, root);
    if (!relative) continue;
    auto key = content_fingerprint(entry);
    if (!key) continue;
    index.emplace(*key, portable_path_text(*relative));
  }
  return index;
}

ProjectResult<fs::path> unique_asset_file_name(const fs::path& folder, const fs::path& source) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ProjectFileError::io(ec));
  const std::string name = asset_name_for(source);
  if (!exists_by_metadata(folder / name)) return folder / name;
  const auto [stem, ext] = split_name(name);
  for (int k = 1; k <= 999; ++k) {
    fs::path candidate = folder / numbered_name(stem, ext, k);
    if (!exists_by_metadata(candidate)) return candidate;
  }
  return std::unexpected(no_free_name(source));
}

ProjectResult<fs::path> copy_into_asset_folder(const fs::path& folder, const fs::path& source) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return std::unexpected(ProjectFileError::io(ec));
  const int in_fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in_fd < 0) return std::unexpected(ProjectFileError::io(last_error()));
  const std::string name = asset_name_for(source);
  const auto [stem, ext] = split_name(name);
  for (int k = 0; k <= 999; ++k) {
    const fs::path dest = folder / (k == 0 ? name : numbered_name(stem, ext, k));
    const int out_fd = ::open(dest.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out_fd < 0) {
      if (errno == EEXIST) continue;
      const auto error = last_error();
      ::close(in_fd);
      return std::unexpected(ProjectFileError::io(error));
    }
    g_audio_reads.fetch_add(1, std::memory_order_relaxed);
    auto copy_error = copy_content(in_fd, out_fd);
    if (::close(out_fd) != 0 && !copy_error && errno != EINTR) copy_error = last_error();
    ::close(in_fd);
    if (copy_error) {
      ::unlink(dest.c_str());
      return std::unexpected(ProjectFileError::io(copy_error));
    }
    return dest;
  }
  ::close(in_fd);
  return std::unexpected(no_free_name(source));
}

std::string sanitize_session_file_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t len = hb::valid_utf8_sequence(text.substr(i));
    if (len == 0) {  // an invalid byte is kept as it is; only listed characters change
      out += text[i++];
      continue;
    }
    const auto c = static_cast<unsigned char>(text[i]);
    bool replace = false;
    if (len == 1) {
      replace = c < 0x20 || c == 0x7F || c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' ||
                c == '?' || c == '\\' || c == '|';
    } else if (len == 2 && c == 0xC2) {
      const auto c2 = static_cast<unsigned char>(text[i + 1]);
      replace = c2 >= 0x80 && c2 <= 0x9F;
    }
    if (replace) {
      out += '_';
    } else {
      out.append(text.substr(i, len));
    }
    i += len;
  }
  const auto first = out.find_first_not_of(". ");
  if (first == std::string::npos) return "Session sans titre";
  const auto last = out.find_last_not_of(". ");
  return out.substr(first, last - first + 1);
}

std::uint64_t audio_file_read_count() noexcept { return g_audio_reads.load(std::memory_order_relaxed); }

}  // namespace tovel_ui

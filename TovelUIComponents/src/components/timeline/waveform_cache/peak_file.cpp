#include "components/timeline/waveform_cache/peak_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "common/text.h"

namespace tovel_ui {
namespace {

constexpr char kMagic[8] = {'H', 'B', 'P', 'E', 'A', 'K', 'S', '1'};

std::error_code last_error() { return std::error_code(errno, std::system_category()); }

PeakFileError io_error(std::error_code ec) { return PeakFileError{PeakFileError::Io{ec}}; }
std::unexpected<PeakFileError> truncated(const char* field) {
  return std::unexpected(PeakFileError{PeakFileError::Truncated{field}});
}

// Little-endian reads from a byte span; the caller checks the length first.
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint64_t le64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}
float lef32(const std::uint8_t* p) {
  const std::uint32_t u = le32(p);
  float v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}
double lef64(const std::uint8_t* p) {
  const std::uint64_t u = le64(p);
  double v;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put64(std::vector<std::uint8_t>& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putf32(std::vector<std::uint8_t>& out, float v) {
  std::uint32_t u;
  std::memcpy(&u, &v, sizeof u);
  put32(out, u);
}
void putf64(std::vector<std::uint8_t>& out, double v) {
  std::uint64_t u;
  std::memcpy(&u, &v, sizeof u);
  put64(out, u);
}

std::uint64_t nanos_since_1970(const struct timespec& t) {
  if (t.tv_sec < 0) return 0;
  const auto sec = static_cast<std::uint64_t>(t.tv_sec);
  const auto nsec = static_cast<std::uint64_t>(t.tv_nsec);
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (sec > (kMax - nsec) / 1'000'000'000u) return kMax;
  return sec * 1'000'000'000u + nsec;
}

}  // namespace

bool PeakFileError::is_not_found() const noexcept {
  const auto* io = std::get_if<Io>(&detail);
  return io != nullptr && io->error == std::errc::no_such_file_or_directory;
}

std::string PeakFileError::message() const {
  struct Visitor {
    std::string operator()(const Io& e) const { return "io error: " + e.error.message(); }
    std::string operator()(const Truncated& e) const { return "truncated peak file at " + e.field; }
    std::string operator()(const BadMagic&) const { return "invalid peak file magic"; }
    std::string operator()(const UnsupportedVersion& e) const {
      return fmt::format("unsupported peak file version {}", e.version);
    }
    std::string operator()(const AlgorithmMismatch& e) const {
      return fmt::format("peak algorithm mismatch expected={} found={}", e.expected, e.found);
    }
    std::string operator()(const AssetMismatch& e) const {
      return fmt::format("peak asset mismatch expected={} found={}", e.expected, e.found);
    }
    std::string operator()(const SourceChanged& e) const {
      return fmt::format("source changed: peaks built for size={} mtime={} but file is size={} mtime={}",
                         e.recorded.size, e.recorded.modified_nanos, e.current.size, e.current.modified_nanos);
    }
    std::string operator()(const InvalidPeakCount&) const { return "invalid peak count in peak file"; }
  };
  return std::visit(Visitor{}, detail);
}

std::filesystem::path peak_cache_path(const std::filesystem::path& session_folder, std::string_view asset_id) {
  std::string name;
  name.reserve(asset_id.size() + 6);
  for (char c : asset_id) {
    if (c == '/' || c == '\\') {
      name += "__";
    } else {
      name += c;
    }
  }
  name += ".peaks";
  return session_folder / "Cache" / "Waveforms" / name;
}

std::optional<SourceStamp> source_stamp_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return SourceStamp{static_cast<std::uint64_t>(st.st_size < 0 ? 0 : st.st_size), nanos_since_1970(st.st_mtim)};
}

hb::Result<PeakData, PeakFileError> decode_peak_file(std::span<const std::uint8_t> bytes,
                                                     std::string_view expected_asset_id,
                                                     std::optional<SourceStamp> current_stamp) {
  const std::uint8_t* p = bytes.data();
  const std::uint64_t size = bytes.size();
  if (size < 8) return truncated("magic");
  if (std::memcmp(p, kMagic, sizeof kMagic) != 0) return std::unexpected(PeakFileError{PeakFileError::BadMagic{}});
  if (size < 12) return truncated("version");
  if (const std::uint32_t version = le32(p + 8); version != kPeakFileVersion) {
    return std::unexpected(PeakFileError{PeakFileError::UnsupportedVersion{version}});
  }
  if (size < 16) return truncated("algorithm");
  if (const std::uint32_t algorithm = le32(p + 12); algorithm != kPeakAlgorithm) {
    return std::unexpected(PeakFileError{PeakFileError::AlgorithmMismatch{kPeakAlgorithm, algorithm}});
  }
  if (size < 20) return truncated("asset_id_len");
  const std::uint64_t id_len = le32(p + 16);
  if (size - 20 < id_len) return truncated("asset_id");
  const std::string_view asset_id(reinterpret_cast<const char*>(p + 20), static_cast<std::size_t>(id_len));
  if (!hb::is_valid_utf8(asset_id)) return truncated("asset_id_utf8");
  if (asset_id != expected_asset_id) {
    return std::unexpected(
        PeakFileError{PeakFileError::AssetMismatch{std::string(expected_asset_id), std::string(asset_id)}});
  }

  const std::uint8_t* a = p + 20 + id_len;
  const std::uint64_t rest = size - 20 - id_len;
  static constexpr struct {
    std::uint64_t end;
    const char* field;
  } kFixed[] = {{4, "sample_rate"},  {6, "channels"},     {8, "pad"},
                {16, "total_frames"}, {24, "duration_seconds"}, {32, "source_size"},
                {40, "source_modified_nanos"}};
  for (const auto& f : kFixed) {
    if (rest < f.end) return truncated(f.field);
  }
  PeakData data;
  data.sample_rate = le32(a);
  data.channels = le16(a + 4);
  data.total_frames = le64(a + 8);
  data.duration_seconds = lef64(a + 16);
  const SourceStamp recorded{le64(a + 24), le64(a + 32)};
  if (current_stamp && recorded != SourceStamp{} && *current_stamp != SourceStamp{} && recorded != *current_stamp) {
    return std::unexpected(PeakFileError{PeakFileError::SourceChanged{recorded, *current_stamp}});
  }
  if (rest < 44) return truncated("lod_count");
  const std::uint32_t lod_count = le32(a + 40);

  const std::uint8_t* cur = a + 44;
  std::uint64_t left = rest - 44;
  // Every level takes at least 8 bytes, so the remaining bytes bound what is set aside.
  data.levels.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(lod_count, left / 8)));
  for (std::uint32_t level = 0; level < lod_count; ++level) {
    if (left < 4) return truncated("samples_per_peak");
    if (left < 8) return truncated("peak_count");
    PeakLevel out;
    out.samples_per_peak = le32(cur);
    const std::uint64_t count = le32(cur + 4);
    cur += 8;
    left -= 8;
    if (count * 8 > left) {
      // The pair that runs out: whole pairs fit up to left / 8, then its min or its max is cut.
      return truncated(left % 8 < 4 ? "peak_min" : "peak_max");
    }
    out.peaks.resize(static_cast<std::size_t>(count));
    for (auto& pair : out.peaks) {
      pair.min = lef32(cur);
      pair.max = lef32(cur + 4);
      cur += 8;
    }
    left -= count * 8;
    data.levels.push_back(std::move(out));
  }
  return data;
}

hb::Result<std::vector<std::uint8_t>, PeakFileError> encode_peak_file(std::string_view asset_id, const PeakData& peaks,
                                                                       SourceStamp stamp) {
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 32;
  if (asset_id.size() >= kLimit || peaks.levels.size() >= kLimit) {
    return std::unexpected(PeakFileError{PeakFileError::InvalidPeakCount{}});
  }
  std::uint64_t total = 64 + asset_id.size();
  for (const auto& level : peaks.levels) {
    if (level.peaks.size() >= kLimit) return std::unexpected(PeakFileError{PeakFileError::InvalidPeakCount{}});
    total += 8 + 8 * static_cast<std::uint64_t>(level.peaks.size());
  }
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(total));
  out.insert(out.end(), kMagic, kMagic + sizeof kMagic);
  put32(out, kPeakFileVersion);
  put32(out, kPeakAlgorithm);
  put32(out, static_cast<std::uint32_t>(asset_id.size()));
  out.insert(out.end(), asset_id.begin(), asset_id.end());
  put32(out, peaks.sample_rate);
  put16(out, peaks.channels);
  put16(out, 0);
  put64(out, peaks.total_frames);
  putf64(out, peaks.duration_seconds);
  put64(out, stamp.size);
  put64(out, stamp.modified_nanos);
  put32(out, static_cast<std::uint32_t>(peaks.levels.size()));
  for (const auto& level : peaks.levels) {
    put32(out, level.samples_per_peak);
    put32(out, static_cast<std::uint32_t>(level.peaks.size()));
    for (const auto& pair : level.peaks) {
      putf32(out, pair.min);
      putf32(out, pair.max);
    }
  }
  return out;
}

hb::Result<PeakData, PeakFileError> read_peak_file(const std::filesystem::path& path,
                                                   std::string_view expected_asset_id,
                                                   std::optional<SourceStamp> current_stamp) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(io_error(last_error()));
  std::vector<std::uint8_t> bytes;
  std::error_code failure;
  auto read_all = hb::catch_exceptions([&] {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t chunk[65536];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0) {
        if (errno == EINTR) continue;
        failure = last_error();
        return;
      }
      if (n == 0) return;
      bytes.insert(bytes.end(), chunk, chunk + n);
    }
  });
  ::close(fd);
  if (!read_all) return std::unexpected(io_error(std::make_error_code(std::errc::not_enough_memory)));
  if (failure) return std::unexpected(io_error(failure));
  return decode_peak_file(bytes, expected_asset_id, current_stamp);
}

hb::Result<void, PeakFileError> write_peak_file(const std::filesystem::path& path, std::string_view asset_id,
                                                const PeakData& peaks, SourceStamp stamp) {
  auto bytes = encode_peak_file(asset_id, peaks, stamp);
  if (!bytes) return std::unexpected(bytes.error());

  std::error_code ec;
  if (path.has_parent_path()) {
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) return std::unexpected(io_error(ec));
  }
  std::filesystem::path tmp = path;
  tmp += ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(io_error(last_error()));
  const std::uint8_t* p = bytes->data();
  std::size_t left = bytes->size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      const std::error_code write_error = last_error();
      ::close(fd);
      return std::unexpected(io_error(write_error));
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  (void)::fsync(fd);
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const std::error_code rename_error = last_error();
    (void)::unlink(tmp.c_str());
    return std::unexpected(io_error(rename_error));
  }
  return {};
}

}  // namespace tovel_ui

#pragma once
// The waveform peak cache file ("HBPEAKS1"): location, reader with its checks, writer.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>
#include <vector>

#include "common/result.h"
#include "components/timeline/waveform_cache/peak_data.h"

namespace tovel_ui {

inline constexpr std::uint32_t kPeakFileVersion = 2;
inline constexpr std::uint32_t kPeakAlgorithm = 2;

struct PeakFileError {
  struct Io {
    std::error_code error;
  };
  struct Truncated {
    std::string field;
  };
  struct BadMagic {};
  struct UnsupportedVersion {
    std::uint32_t version = 0;
  };
  struct AlgorithmMismatch {
    std::uint32_t expected = 0;
    std::uint32_t found = 0;
  };
  struct AssetMismatch {
    std::string expected;
    std::string found;
  };
  struct SourceChanged {
    SourceStamp recorded;
    SourceStamp current;
  };
  struct InvalidPeakCount {};

  std::variant<Io, Truncated, BadMagic, UnsupportedVersion, AlgorithmMismatch, AssetMismatch, SourceChanged,
               InvalidPeakCount>
      detail;

  template <class T>
  bool is() const noexcept {
    return std::holds_alternative<T>(detail);
  }
  // An Io error of the "not found" kind: callers treat it as a cache miss.
  bool is_not_found() const noexcept;
  std::string message() const;
};

// session_folder/Cache/Waveforms/<asset id with "/" and "\" as "__">.peaks
std::filesystem::path peak_cache_path(const std::filesystem::path& session_folder, std::string_view asset_id);

// The file's size and modification time, or nullopt when its metadata cannot be read.
std::optional<SourceStamp> source_stamp_of(const std::filesystem::path& path);

// Decodes a whole peak file held in memory (the checks of read_peak_file after the read itself).
hb::Result<PeakData, PeakFileError> decode_peak_file(std::span<const std::uint8_t> bytes,
                                                     std::string_view expected_asset_id,
                                                     std::optional<SourceStamp> current_stamp);

// The file's bytes; InvalidPeakCount when the asset id or a level is too long for its 32-bit count.
hb::Result<std::vector<std::uint8_t>, PeakFileError> encode_peak_file(std::string_view asset_id, const PeakData& peaks,
                                                                       SourceStamp stamp);

hb::Result<PeakData, PeakFileError> read_peak_file(const std::filesystem::path& path,
                                                   std::string_view expected_asset_id,
                                                   std::optional<SourceStamp> current_stamp);

// Writes "<path>.tmp", flushes it to the disk and renames it over `path`.
hb::Result<void, PeakFileError> write_peak_file(const std::filesystem::path& path, std::string_view asset_id,
                                                const PeakData& peaks, SourceStamp stamp);

}  // namespace tovel_ui

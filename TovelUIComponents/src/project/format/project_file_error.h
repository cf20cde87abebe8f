#pragma once
// The one error of the project file's open, its decoders, its save and the XML import.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>

namespace tovel_ui {

enum class ProjectFileErrorKind : std::uint8_t {
  Io,
  InvalidMagic,
  UnsupportedVersion,
  Truncated,
  UnexpectedEof,
  InvalidData,
  ChecksumMismatch,
};

struct ProjectFileError {
  ProjectFileErrorKind kind = ProjectFileErrorKind::InvalidData;
  // Io: the I/O error's own text; Truncated, InvalidData: the text; UnexpectedEof: the field.
  std::string text;
  std::error_code io_error;            // Io
  std::uint32_t version = 0;           // UnsupportedVersion
  std::uint64_t needed = 0;            // UnexpectedEof
  std::uint64_t remaining = 0;         // UnexpectedEof
  std::uint32_t expected_checksum = 0;  // ChecksumMismatch: the stored one
  std::uint32_t actual_checksum = 0;    // ChecksumMismatch: the computed one

  static ProjectFileError io(std::error_code error);
  static ProjectFileError io(std::error_code error, std::string error_text);
  static ProjectFileError invalid_magic();
  static ProjectFileError unsupported_version(std::uint32_t version);
  static ProjectFileError truncated(std::string text);
  static ProjectFileError unexpected_eof(std::string_view field, std::uint64_t needed, std::uint64_t remaining);
  static ProjectFileError invalid_data(std::string text);
  // InvalidData naming an enumeration byte out of range: `prefix` + the byte in decimal.
  static ProjectFileError bad_tag(std::string_view prefix, std::uint64_t value);
  static ProjectFileError checksum_mismatch(std::uint32_t expected, std::uint32_t actual);

  bool operator==(const ProjectFileError&) const = default;
};

template <class T>
using ProjectResult = std::expected<T, ProjectFileError>;

// The display form: "I/O error: ...", "invalid magic bytes", "unsupported version: 49",
// "unexpected EOF reading u32 (needed 4, remaining 1)", "checksum mismatch: expected 0x0000abcd,
// got 0x12345678", or the text itself for Truncated and InvalidData.
std::string format_project_file_error(const ProjectFileError& error);

// Enumeration texts of the payload records (each followed by the byte in decimal).
inline constexpr std::string_view kBadOptionTag = "bad option tag ";

}  // namespace tovel_ui

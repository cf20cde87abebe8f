#include "project/format/project_file_error.h"

#include <fmt/format.h>

#include <utility>

namespace tovel_ui {

ProjectFileError ProjectFileError::io(std::error_code error) { return io(error, error.message()); }

ProjectFileError ProjectFileError::io(std::error_code error, std::string error_text) {
  ProjectFileError e;
  e.kind = ProjectFileErrorKind::Io;
  e.io_error = error;
  e.text = std::move(error_text);
  return e;
}

ProjectFileError ProjectFileError::invalid_magic() {
  ProjectFileError e;
  e.kind = ProjectFileErrorKind::InvalidMagic;
  return e;
}

ProjectFileError ProjectFileError::unsupported_version(std::uint32_t version) {
  ProjectFileError e;
  e.kind = ProjectFileErrorKind::UnsupportedVersion;
  e.version = version;
  return e;
}

ProjectFileError ProjectFileError::truncated(std::string text) {
  ProjectFileError e;
  e.kind = ProjectFileErrorKind::Truncated;
  e.text = std::move(text);
  return e;
}

ProjectFileError ProjectFileError::unexpected_eof(std::string_view field, std::uint64_t needed,
                                                  std::uint64_t remaining) {
  ProjectFileError e;
  e.kind = ProjectFileErrorKind::UnexpectedEof;
  e.text = std::string(field);
  e.needed = needed;
  e.remaining = remaining;
  return e;
}

ProjectFileError ProjectFileError::invalid_data(std::string text) {
  ProjectFileError e;
  e.kind = ProjectFileErrorKind::InvalidData;
  e.text = std::move(text);
  return e;
}

ProjectFileError ProjectFileError::bad_tag(std::string_view prefix, std::uint64_t value) {
  return invalid_data(fmt::format("{}{}", prefix, value));
}

ProjectFileError ProjectFileError::checksum_mismatch(std::uint32_t expected, std::uint32_t actual) {
  ProjectFileError e;
  e.kind = ProjectFileErrorKind::ChecksumMismatch;
  e.expected_checksum = expected;
  e.actual_checksum = actual;
  return e;
}

std::string format_project_file_error(const ProjectFileError& error) {
  switch (error.kind) {
    case ProjectFileErrorKind::Io:
      return "I/O error: " + error.text;
    case ProjectFileErrorKind::InvalidMagic:
      return "invalid magic bytes";
    case ProjectFileErrorKind::UnsupportedVersion:
      return fmt::format("unsupported version: {}", error.version);
    case ProjectFileErrorKind::Truncated:
    case ProjectFileErrorKind::InvalidData:
      return error.text;
    case ProjectFileErrorKind::UnexpectedEof:
      return fmt::format("unexpected EOF reading {} (needed {}, remaining {})", error.text, error.needed,
                         error.remaining);
    case ProjectFileErrorKind::ChecksumMismatch:
      return fmt::format("checksum mismatch: expected 0x{:08x}, got 0x{:08x}", error.expected_checksum,
                         error.actual_checksum);
  }
  return error.text;
}

}  // namespace tovel_ui

#pragma once
// Helpers shared by the record tests: decoding from bytes and checking every truncation.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "project/format/payload_reader.h"
#include "project/format/project_file_error.h"
#include "project/io/payload_writer.h"

namespace tovel_ui::record_test {

using Bytes = std::vector<std::uint8_t>;

template <class T>
std::string error_of(const ProjectResult<T>& r) {
  return r ? std::string("<no error>") : format_project_file_error(r.error());
}

// Decodes `bytes` with `read(reader, version)`, requiring every byte to be used.
template <class Read>
auto decode_all(const Bytes& bytes, std::uint32_t version, Read read) {
  PayloadReader reader(bytes, version);
  auto result = read(reader, version);
  if (result) {
    EXPECT_TRUE(reader.at_end()) << "left " << reader.remaining() << " bytes at version " << version;
  }
  return result;
}

// Every strict prefix of `bytes` fails with UnexpectedEof, never anything else.
template <class Read>
void expect_every_prefix_truncated(const Bytes& bytes, std::uint32_t version, Read read) {
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
    PayloadReader reader(prefix, version);
    auto result = read(reader, version);
    ASSERT_FALSE(result.has_value()) << "prefix of " << n << " bytes decoded at version " << version;
    EXPECT_EQ(result.error().kind, ProjectFileErrorKind::UnexpectedEof)
        << format_project_file_error(result.error()) << " (prefix " << n << ", version " << version << ")";
    EXPECT_GT(result.error().needed, result.error().remaining);
  }
}

}  // namespace tovel_ui::record_test

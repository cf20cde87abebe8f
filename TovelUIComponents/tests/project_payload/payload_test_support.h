#pragma once
// Helpers of the payload record tests: encode with a writer function, decode at a version, and
// check that every shorter prefix fails cleanly at the end of the data.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "project/format/payload_reader.h"
#include "project/format/project_file_error.h"
#include "project/io/payload_writer.h"

namespace tovel_ui::payload_test {

using Bytes = std::vector<std::uint8_t>;

template <class F>
Bytes encode(F&& write) {
  PayloadWriter w;
  write(w);
  return std::move(w).take_bytes();
}

template <class T>
std::string error_of(const ProjectResult<T>& r) {
  if (r) return "<no error>";
  return format_project_file_error(r.error());
}

// Decodes `bytes` whole at `version`; fails the test when bytes are left over.
template <class T, class F>
T decode_all(const Bytes& bytes, std::uint32_t version, F&& read) {
  PayloadReader r(bytes, version);
  ProjectResult<T> value = read(r, version);
  EXPECT_TRUE(value.has_value()) << (value ? "" : format_project_file_error(value.error())) << " at version "
                                 << version;
  EXPECT_TRUE(r.at_end()) << "left " << r.remaining() << " bytes at version " << version;
  return value ? std::move(*value) : T{};
}

// Every proper prefix of `bytes` fails with UnexpectedEof whose read lay inside the full
// encoding and ran past the prefix, or with one of `allowed_texts` (count checks against the
// bytes left).
template <class F>
void expect_every_prefix_fails(const Bytes& bytes, std::uint32_t version, F&& read,
                               const std::vector<std::string>& allowed_texts = {}) {
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(k));
    PayloadReader r(prefix, version);
    auto result = read(r, version);
    ASSERT_FALSE(result.has_value()) << "prefix of " << k << " bytes decoded";
    const ProjectFileError& e = result.error();
    if (e.kind == ProjectFileErrorKind::UnexpectedEof) {
      EXPECT_GT(e.needed, e.remaining) << "prefix " << k;
      EXPECT_EQ(e.remaining, r.remaining()) << "prefix " << k;
      EXPECT_LE(k - e.remaining + e.needed, bytes.size()) << "prefix " << k << ": " << format_project_file_error(e);
    } else {
      const std::string text = format_project_file_error(e);
      EXPECT_NE(std::find(allowed_texts.begin(), allowed_texts.end(), text), allowed_texts.end())
          << "prefix " << k << ": " << text;
    }
  }
}

}  // namespace tovel_ui::payload_test

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "project/format/payload_reader.h"
#include "project/format/project_file_error.h"
#include "project/io/payload_writer.h"

namespace tovel_ui {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string error_text(const ProjectFileError& e) { return format_project_file_error(e); }

template <class T>
std::string error_of(const ProjectResult<T>& r) {
  EXPECT_FALSE(r.has_value());
  return r ? std::string("<no error>") : error_text(r.error());
}

TEST(ProjectFileErrorText, EveryVariant) {
  struct Case {
    ProjectFileError error;
    const char* text;
  };
  const Case cases[] = {
      {ProjectFileError::io(std::make_error_code(std::errc::no_such_file_or_directory), "No such file or directory"),
       "I/O error: No such file or directory"},
      {ProjectFileError::invalid_magic(), "invalid magic bytes"},
      {ProjectFileError::unsupported_version(49), "unsupported version: 49"},
      {ProjectFileError::unsupported_version(4294967295u), "unsupported version: 4294967295"},
      {ProjectFileError::truncated("file too small for project header"), "file too small for project header"},
      {ProjectFileError::unexpected_eof("string bytes", 10, 9), "unexpected EOF reading string bytes (needed 10, remaining 9)"},
      {ProjectFileError::invalid_data("invalid UTF-8 string"), "invalid UTF-8 string"},
      {ProjectFileError::bad_tag("bad option tag ", 200), "bad option tag 200"},
      {ProjectFileError::checksum_mismatch(0xABCD, 0x12345678u), "checksum mismatch: expected 0x0000abcd, got 0x12345678"},
      {ProjectFileError::checksum_mismatch(0, 0xFFFFFFFFu), "checksum mismatch: expected 0x00000000, got 0xffffffff"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_text(c.error), c.text);
  EXPECT_EQ(ProjectFileError::io(std::make_error_code(std::errc::permission_denied)).text,
            std::make_error_code(std::errc::permission_denied).message());
}

TEST(PayloadPrimitives, FixedWidthValuesRoundTripLittleEndian) {
  PayloadWriter w;
  w.write_u8(0xAB);
  w.write_bool(true);
  w.write_bool(false);
  w.write_u32(0x01020304u);
  w.write_u64(0x0102030405060708ull);
  w.write_f32(-1.5f);
  w.write_f64(std::numeric_limits<double>::infinity());
  const Bytes expected_head = {0xAB, 1, 0, 4, 3, 2, 1, 8, 7, 6, 5, 4, 3, 2, 1};
  ASSERT_GE(w.size(), expected_head.size());
  EXPECT_EQ(Bytes(w.bytes().begin(), w.bytes().begin() + 15), expected_head);
  EXPECT_EQ(w.size(), 15u + 4 + 8);

  PayloadReader r(w.bytes());
  EXPECT_EQ(*r.take_u8(), 0xAB);
  EXPECT_TRUE(*r.take_bool());
  EXPECT_FALSE(*r.take_bool());
  EXPECT_EQ(*r.take_u32(), 0x01020304u);
  EXPECT_EQ(*r.take_u64(), 0x0102030405060708ull);
  EXPECT_EQ(*r.take_f32(), -1.5f);
  EXPECT_EQ(*r.take_f64(), std::numeric_limits<double>::infinity());
  EXPECT_TRUE(r.at_end());
}

TEST(PayloadPrimitives, FloatBitPatternsSurvive) {
  const std::uint32_t nan_bits = 0x7FC01234u;
  PayloadWriter w;
  w.write_f32(std::bit_cast<float>(nan_bits));
  w.write_f32(-0.0f);
  PayloadReader r(w.bytes());
  EXPECT_EQ(std::bit_cast<std::uint32_t>(*r.take_f32()), nan_bits);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(*r.take_f32()), 0x80000000u);
}

TEST(PayloadPrimitives, AnyNonZeroByteIsTrue) {
  const Bytes bytes = {0, 1, 2, 255};
  PayloadReader r(bytes);
  EXPECT_FALSE(*r.take_bool());
  EXPECT_TRUE(*r.take_bool());
  EXPECT_TRUE(*r.take_bool());
  EXPECT_TRUE(*r.take_bool());
}

TEST(PayloadPrimitives, EndOfDataNamesTheValue) {
  struct Case {
    Bytes bytes;
    int kind;  // 0 u8, 1 bool, 2 u32, 3 u64, 4 f32, 5 f64, 6 string, 7 blob, 8 option
    const char* text;
  };
  const Case cases[] = {
      {{}, 0, "unexpected EOF reading u8 (needed 1, remaining 0)"},
      {{}, 1, "unexpected EOF reading u8 (needed 1, remaining 0)"},
      {{1, 2, 3}, 2, "unexpected EOF reading u32 (needed 4, remaining 3)"},
      {{1, 2, 3, 4, 5, 6, 7}, 3, "unexpected EOF reading u64 (needed 8, remaining 7)"},
      {{1}, 4, "unexpected EOF reading f32 (needed 4, remaining 1)"},
      {{1, 2, 3, 4}, 5, "unexpected EOF reading f64 (needed 8, remaining 4)"},
      {{1, 0}, 6, "unexpected EOF reading u32 (needed 4, remaining 2)"},
      {{10, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i'}, 6,
       "unexpected EOF reading string bytes (needed 10, remaining 9)"},
      {{255, 255, 255, 255}, 6, "unexpected EOF reading string bytes (needed 4294967295, remaining 0)"},
      {{3, 0, 0, 0, 1}, 7, "unexpected EOF reading byte blob (needed 3, remaining 1)"},
      {{}, 8, "unexpected EOF reading u8 (needed 1, remaining 0)"},
      {{1, 2, 0, 0, 0}, 8, "unexpected EOF reading string bytes (needed 2, remaining 0)"},
  };
  for (const auto& c : cases) {
    PayloadReader r(c.bytes);
    std::string text;
    switch (c.kind) {
      case 0: text = error_of(r.take_u8()); break;
      case 1: text = error_of(r.take_bool()); break;
      case 2: text = error_of(r.take_u32()); break;
      case 3: text = error_of(r.take_u64()); break;
      case 4: text = error_of(r.take_f32()); break;
      case 5: text = error_of(r.take_f64()); break;
      case 6: text = error_of(r.take_string()); break;
      case 7: text = error_of(r.take_blob()); break;
      default: text = error_of(r.take_option_string()); break;
    }
    EXPECT_EQ(text, c.text) << "case kind " << c.kind;
  }
}

TEST(PayloadPrimitives, StringsBlobsAndPaths) {
  PayloadWriter w;
  w.write_string("");
  w.write_string("Gitarre \xC3\xA9");
  w.write_blob(Bytes{0xFF, 0x00, 0xC3});
  w.write_path(std::filesystem::path("Assets/Audio/kick.wav"));
  w.write_path(std::filesystem::path(std::string("bad\xFFname")));
  PayloadReader r(w.bytes());
  EXPECT_EQ(*r.take_string(), "");
  EXPECT_EQ(*r.take_string(), "Gitarre \xC3\xA9");
  EXPECT_EQ(*r.take_blob(), (Bytes{0xFF, 0x00, 0xC3}));
  EXPECT_EQ(*r.take_path(), std::filesystem::path("Assets/Audio/kick.wav"));
  // Invalid bytes of a path are written as U+FFFD.
  EXPECT_EQ(r.take_path()->native(), "bad\xEF\xBF\xBDname");
  EXPECT_TRUE(r.at_end());
}

TEST(PayloadPrimitives, InvalidUtf8IsRefusedButBlobsAreNot) {
  const Bytes bytes = {2, 0, 0, 0, 0xC3, 0x28};
  PayloadReader r(bytes);
  EXPECT_EQ(error_of(r.take_string()), "invalid UTF-8 string");
  PayloadReader p(bytes);
  EXPECT_EQ(error_of(p.take_path()), "invalid UTF-8 string");
  PayloadReader b(bytes);
  EXPECT_EQ(*b.take_blob(), (Bytes{0xC3, 0x28}));
}

TEST(PayloadPrimitives, OptionsRoundTripAndRefuseOtherTags) {
  PayloadWriter w;
  w.write_option_string(std::nullopt);
  w.write_option_string(std::string("x"));
  w.write_option_u8(std::uint8_t{7});
  w.write_option_u32(std::nullopt);
  w.write_option_u64(std::uint64_t{1} << 40);
  w.write_option_f32(0.25f);
  w.write_option_f64(std::nullopt);
  w.write_option_path(std::filesystem::path("a/b"));
  PayloadReader r(w.bytes());
  EXPECT_EQ(*r.take_option_string(), std::nullopt);
  EXPECT_EQ(*r.take_option_string(), std::optional<std::string>("x"));
  EXPECT_EQ(*r.take_option_u8(), std::optional<std::uint8_t>(7));
  EXPECT_EQ(*r.take_option_u32(), std::nullopt);
  EXPECT_EQ(*r.take_option_u64(), std::optional<std::uint64_t>(std::uint64_t{1} << 40));
  EXPECT_EQ(*r.take_option_f32(), std::optional<float>(0.25f));
  EXPECT_EQ(*r.take_option_f64(), std::nullopt);
  EXPECT_EQ(*r.take_option_path(), std::optional<std::filesystem::path>("a/b"));
  EXPECT_TRUE(r.at_end());

  for (std::uint8_t tag : {2, 9, 255}) {
    const Bytes bytes = {tag, 0, 0, 0, 0};
    PayloadReader bad(bytes);
    EXPECT_EQ(error_of(bad.take_option_u32()), "bad option tag " + std::to_string(tag));
  }
}

TEST(PayloadPrimitives, ListsRoundTripAndStopAtTheFirstFailingItem) {
  PayloadWriter w;
  w.write_list(std::vector<std::uint32_t>{5, 6, 7}, [](PayloadWriter& pw, std::uint32_t v) { pw.write_u32(v); });
  PayloadReader r(w.bytes());
  auto list = r.take_list(4, [](PayloadReader& pr) { return pr.take_u32(); });
  ASSERT_TRUE(list);
  EXPECT_EQ(*list, (std::vector<std::uint32_t>{5, 6, 7}));

  // Count 3 with only one and a half items: the second item's read fails.
  const Bytes short_list = {3, 0, 0, 0, 1, 0, 0, 0, 2, 0};
  PayloadReader s(short_list);
  EXPECT_EQ(error_of(s.take_list(4, [](PayloadReader& pr) { return pr.take_u32(); })),
            "unexpected EOF reading u32 (needed 4, remaining 2)");
}

TEST(PayloadPrimitives, InflatedCountsReserveOnlyWhatTheBytesCanHold) {
  // A count of 4 billion over 8 bytes: the list fails at the end of the data without reserving
  // gigabytes first (the sanitizer build would report the allocation).
  const Bytes bytes = {0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 0, 0};
  PayloadReader r(bytes);
  EXPECT_EQ(error_of(r.take_list(4, [](PayloadReader& pr) { return pr.take_u32(); })),
            "unexpected EOF reading u32 (needed 4, remaining 0)");

  PayloadReader q(bytes);
  EXPECT_EQ(q.reservable(4000000000u, 4), 3u);
  EXPECT_EQ(q.reservable(2, 4), 2u);
  EXPECT_EQ(q.reservable(100, 1, 5), 5u);
  EXPECT_EQ(q.reservable(100, 0), 12u);
}

TEST(PayloadPrimitives, BoundedCountsFailBeforeReadingItems) {
  const CountBound bound{10, 4, "invalid thing count"};
  struct Case {
    std::uint32_t count;
    std::size_t bytes_after;
    bool ok;
  };
  const Case cases[] = {{0, 0, true}, {2, 8, true}, {3, 8, false}, {2, 11, true}, {10, 40, true}, {11, 100, false}};
  for (const auto& c : cases) {
    PayloadWriter w;
    w.write_u32(c.count);
    for (std::size_t i = 0; i < c.bytes_after; ++i) w.write_u8(0);
    PayloadReader r(w.bytes());
    auto n = r.take_count(bound);
    if (c.ok) {
      ASSERT_TRUE(n) << c.count;
      EXPECT_EQ(*n, c.count);
      EXPECT_EQ(r.position(), 4u);
    } else {
      EXPECT_EQ(error_of(n), "invalid thing count") << c.count;
    }
  }
}

TEST(PayloadPrimitives, VersionGate) {
  const Bytes none;
  PayloadReader old(none, 21);
  EXPECT_EQ(old.version(), 21u);
  EXPECT_TRUE(old.has(21));
  EXPECT_FALSE(old.has(22));
  PayloadReader newest(none);
  EXPECT_EQ(newest.version(), kProjectFormatVersion);
}

}  // namespace
}  // namespace tovel_ui

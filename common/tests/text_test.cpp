#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/text.h"

namespace {

std::string utf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Unicode's White_Space property: 25 code points.
const std::vector<char32_t> kWhiteSpace = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                           0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                           0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

TEST(UnicodeWhiteSpace, ExactlyTheTwentyFive) {
  ASSERT_EQ(kWhiteSpace.size(), 25u);
  std::vector<char32_t> found;
  for (char32_t cp = 0; cp <= 0x10FFFF; ++cp) {
    if (hb::is_unicode_white_space(cp)) found.push_back(cp);
  }
  EXPECT_EQ(found, kWhiteSpace);
}

TEST(TrimUnicodeWs, EachWhiteSpaceOnBothEnds) {
  for (char32_t cp : kWhiteSpace) {
    const std::string ws = utf8(cp);
    EXPECT_EQ(hb::trim_unicode_ws(ws + "a" + ws + "b" + ws), "a" + ws + "b") << std::hex << static_cast<std::uint32_t>(cp);
    EXPECT_EQ(hb::trim_unicode_ws(ws + ws), "") << std::hex << static_cast<std::uint32_t>(cp);
  }
  // Look-alikes that are not White_Space stay: zero-width space, Mongolian vowel separator,
  // byte order mark, the file/group/record/unit separators (Python's isspace takes those).
  for (char32_t cp : {char32_t{0x200B}, char32_t{0x180E}, char32_t{0xFEFF}, char32_t{0x1C}, char32_t{0x1F},
                      char32_t{0x2060}}) {
    const std::string s = utf8(cp) + "a" + utf8(cp);
    EXPECT_EQ(hb::trim_unicode_ws(s), s) << std::hex << static_cast<std::uint32_t>(cp);
  }
  // A 4-byte character next to white space.
  EXPECT_EQ(hb::trim_unicode_ws("\xE3\x80\x80\xF0\x9F\x8E\xB5\xE2\x80\xA8"), "\xF0\x9F\x8E\xB5");
  EXPECT_EQ(hb::trim_unicode_ws(""), "");
}

TEST(TrimUnicodeWs, InvalidBytesAreKeptNotOverrun) {
  // Outside the contract, but must neither crash nor read past the text.
  const std::vector<std::string> cases = {"\x80", "\xE2\x80", " \xE2\x80", "\xE2\x80 ", "\xBF\xBF\xBF\xBF ",
                                          "\xF0\x9F\x8E", " \xC2"};
  for (const auto& c : cases) {
    const auto t = hb::trim_unicode_ws(c);
    EXPECT_NE(t.find_first_not_of(' '), std::string_view::npos);
    EXPECT_EQ(t.find(' '), std::string_view::npos);
  }
}

TEST(TrimAsciiWs, OnlyTheSixAsciiSpaces) {
  EXPECT_EQ(hb::trim_ascii_ws(" \t\n\v\f\rab c\r\n"), "ab c");
  EXPECT_EQ(hb::trim_ascii_ws("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0");
  EXPECT_EQ(hb::trim_ascii_ws(std::string_view("\0x", 2)), std::string_view("\0x", 2));
  EXPECT_EQ(hb::trim_ascii_ws("   "), "");
}

TEST(AsciiLower, LeavesNonAsciiBytes) {
  EXPECT_EQ(hb::ascii_lower("AbZ@[`{\xC3\x89T"), "abz@[`{\xC3\x89t");
  EXPECT_EQ(hb::ascii_lower('Q'), 'q');
  EXPECT_EQ(hb::ascii_lower('\xC3'), '\xC3');
}

TEST(Utf8, RepairByMaximalSubpart) {
  struct Case {
    std::string in, out;
    bool valid;
  } cases[] = {
      {"", "", true},
      {"a\xC3\xA9", "a\xC3\xA9", true},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD", false},                  // overlong: two lone bytes
      {"\xE0\x80\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // overlong 3-byte
      {"\xE2\x82", "\xEF\xBF\xBD", false},                              // truncated: one subpart
      {"\xE2\x82x", "\xEF\xBF\xBDx", false},
      {"\xF0\x9F\x8E", "\xEF\xBF\xBD", false},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},  // surrogate
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", false},
      {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", true},
      {"\xFF", "\xEF\xBF\xBD", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hb::repair_utf8(c.in), c.out);
    EXPECT_EQ(hb::is_valid_utf8(c.in), c.valid);
  }
}

TEST(PathToText, RepairsInvalidBytes) {
  EXPECT_EQ(hb::path_to_text(std::filesystem::path("/tmp/a\xFF" "b/\xC3\xA9.wav")),
            "/tmp/a\xEF\xBF\xBD" "b/\xC3\xA9.wav");
}

}  // namespace

#include <gtest/gtest.h>

#include <string>

#include "theme/theme_colors.h"

namespace tovel_ui {
namespace {

TEST(HexColor, ParsesShortLongAndAlphaForms) {
  struct Case {
    const char* text;
    Rgba rgba;
  };
  const Case cases[] = {
      {"#FFF", {1.0f, 1.0f, 1.0f, 1.0f}},
      {"a0b", {0xAA / 255.0f, 0.0f, 0xBB / 255.0f, 1.0f}},
      {"  #4fc9D8\t", {0x4F / 255.0f, 0xC9 / 255.0f, 0xD8 / 255.0f, 1.0f}},
      {"#FFFFFF14", {1.0f, 1.0f, 1.0f, 0x14 / 255.0f}},
      {"\xE3\x80\x80" "000000\xC2\xA0", {0.0f, 0.0f, 0.0f, 1.0f}},  // ideographic and no-break space
  };
  for (const auto& c : cases) {
    auto parsed = parse_hex_color(c.text);
    ASSERT_TRUE(parsed.has_value()) << c.text;
    EXPECT_EQ(*parsed, c.rgba) << c.text;
  }
}

TEST(HexColor, ErrorsAndTheirTexts) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"", "enter a hex color"},
      {"   ", "enter a hex color"},
      {"#", "enter a hex color"},
      {"##FFF", "invalid character '#'"},
      {"#12G4", "invalid character 'G'"},
      {"#12\xC3\xA9", "invalid character '\xC3\xA9'"},
      {"#\xFF" "12", "invalid character '\xEF\xBF\xBD'"},
      {"#1234", "expected 3, 6, or 8 digits, got 4"},
      {"1234567890", "expected 3, 6, or 8 digits, got 10"},
  };
  for (const auto& c : cases) {
    auto parsed = parse_hex_color(c.text);
    ASSERT_FALSE(parsed.has_value()) << c.text;
    EXPECT_EQ(hex_color_error_text(parsed.error()), c.message) << c.text;
  }
}

TEST(ThemeColors, TokenFallsBackAndPaletteIsNeverEmpty) {
  EXPECT_EQ(theme_token_color("accent.primary", "#FF000080"), (Rgba{1.0f, 0.0f, 0.0f, 0x80 / 255.0f}));
  EXPECT_EQ(theme_token_color("accent.primary", "not a colour"), Rgba{});
  ASSERT_FALSE(theme_track_palette().empty());
  EXPECT_EQ(theme_track_palette().front(), *parse_hex_color("#4FC9D8"));
}

}  // namespace
}  // namespace tovel_ui

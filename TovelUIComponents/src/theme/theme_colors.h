#pragma once
// Colour values of the theme: hex colour parsing, token lookup with a fallback and the track
// colour palette.
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tovel_ui {

struct Rgba {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
  bool operator==(const Rgba&) const = default;
};

enum class HexColorErrorKind : std::uint8_t { Empty, InvalidCharacter, WrongLength };

struct HexColorError {
  HexColorErrorKind kind = HexColorErrorKind::Empty;
  char32_t character = 0;    // InvalidCharacter: the first character that is not a hex digit
  std::size_t digit_count = 0;  // WrongLength
  bool operator==(const HexColorError&) const = default;
};

// "enter a hex color", "invalid character 'x'", "expected 3, 6, or 8 digits, got 4".
std::string hex_color_error_text(const HexColorError& error);

// "#rgb", "#rrggbb" or "#rrggbbaa" (the "#" optional, digits of either case, white space around
// ignored); each byte divided by 255, alpha 1 when not given. Bytes that are not UTF-8 count as
// U+FFFD.
std::expected<Rgba, HexColorError> parse_hex_color(std::string_view text);

// "#RRGGBB" in upper-case hex; each component is clamp(c, 0, 1) * 255 to the nearest whole number
// (not a number counts as 0). Alpha is not written.
std::string rgb_hex_text(float r, float g, float b);

// The colour of a theme token. No theme tokens are loaded here, so the fallback text always
// answers; a fallback that does not parse gives transparent black.
Rgba theme_token_color(std::string_view token, std::string_view fallback_hex);

// The track colours, in order; never empty.
std::span<const Rgba> theme_track_palette() noexcept;

}  // namespace tovel_ui

#include "theme/theme_colors.h"

#include <cmath>

#include <algorithm>

#include <array>
#include <fmt/format.h>

#include "common/text.h"

namespace tovel_ui {
namespace {

int hex_digit_value(char32_t c) noexcept {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  return -1;
}

// Decodes one code point of valid UTF-8 at `pos`, advancing it.
char32_t next_code_point(std::string_view text, std::size_t& pos) {
  const std::size_t length = hb::valid_utf8_sequence(text.substr(pos));
  const auto lead = static_cast<unsigned char>(text[pos]);
  char32_t cp = 0;
  if (length <= 1) {
    cp = lead;
  } else {
    cp = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3Fu);
  }
  pos += length == 0 ? 1 : length;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

constexpr Rgba opaque(std::uint32_t rgb) {
  return Rgba{static_cast<float>((rgb >> 16) & 0xFF) / 255.0f, static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
              static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f};
}

const std::array<Rgba, 12> kTrackPalette = {
    opaque(0x4FC9D8), opaque(0x4FD39A), opaque(0x8FD165), opaque(0xE3C15E), opaque(0xEC9A5C), opaque(0xF0776F),
    opaque(0xE87BAF), opaque(0xA98BF5), opaque(0x7FA8FF), opaque(0x5FBEE8), opaque(0xC0A177), opaque(0x4FD2BC),
};

}  // namespace

std::string hex_color_error_text(const HexColorError& error) {
  switch (error.kind) {
    case HexColorErrorKind::Empty:
      return "enter a hex color";
    case HexColorErrorKind::InvalidCharacter: {
      std::string text = "invalid character '";
      append_utf8(text, error.character);
      text.push_back('\'');
      return text;
    }
    case HexColorErrorKind::WrongLength:
      return fmt::format("expected 3, 6, or 8 digits, got {}", error.digit_count);
  }
  return {};
}

std::expected<Rgba, HexColorError> parse_hex_color(std::string_view raw) {
  const std::string repaired = hb::repair_utf8(raw);
  std::string_view text = hb::trim_unicode_ws(repaired);
  if (text.empty()) return std::unexpected(HexColorError{HexColorErrorKind::Empty});
  if (text.front() == '#') text.remove_prefix(1);
  if (text.empty()) return std::unexpected(HexColorError{HexColorErrorKind::Empty});

  std::array<std::uint8_t, 8> digits{};
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = next_code_point(text, pos);
    const int value = hex_digit_value(cp);
    if (value < 0) return std::unexpected(HexColorError{HexColorErrorKind::InvalidCharacter, cp});
    if (count < digits.size()) digits[count] = static_cast<std::uint8_t>(value);
    ++count;
  }

  std::array<std::uint8_t, 4> bytes{0, 0, 0, 255};
  switch (count) {
    case 3:
      for (std::size_t i = 0; i < 3; ++i) bytes[i] = static_cast<std::uint8_t>(digits[i] * 17);
      break;
    case 6:
    case 8:
      for (std::size_t i = 0; i < count / 2; ++i) bytes[i] = static_cast<std::uint8_t>(digits[2 * i] * 16 + digits[2 * i + 1]);
      break;
    default:
      return std::unexpected(HexColorError{HexColorErrorKind::WrongLength, 0, count});
  }
  return Rgba{bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
}

Rgba theme_token_color(std::string_view /*token*/, std::string_view fallback_hex) {
  return parse_hex_color(fallback_hex).value_or(Rgba{});
}

std::string rgb_hex_text(float r, float g, float b) {
  auto byte = [](float v) {
    const float clamped = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    return static_cast<unsigned>(std::lround(clamped * 255.0f));
  };
  return fmt::format("#{:02X}{:02X}{:02X}", byte(r), byte(g), byte(b));
}

std::span<const Rgba> theme_track_palette() noexcept { return kTrackPalette; }

}  // namespace tovel_ui

#include "common/numbers.h"

#include <bit>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace hb {
namespace {

// Lays out to_chars' shortest scientific text ("d.ddde±XX") as Python's repr.
char* layout_repr(char* out, const char* sci, const char* sci_end) noexcept {
  const char* p = sci;
  if (*p == '-') *out++ = *p++;
  char digits[24];
  int n = 0;
  for (; p < sci_end && *p != 'e'; ++p) {
    if (*p != '.') digits[n++] = *p;
  }
  int exp = 0;
  if (p < sci_end) {
    ++p;  // 'e'
    const bool neg = *p == '-';
    ++p;  // sign
    for (; p < sci_end; ++p) exp = exp * 10 + (*p - '0');
    if (neg) exp = -exp;
  }
  if (exp >= -4 && exp < 16) {
    if (exp >= 0) {
      const int int_digits = exp + 1;
      if (n <= int_digits) {
        std::memcpy(out, digits, static_cast<std::size_t>(n));
        out += n;
        for (int i = n; i < int_digits; ++i) *out++ = '0';
        *out++ = '.';
        *out++ = '0';
      } else {
        std::memcpy(out, digits, static_cast<std::size_t>(int_digits));
        out += int_digits;
        *out++ = '.';
        std::memcpy(out, digits + int_digits, static_cast<std::size_t>(n - int_digits));
        out += n - int_digits;
      }
    } else {
      *out++ = '0';
      *out++ = '.';
      for (int i = 0; i < -exp - 1; ++i) *out++ = '0';
      std::memcpy(out, digits, static_cast<std::size_t>(n));
      out += n;
    }
    return out;
  }
  *out++ = digits[0];
  if (n > 1) {
    *out++ = '.';
    std::memcpy(out, digits + 1, static_cast<std::size_t>(n - 1));
    out += n - 1;
  }
  *out++ = 'e';
  *out++ = exp < 0 ? '-' : '+';
  int a = exp < 0 ? -exp : exp;
  if (a >= 100) {
    *out++ = static_cast<char>('0' + a / 100);
    a %= 100;
    *out++ = static_cast<char>('0' + a / 10);
    *out++ = static_cast<char>('0' + a % 10);
  } else {
    *out++ = static_cast<char>('0' + a / 10);
    *out++ = static_cast<char>('0' + a % 10);
  }
  return out;
}

template <class F>
char* shortest_to(char* first, F value) noexcept {
  if (std::isnan(value)) {
    std::memcpy(first, "nan", 3);
    return first + 3;
  }
  if (std::isinf(value)) {
    if (value < 0) {
      std::memcpy(first, "-inf", 4);
      return first + 4;
    }
    std::memcpy(first, "inf", 3);
    return first + 3;
  }
  char sci[40];
  const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
  return layout_repr(first, sci, r.ptr);
}

locale_t c_locale() noexcept {
  static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

std::string_view strip_plus(std::string_view text, bool allow_plus, bool& bad) noexcept {
  bad = false;
  if (!text.empty() && text.front() == '+') {
    if (!allow_plus) {
      bad = true;
      return text;
    }
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) bad = true;
  }
  return text;
}

template <class U>
Result<U, ParseError> parse_unsigned(std::string_view text, bool allow_plus, int base) noexcept {
  if (text.empty()) return std::unexpected(ParseError::Empty);
  bool bad = false;
  text = strip_plus(text, allow_plus, bad);
  if (bad || text.empty() || text.front() == '-') return std::unexpected(ParseError::Invalid);
  U value{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (r.ec == std::errc::result_out_of_range) return std::unexpected(ParseError::Overflow);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::unexpected(ParseError::Invalid);
  return value;
}

}  // namespace

char* format_shortest_to(char* first, double value) noexcept { return shortest_to(first, value); }
char* format_shortest_to(char* first, float value) noexcept { return shortest_to(first, value); }

std::string format_shortest(double value) {
  char buf[kShortestMaxChars];
  return std::string(buf, format_shortest_to(buf, value));
}
std::string format_shortest(float value) {
  char buf[kShortestMaxChars];
  return std::string(buf, format_shortest_to(buf, value));
}

std::string format_fixed(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  if (!std::isfinite(value)) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    return value < 0 ? "-inf" : "inf";
  }
  std::string out(static_cast<std::size_t>(330 + decimals), '\0');
  const auto r = std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, decimals);
  out.resize(static_cast<std::size_t>(r.ptr - out.data()));
  return out;
}

std::string_view to_text(ParseError e) noexcept {
  switch (e) {
    case ParseError::Empty: return "empty number";
    case ParseError::Invalid: return "invalid number";
    case ParseError::Overflow: return "number out of range";
  }
  return "invalid number";
}

namespace {

double strto_c(const char* s, double) noexcept { return strtod_l(s, nullptr, c_locale()); }
float strto_c(const char* s, float) noexcept { return strtof_l(s, nullptr, c_locale()); }

template <class F>
Result<F, ParseError> parse_float(std::string_view text, bool allow_plus) noexcept {
  if (text.empty()) return std::unexpected(ParseError::Empty);
  bool bad = false;
  text = strip_plus(text, allow_plus, bad);
  if (bad || text.empty()) return std::unexpected(ParseError::Invalid);
  F value = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (r.ptr != text.data() + text.size() && r.ec == std::errc()) return std::unexpected(ParseError::Invalid);
  if (r.ec == std::errc::result_out_of_range) {
    // Tell overflow from underflow (which rounds to zero or a subnormal) with the C-locale strtod.
    if (r.ptr != text.data() + text.size()) return std::unexpected(ParseError::Invalid);
    std::string copy(text);
    value = strto_c(copy.c_str(), F{});
    if (std::isinf(value)) return std::unexpected(ParseError::Overflow);
    return value;
  }
  if (r.ec != std::errc()) return std::unexpected(ParseError::Invalid);
  return value;
}

}  // namespace

Result<double, ParseError> parse_f64(std::string_view text, bool allow_plus) noexcept {
  return parse_float<double>(text, allow_plus);
}
Result<float, ParseError> parse_f32(std::string_view text, bool allow_plus) noexcept {
  return parse_float<float>(text, allow_plus);
}

Result<std::uint32_t, ParseError> parse_u32(std::string_view text, bool allow_plus) noexcept {
  return parse_unsigned<std::uint32_t>(text, allow_plus, 10);
}
Result<std::uint64_t, ParseError> parse_u64(std::string_view text, bool allow_plus) noexcept {
  return parse_unsigned<std::uint64_t>(text, allow_plus, 10);
}
Result<std::uint64_t, ParseError> parse_hex_u64(std::string_view text, bool allow_plus) noexcept {
  return parse_unsigned<std::uint64_t>(text, allow_plus, 16);
}

int total_order_compare(double a, double b) noexcept {
  auto key = [](double x) {
    auto bits = std::bit_cast<std::int64_t>(x);
    // Negative values: flip the magnitude bits so more negative sorts lower.
    return bits ^ static_cast<std::int64_t>(static_cast<std::uint64_t>(bits >> 63) >> 1);
  };
  const auto ka = key(a);
  const auto kb = key(b);
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}
int total_order_compare(float a, float b) noexcept {
  auto key = [](float x) {
    auto bits = std::bit_cast<std::int32_t>(x);
    return bits ^ static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 31) >> 1);
  };
  const auto ka = key(a);
  const auto kb = key(b);
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}

}  // namespace hb

#include "common/numbers.h"

#include <bit>
#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace hb {
namespace {

// to_chars' shortest scientific text ("d.ddde±XX", at least two exponent digits) is already repr's
// exponential form; for decimal exponents -4 <= e < 16 it is rearranged in place into the
// positional form.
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
  char* const end = std::to_chars(first, first + kShortestMaxChars, value, std::chars_format::scientific).ptr;
  // The exponent is the tail: e±XX or e±XXX.
  const bool three = end[-3] != '+' && end[-3] != '-';
  const char* const mark = three ? end - 5 : end - 4;  // the 'e'
  int exp = (end[-2] - '0') * 10 + (end[-1] - '0');
  if (three) exp += (end[-3] - '0') * 100;
  if (mark[1] == '-') exp = -exp;
  if (exp < -4 || exp >= 16) return end;

  char* p = first + (*first == '-' ? 1 : 0);
  // Digits: p[0], then p[2 .. mark) when there is a '.'.
  const int frac = p[1] == '.' ? static_cast<int>(mark - (p + 2)) : 0;
  if (exp >= 0) {
    if (frac <= exp) {
      // Whole value: the digits, zeros up to the point, then ".0".
      std::memmove(p + 1, p + 2, static_cast<std::size_t>(frac));
      char* q = p + 1 + frac;
      for (int i = frac; i < exp; ++i) *q++ = '0';
      q[0] = '.';
      q[1] = '0';
      return q + 2;
    }
    // Move the point right by exp digits; the digits after it stay where they are.
    std::memmove(p + 1, p + 2, static_cast<std::size_t>(exp));
    p[1 + exp] = '.';
    return const_cast<char*>(mark);
  }
  // "0." and -exp-1 zeros before all the digits.
  const int zeros = -exp - 1;
  const char lead = p[0];
  std::memmove(p + 3 + zeros, p + 2, static_cast<std::size_t>(frac));
  p[0] = '0';
  p[1] = '.';
  for (int i = 0; i < zeros; ++i) p[2 + i] = '0';
  p[2 + zeros] = lead;
  return p + 3 + zeros + frac;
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

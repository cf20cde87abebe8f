#pragma once
// Locale-independent number text, parsers and float helpers.
#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "common/result.h"

namespace hb {

// Shortest round-trip text laid out as Python's repr: positional for decimal exponents
// -4 <= e < 16 (".0" on whole values), otherwise "d.ddde±XX"; "-0.0", "nan", "inf", "-inf".
// A float is written with the shortest digits of its own width.
std::string format_shortest(double value);
std::string format_shortest(float value);
// Writes into [first, last) (at least 32 chars) and returns one past the end.
char* format_shortest_to(char* first, double value) noexcept;
char* format_shortest_to(char* first, float value) noexcept;
inline constexpr std::size_t kShortestMaxChars = 32;

// printf("%.*f")'s digits in the C locale.
std::string format_fixed(double value, int decimals);

enum class ParseError { Empty, Invalid, Overflow };
std::string_view to_text(ParseError e) noexcept;

// The whole text must be the number. A leading '+' is accepted only when `allow_plus`.
Result<double, ParseError> parse_f64(std::string_view text, bool allow_plus = false) noexcept;
// As parse_f64, rounded once to the nearest float.
Result<float, ParseError> parse_f32(std::string_view text, bool allow_plus = false) noexcept;
Result<std::uint32_t, ParseError> parse_u32(std::string_view text, bool allow_plus = false) noexcept;
Result<std::uint64_t, ParseError> parse_u64(std::string_view text, bool allow_plus = false) noexcept;
// Hexadecimal digits (either case, no "0x").
Result<std::uint64_t, ParseError> parse_hex_u64(std::string_view text, bool allow_plus = false) noexcept;

// IEEE 754 totalOrder: -NaN < -inf < ... < -0 < +0 < ... < +inf < +NaN. Returns <0, 0, >0.
int total_order_compare(double a, double b) noexcept;
int total_order_compare(float a, float b) noexcept;
inline bool total_order_less(double a, double b) noexcept { return total_order_compare(a, b) < 0; }
inline bool total_order_less(float a, float b) noexcept { return total_order_compare(a, b) < 0; }

// Stable sort keyed by a floating-point value under total order (safe with NaN).
template <class It, class KeyFn>
void stable_sort_total_order(It first, It last, KeyFn key) {
  std::stable_sort(first, last, [&](const auto& a, const auto& b) { return total_order_less(key(a), key(b)); });
}
template <class Range, class KeyFn>
void stable_sort_total_order(Range& range, KeyFn key) {
  stable_sort_total_order(std::begin(range), std::end(range), key);
}

// Rounds halves away from zero (NaN and infinities unchanged).
inline double round_half_away(double x) noexcept { return std::round(x); }

// Converts with clamping to the target's range; NaN gives 0.
template <std::integral I, std::floating_point F>
constexpr I saturating_cast(F x) noexcept {
  if (std::isnan(x)) return 0;
  constexpr F lo = static_cast<F>(std::numeric_limits<I>::min());
  constexpr F hi = static_cast<F>(std::numeric_limits<I>::max());
  if (x <= lo) return std::numeric_limits<I>::min();
  if (x >= hi) return std::numeric_limits<I>::max();
  return static_cast<I>(x);
}
// Integer to integer with clamping.
template <std::integral To, std::integral From>
constexpr To saturating_cast(From x) noexcept {
  if (std::cmp_less(x, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
  if (std::cmp_greater(x, std::numeric_limits<To>::max())) return std::numeric_limits<To>::max();
  return static_cast<To>(x);
}
// Rounds half away from zero, then clamps into the target's range.
template <std::integral I, std::floating_point F>
constexpr I saturating_round(F x) noexcept {
  return saturating_cast<I>(std::round(x));
}

}  // namespace hb

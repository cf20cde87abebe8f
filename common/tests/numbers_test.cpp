#include <algorithm>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/numbers.h"

namespace {

using hb::ParseError;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FormatShortest, PythonLayout) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{1.0, "1.0"},
               {0.1, "0.1"},
               {1e16, "1e+16"},
               {9999999999999998.0, "9999999999999998.0"},
               {1.5e-5, "1.5e-05"},
               {-0.0, "-0.0"},
               {0.0, "0.0"},
               {123456789012345.0, "123456789012345.0"},
               {0.0001, "0.0001"},
               {0.00001, "1e-05"},
               {5e-324, "5e-324"},
               {1e100, "1e+100"},
               {-1.7976931348623157e308, "-1.7976931348623157e+308"},
               {kNaN, "nan"},
               {-kNaN, "nan"},
               {kInf, "inf"},
               {-kInf, "-inf"}};
  for (const auto& c : cases) EXPECT_EQ(hb::format_shortest(c.v), c.text);
}

TEST(FormatShortest, FloatsUseTheirOwnWidth) {
  struct Case {
    float v;
    const char* text;
  } cases[] = {{0.1f, "0.1"},      {1.0f / 3, "0.33333334"}, {16777216.0f, "16777216.0"},
               {1e16f, "1e+16"},   {1e-45f, "1e-45"},        {3.4028235e38f, "3.4028235e+38"},
               {-0.0f, "-0.0"},    {std::numeric_limits<float>::infinity(), "inf"}};
  for (const auto& c : cases) EXPECT_EQ(hb::format_shortest(c.v), c.text);
}

TEST(FormatFixed, NonFiniteAndNegativeDecimals) {
  EXPECT_EQ(hb::format_fixed(kNaN, 2), "nan");
  EXPECT_EQ(hb::format_fixed(-kNaN, 2), "-nan");
  EXPECT_EQ(hb::format_fixed(kInf, 2), "inf");
  EXPECT_EQ(hb::format_fixed(-kInf, 0), "-inf");
  EXPECT_EQ(hb::format_fixed(2.5, -3), "2");
}

std::string describe(const hb::Result<double, ParseError>& r) {
  return r ? hb::format_shortest(*r) : std::string(hb::to_text(r.error()));
}

TEST(ParseF64, Table) {
  struct Case {
    const char* text;
    bool allow_plus;
    hb::Result<double, ParseError> want;
  } cases[] = {
      {"", false, std::unexpected(ParseError::Empty)},
      {"", true, std::unexpected(ParseError::Empty)},
      {"1.5", false, 1.5},
      {"-1.5", false, -1.5},
      {"+1.5", false, std::unexpected(ParseError::Invalid)},
      {"+1.5", true, 1.5},
      {"+", true, std::unexpected(ParseError::Invalid)},
      {"+", false, std::unexpected(ParseError::Invalid)},
      {"++1", true, std::unexpected(ParseError::Invalid)},
      {"+-1", true, std::unexpected(ParseError::Invalid)},
      {"-", false, std::unexpected(ParseError::Invalid)},
      {".5", false, 0.5},
      {"1e3", false, 1000.0},
      {"1E-3", false, 0.001},
      {"1e400", false, std::unexpected(ParseError::Overflow)},
      {"-1e400", false, std::unexpected(ParseError::Overflow)},
      {"+1e400", true, std::unexpected(ParseError::Overflow)},
      {"1.7976931348623159e308", false, std::unexpected(ParseError::Overflow)},
      {"1.7976931348623157e308", false, 1.7976931348623157e308},
      {"1e-400", false, 0.0},
      {"-1e-400", false, -0.0},
      {"4.9e-324", false, 5e-324},
      {"2.4703282292062328e-324", false, 5e-324},  // just above half the smallest subnormal
      {"2.4703282292062327e-324", false, 0.0},     // just below
      {"1.5e-320", false, 1.5e-320},
      {"1e400x", false, std::unexpected(ParseError::Invalid)},
      {"1.5x", false, std::unexpected(ParseError::Invalid)},
      {" 1.5", false, std::unexpected(ParseError::Invalid)},
      {"1.5 ", false, std::unexpected(ParseError::Invalid)},
      {"1,5", false, std::unexpected(ParseError::Invalid)},
      {"0x10", false, std::unexpected(ParseError::Invalid)},
      {"1e", false, std::unexpected(ParseError::Invalid)},
      {"e5", false, std::unexpected(ParseError::Invalid)},
      {"abc", false, std::unexpected(ParseError::Invalid)},
  };
  for (const auto& c : cases) {
    const auto got = hb::parse_f64(c.text, c.allow_plus);
    const bool same = got.has_value() == c.want.has_value() &&
                      (got ? std::bit_cast<std::uint64_t>(*got) == std::bit_cast<std::uint64_t>(*c.want)
                           : got.error() == c.want.error());
    EXPECT_TRUE(same) << '"' << c.text << "\" allow_plus=" << c.allow_plus << ": got " << describe(got) << ", want "
                      << describe(c.want);
  }
}

TEST(ParseF32, RoundsOnceAndReportsRange) {
  // Halfway between 1 and the next float, plus a little: rounding through a double would tie.
  EXPECT_EQ(hb::parse_f32("1.000000059604644775390625000000001").value(), std::nextafter(1.0f, 2.0f));
  EXPECT_EQ(hb::parse_f32("0.1").value(), 0.1f);
  EXPECT_EQ(hb::parse_f32("1e39").error(), ParseError::Overflow);
  EXPECT_EQ(hb::parse_f32("-1e39").error(), ParseError::Overflow);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(hb::parse_f32("-1e-50").value()), 0x80000000u);
  EXPECT_EQ(hb::parse_f32("1e-45").value(), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(hb::parse_f32("+2", false).error(), ParseError::Invalid);
  EXPECT_EQ(hb::parse_f32("+2", true).value(), 2.0f);
  EXPECT_EQ(hb::parse_f32("").error(), ParseError::Empty);
}

template <class T>
struct IntCase {
  const char* text;
  bool allow_plus;
  hb::Result<T, ParseError> want;
};

template <class T, class Fn>
void check_int_cases(const std::vector<IntCase<T>>& cases, Fn parse) {
  for (const auto& c : cases) {
    const auto got = parse(c.text, c.allow_plus);
    EXPECT_EQ(got, c.want) << '"' << c.text << "\" allow_plus=" << c.allow_plus << ": got "
                           << (got ? std::to_string(*got) : std::string(hb::to_text(got.error())));
  }
}

TEST(ParseUnsigned, Table) {
  const auto bad = [](ParseError e) { return std::unexpected(e); };
  check_int_cases<std::uint32_t>(
      {
          {"0", false, 0u},
          {"4294967295", false, 4294967295u},
          {"4294967296", false, bad(ParseError::Overflow)},
          {"99999999999999999999999", false, bad(ParseError::Overflow)},
          {"", false, bad(ParseError::Empty)},
          {"+7", false, bad(ParseError::Invalid)},
          {"+7", true, 7u},
          {"+", true, bad(ParseError::Invalid)},
          {"++7", true, bad(ParseError::Invalid)},
          {"-1", false, bad(ParseError::Invalid)},
          {"-0", false, bad(ParseError::Invalid)},
          {"12a", false, bad(ParseError::Invalid)},
          {" 1", false, bad(ParseError::Invalid)},
          {"1.0", false, bad(ParseError::Invalid)},
          {"0x10", false, bad(ParseError::Invalid)},
      },
      [](std::string_view t, bool p) { return hb::parse_u32(t, p); });
  check_int_cases<std::uint64_t>(
      {
          {"18446744073709551615", false, 18446744073709551615ull},
          {"18446744073709551616", false, bad(ParseError::Overflow)},
          {"007", false, 7ull},
          {"+18446744073709551615", true, 18446744073709551615ull},
          {"", true, bad(ParseError::Empty)},
          {"-5", true, bad(ParseError::Invalid)},
      },
      [](std::string_view t, bool p) { return hb::parse_u64(t, p); });
  check_int_cases<std::uint64_t>(
      {
          {"ff", false, 255ull},
          {"DEADbeef", false, 0xDEADBEEFull},
          {"ffffffffffffffff", false, 0xFFFFFFFFFFFFFFFFull},
          {"10000000000000000", false, bad(ParseError::Overflow)},
          {"0x10", false, bad(ParseError::Invalid)},
          {"g", false, bad(ParseError::Invalid)},
          {"+f", false, bad(ParseError::Invalid)},
          {"+f", true, 15ull},
          {"-1", false, bad(ParseError::Invalid)},
          {"", false, bad(ParseError::Empty)},
      },
      [](std::string_view t, bool p) { return hb::parse_hex_u64(t, p); });
}

TEST(NumbersLocale, CommaLocaleChangesNothing) {
  if (std::setlocale(LC_ALL, "fr_FR.UTF-8") == nullptr) {
    FAIL() << "locale fr_FR.UTF-8 is missing (tools/deps.sh generates it)";
  }
  struct Restore {
    ~Restore() { std::setlocale(LC_ALL, "C"); }
  } restore;
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  EXPECT_EQ(hb::format_shortest(1.5), "1.5");
  EXPECT_EQ(hb::format_shortest(1.5e-7), "1.5e-07");
  EXPECT_EQ(hb::format_shortest(0.25f), "0.25");
  EXPECT_EQ(hb::format_fixed(1234.5678, 2), "1234.57");
  EXPECT_EQ(hb::parse_f64("1.25").value(), 1.25);
  EXPECT_EQ(hb::parse_f64("1,25").error(), ParseError::Invalid);
  // Underflow is resolved by a second parse, which must not see the locale either.
  EXPECT_EQ(hb::parse_f64("1.5e-320").value(), 1.5e-320);
  EXPECT_EQ(hb::parse_f64("2.5e-400").value(), 0.0);
  EXPECT_EQ(hb::parse_f64("1.5e400").error(), ParseError::Overflow);
  EXPECT_EQ(hb::parse_f32("1.5e-40").value(), 1.5e-40f);
  EXPECT_EQ(hb::parse_f32("1.5e40").error(), ParseError::Overflow);
}

TEST(TotalOrder, RanksEveryClassOfValue) {
  const double neg_nan = std::bit_cast<double>(0xFFF8000000000001ull);
  const double neg_qnan = -kNaN;
  const double snan = std::bit_cast<double>(0x7FF0000000000001ull);
  const double big_nan = std::bit_cast<double>(0x7FFFFFFFFFFFFFFFull);
  const double ordered[] = {neg_nan, neg_qnan, -kInf, -1.7976931348623157e308, -1.0, -5e-324, -0.0,
                            0.0,     5e-324,   2.2250738585072014e-308, 1.0, kInf, snan, kNaN, big_nan};
  constexpr std::size_t n = std::size(ordered);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const int want = i < j ? -1 : (i > j ? 1 : 0);
      EXPECT_EQ(hb::total_order_compare(ordered[i], ordered[j]), want) << i << " vs " << j;
      const float fi = static_cast<float>(ordered[i]);
      const float fj = static_cast<float>(ordered[j]);
      if (std::isnan(fi) || std::isnan(fj)) continue;  // NaN payloads do not survive the narrowing
      const int fwant = std::bit_cast<std::uint32_t>(fi) == std::bit_cast<std::uint32_t>(fj) ? 0 : want;
      EXPECT_EQ(hb::total_order_compare(fi, fj), fwant) << i << " vs " << j << " as float";
    }
  }
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_LT(hb::total_order_compare(-fnan, -std::numeric_limits<float>::infinity()), 0);
  EXPECT_GT(hb::total_order_compare(fnan, std::numeric_limits<float>::infinity()), 0);
  EXPECT_LT(hb::total_order_compare(-0.0f, 0.0f), 0);
  EXPECT_TRUE(hb::total_order_less(-0.0, 0.0));
  EXPECT_FALSE(hb::total_order_less(kNaN, kNaN));
}

TEST(TotalOrder, StableSortWithNaNKeys) {
  struct Item {
    double key;
    int id;
  };
  std::vector<Item> items = {{kNaN, 0},  {1.0, 1}, {-kNaN, 2}, {0.0, 3}, {-0.0, 4}, {1.0, 5},
                             {kNaN, 6},  {-kInf, 7}, {0.0, 8}, {kInf, 9}, {-1.0, 10}, {-0.0, 11}};
  hb::stable_sort_total_order(items, [](const Item& it) { return it.key; });
  std::vector<int> ids;
  for (const auto& it : items) ids.push_back(it.id);
  EXPECT_EQ(ids, (std::vector<int>{2, 7, 10, 4, 11, 3, 8, 1, 5, 9, 0, 6}));

  // Many NaN keys among many values: a plain '<' comparator is undefined here; this must not be.
  std::vector<Item> many;
  for (int i = 0; i < 2000; ++i) many.push_back({i % 7 == 0 ? kNaN : static_cast<double>((i * 7919) % 101), i});
  hb::stable_sort_total_order(many.begin(), many.end(), [](const Item& it) { return it.key; });
  for (std::size_t i = 1; i < many.size(); ++i) {
    const int c = hb::total_order_compare(many[i - 1].key, many[i].key);
    ASSERT_LE(c, 0) << i;
    if (c == 0) {
      ASSERT_LT(many[i - 1].id, many[i].id) << "unstable at " << i;
    }
  }
  EXPECT_TRUE(std::isnan(many.back().key));
}

TEST(Rounding, HalfAwayAndSaturatingCasts) {
  EXPECT_EQ(hb::round_half_away(0.5), 1.0);
  EXPECT_EQ(hb::round_half_away(-0.5), -1.0);
  EXPECT_EQ(hb::round_half_away(2.5), 3.0);
  EXPECT_EQ(hb::round_half_away(-2.5), -3.0);
  EXPECT_EQ(hb::round_half_away(0.49999999999999994), 0.0);
  EXPECT_TRUE(std::isnan(hb::round_half_away(kNaN)));

  EXPECT_EQ(hb::saturating_cast<int>(kNaN), 0);
  EXPECT_EQ(hb::saturating_cast<int>(kInf), std::numeric_limits<int>::max());
  EXPECT_EQ(hb::saturating_cast<int>(-kInf), std::numeric_limits<int>::min());
  EXPECT_EQ(hb::saturating_cast<int>(2147483647.0), 2147483647);
  EXPECT_EQ(hb::saturating_cast<int>(2147483648.0), 2147483647);
  EXPECT_EQ(hb::saturating_cast<int>(2147483647.0f), 2147483647);
  EXPECT_EQ(hb::saturating_cast<int>(-3.7), -3);
  EXPECT_EQ(hb::saturating_cast<std::int64_t>(9.3e18), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(hb::saturating_cast<std::int64_t>(-9.3e18), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(hb::saturating_cast<std::uint64_t>(-1.0), 0u);
  EXPECT_EQ(hb::saturating_cast<std::uint64_t>(1.9e19), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(hb::saturating_cast<std::uint8_t>(300), 255);
  EXPECT_EQ(hb::saturating_cast<std::uint32_t>(-1), 0u);
  EXPECT_EQ(hb::saturating_cast<std::int8_t>(std::numeric_limits<std::int64_t>::min()), -128);
  EXPECT_EQ(hb::saturating_cast<std::int64_t>(std::numeric_limits<std::uint64_t>::max()),
            std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(hb::saturating_round<int>(2.5), 3);
  EXPECT_EQ(hb::saturating_round<int>(-2.5), -3);
  EXPECT_EQ(hb::saturating_round<std::int16_t>(1e9), 32767);
}

}  // namespace

// Number text against Python's repr, numpy's float32 formatting and Python's '%.*f'.
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/numbers.h"
#include "common_testing/oracle.h"
#include "common_testing/temp_dir.h"

namespace {

using hb::testing::run_python;
using hb::testing::TempDir;
using hb::testing::write_file;

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    auto nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    lines.emplace_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return lines;
}

// A value from a decimal text such as "123456e-7", as the nearest F.
template <class F>
F from_decimal(std::mt19937_64& rng, int max_digits, int exp_lo, int exp_hi) {
  std::uniform_int_distribution<int> ndig(1, max_digits);
  std::uniform_int_distribution<int> dig(0, 9);
  std::uniform_int_distribution<int> ex(exp_lo, exp_hi);
  std::string s = (rng() & 1) ? "-" : "";
  const int n = ndig(rng);
  s += static_cast<char>('1' + dig(rng) % 9);
  for (int i = 1; i < n; ++i) s += static_cast<char>('0' + dig(rng));
  s += "e" + std::to_string(ex(rng));
  F v{};
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

// Random bit patterns (subnormals, NaN and infinities included), decimal-looking values, whole
// numbers up to 2^60 and the powers of ten where the layout switches, with their neighbours.
std::vector<double> random_doubles(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<double> out;
  out.reserve(count);
  for (int e = -8; e <= 20; ++e) {
    const double p = std::pow(10.0, e);
    for (double v : {p, std::nextafter(p, 0.0), std::nextafter(p, INFINITY)}) {
      out.push_back(v);
      out.push_back(-v);
    }
  }
  for (double v : {0.0, -0.0, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308, 0.1, 0.3, 1.0 / 3}) {
    out.push_back(v);
  }
  while (out.size() < count) {
    switch (rng() % 5) {
      case 0: out.push_back(std::bit_cast<double>(rng())); break;
      case 1: out.push_back(std::bit_cast<double>(rng() & 0x800FFFFFFFFFFFFFull)); break;  // subnormal
      case 2: out.push_back(from_decimal<double>(rng, 17, -30, 30)); break;
      case 3: out.push_back(from_decimal<double>(rng, 6, -8, 20)); break;
      default: {
        const int bits = static_cast<int>(rng() % 61);
        const std::uint64_t whole = bits == 0 ? 0 : (rng() >> (64 - bits));
        const double v = static_cast<double>(whole);
        out.push_back((rng() & 1) ? -v : v);
      }
    }
  }
  return out;
}

std::vector<float> random_floats(std::size_t count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<float> out;
  out.reserve(count);
  for (int e = -8; e <= 20; ++e) {
    const float p = static_cast<float>(std::pow(10.0, e));
    for (float v : {p, std::nextafter(p, 0.0f), std::nextafter(p, INFINITY)}) {
      out.push_back(v);
      out.push_back(-v);
    }
  }
  for (float v : {0.0f, -0.0f, 1e-45f, 1.17549435e-38f, 3.4028235e38f, 0.1f, 16777216.0f, 16777217.0f}) {
    out.push_back(v);
  }
  while (out.size() < count) {
    switch (rng() % 5) {
      case 0: out.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(rng()))); break;
      case 1: out.push_back(std::bit_cast<float>(static_cast<std::uint32_t>(rng()) & 0x807FFFFFu)); break;
      case 2: out.push_back(from_decimal<float>(rng, 9, -40, 38)); break;
      case 3: out.push_back(from_decimal<float>(rng, 5, -8, 20)); break;
      default: {
        const int bits = static_cast<int>(rng() % 61);
        const std::uint64_t whole = bits == 0 ? 0 : (rng() >> (64 - bits));
        const float v = static_cast<float>(whole);
        out.push_back((rng() & 1) ? -v : v);
      }
    }
  }
  return out;
}

// Sets a locale whose decimal separator is a comma for the scope; fails the test if missing.
class FrenchLocale {
 public:
  FrenchLocale() {
    ok_ = std::setlocale(LC_ALL, "fr_FR.UTF-8") != nullptr;
    if (ok_) {
      const std::lconv* lc = std::localeconv();
      ok_ = lc != nullptr && std::string(lc->decimal_point) == ",";
    }
  }
  ~FrenchLocale() { std::setlocale(LC_ALL, "C"); }
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

// Significant digits (no leading or trailing zeros) and the decimal exponent of the first one.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
  bool operator==(const Decimal&) const = default;
};

Decimal decompose(std::string_view s) {
  Decimal d;
  if (!s.empty() && s.front() == '-') {
    d.negative = true;
    s.remove_prefix(1);
  }
  int exp = 0;
  if (const auto e = s.find_first_of("eE"); e != std::string_view::npos) {
    auto tail = s.substr(e + 1);
    if (!tail.empty() && tail.front() == '+') tail.remove_prefix(1);
    std::from_chars(tail.data(), tail.data() + tail.size(), exp);
    s = s.substr(0, e);
  }
  const auto dot = s.find('.');
  const int int_len = static_cast<int>(dot == std::string_view::npos ? s.size() : dot);
  std::string all;
  for (char c : s) {
    if (c != '.') all += c;
  }
  const auto first = all.find_first_not_of('0');
  if (first == std::string::npos) return d;  // zero
  const auto last = all.find_last_not_of('0');
  d.digits = all.substr(first, last - first + 1);
  d.exponent = exp + int_len - 1 - static_cast<int>(first);
  return d;
}

TEST(FormatShortestOracle, DoublesMatchPythonReprAndRoundTrip) {
  const auto values = random_doubles(100000, 0x5EED0001);
  std::string input;
  input.reserve(values.size() * 17);
  std::vector<std::string> ours;
  ours.reserve(values.size());
  for (double v : values) {
    input += fmt::format("{:016x}\n", std::bit_cast<std::uint64_t>(v));
    ours.push_back(hb::format_shortest(v));
  }
  TempDir dir;
  write_file(dir / "bits.txt", input);
  const auto r = run_python(
      "import struct, sys\n"
      "out = []\n"
      "for line in open(sys.argv[1]):\n"
      "    out.append(repr(struct.unpack('<d', int(line, 16).to_bytes(8, 'little'))[0]))\n"
      "sys.stdout.write('\\n'.join(out) + '\\n')\n",
      {}, {(dir / "bits.txt").string()});
  const auto expected = split_lines(r.out);
  ASSERT_EQ(expected.size(), values.size());

  int failures = 0;
  for (std::size_t i = 0; i < values.size() && failures < 20; ++i) {
    const double v = values[i];
    bool bad = ours[i] != expected[i];
    EXPECT_EQ(ours[i], expected[i]) << "bits " << fmt::format("{:016x}", std::bit_cast<std::uint64_t>(v));
    if (!std::isnan(v)) {
      const auto back = hb::parse_f64(ours[i]);
      bad = bad || !back || std::bit_cast<std::uint64_t>(*back) != std::bit_cast<std::uint64_t>(v);
      EXPECT_TRUE(back && std::bit_cast<std::uint64_t>(*back) == std::bit_cast<std::uint64_t>(v))
          << ours[i] << " does not parse back to its own bits";
    }
    char buf[hb::kShortestMaxChars];
    const std::string to(buf, hb::format_shortest_to(buf, v));
    bad = bad || to != ours[i];
    EXPECT_EQ(to, ours[i]);
    failures += bad ? 1 : 0;
  }

  // The same text under a locale whose decimal separator is a comma.
  FrenchLocale fr;
  ASSERT_TRUE(fr.ok()) << "locale fr_FR.UTF-8 is missing (tools/deps.sh generates it)";
  failures = 0;
  for (std::size_t i = 0; i < values.size() && failures < 20; ++i) {
    const auto text = hb::format_shortest(values[i]);
    const bool bad = text != ours[i] || text.find(',') != std::string::npos;
    EXPECT_FALSE(bad) << text << " under fr_FR, " << ours[i] << " under C";
    if (!std::isnan(values[i])) {
      const auto back = hb::parse_f64(text);
      EXPECT_TRUE(back && std::bit_cast<std::uint64_t>(*back) == std::bit_cast<std::uint64_t>(values[i])) << text;
    }
    failures += bad ? 1 : 0;
  }
}

TEST(FormatShortestOracle, FloatsMatchNumpyDigitsAndRoundTrip) {
  const auto values = random_floats(100000, 0x5EED0002);
  std::string input;
  input.reserve(values.size() * 9);
  std::vector<std::string> ours;
  ours.reserve(values.size());
  for (float v : values) {
    input += fmt::format("{:08x}\n", std::bit_cast<std::uint32_t>(v));
    ours.push_back(hb::format_shortest(v));
  }
  TempDir dir;
  write_file(dir / "bits.txt", input);
  // Per value: numpy's unique scientific text, then the same digits laid out by repr (a float32's
  // shortest digits, at most 9, survive the trip through a double unchanged).
  const auto r = run_python(
      "import math, struct, sys\n"
      "import numpy\n"
      "out = []\n"
      "for line in open(sys.argv[1]):\n"
      "    x = numpy.float32(struct.unpack('<f', int(line, 16).to_bytes(4, 'little'))[0])\n"
      "    s = numpy.format_float_scientific(x, unique=True)\n"
      "    out.append(s + ' ' + (repr(float(s)) if math.isfinite(x) else s))\n"
      "sys.stdout.write('\\n'.join(out) + '\\n')\n",
      {}, {(dir / "bits.txt").string()});
  const auto expected = split_lines(r.out);
  ASSERT_EQ(expected.size(), values.size());

  int failures = 0;
  for (std::size_t i = 0; i < values.size() && failures < 20; ++i) {
    const float v = values[i];
    const auto space = expected[i].find(' ');
    const std::string numpy_text = expected[i].substr(0, space);
    const std::string layout = expected[i].substr(space + 1);
    const auto bits = fmt::format("{:08x}", std::bit_cast<std::uint32_t>(v));
    bool bad = false;
    if (std::isfinite(v)) {
      const auto a = decompose(ours[i]);
      const auto b = decompose(numpy_text);
      bad = !(a == b);
      EXPECT_TRUE(a == b) << ours[i] << " vs numpy " << numpy_text << " (bits " << bits << ")";
      const auto back = hb::parse_f32(ours[i]);
      bad = bad || !back || std::bit_cast<std::uint32_t>(*back) != std::bit_cast<std::uint32_t>(v);
      EXPECT_TRUE(back && std::bit_cast<std::uint32_t>(*back) == std::bit_cast<std::uint32_t>(v))
          << ours[i] << " does not parse back to float bits " << bits;
    }
    bad = bad || ours[i] != layout;
    EXPECT_EQ(ours[i], layout) << "bits " << bits;
    failures += bad ? 1 : 0;
  }

  FrenchLocale fr;
  ASSERT_TRUE(fr.ok()) << "locale fr_FR.UTF-8 is missing (tools/deps.sh generates it)";
  failures = 0;
  for (std::size_t i = 0; i < values.size() && failures < 20; ++i) {
    const auto text = hb::format_shortest(values[i]);
    const bool bad = text != ours[i] || text.find(',') != std::string::npos;
    EXPECT_FALSE(bad) << text << " under fr_FR, " << ours[i] << " under C";
    if (std::isfinite(values[i])) {
      const auto back = hb::parse_f32(text);
      EXPECT_TRUE(back && std::bit_cast<std::uint32_t>(*back) == std::bit_cast<std::uint32_t>(values[i])) << text;
    }
    failures += bad ? 1 : 0;
  }
}

TEST(FormatFixedOracle, MatchesPythonPercentF) {
  struct Case {
    double value;
    int decimals;
  };
  std::vector<Case> cases = {
      {0.0, 0},     {-0.0, 2},   {0.5, 0},     {1.5, 0},     {2.5, 0},       {-0.5, 0},     {0.125, 2},
      {0.375, 2},   {1.005, 2},  {-0.004, 2},  {2.675, 2},   {1e21, 3},      {1e-7, 10},    {123.456, 1},
      {5e-324, 0},  {5e-324, 330}, {1.7976931348623157e308, 2}, {0.1, 30}, {-1234.5678, 4}, {9.9999, 3},
      {999.9996, 3}, {1.0 / 3, 17},
  };
  std::mt19937_64 rng(0x5EED0003);
  const auto doubles = random_doubles(2000, 0x5EED0004);
  for (double v : doubles) {
    if (std::isfinite(v)) cases.push_back({v, static_cast<int>(rng() % 21)});
  }
  std::string input;
  for (const auto& c : cases) input += fmt::format("{:016x} {}\n", std::bit_cast<std::uint64_t>(c.value), c.decimals);
  TempDir dir;
  write_file(dir / "cases.txt", input);
  const auto r = run_python(
      "import struct, sys\n"
      "out = []\n"
      "for line in open(sys.argv[1]):\n"
      "    h, n = line.split()\n"
      "    out.append('%.*f' % (int(n), struct.unpack('<d', int(h, 16).to_bytes(8, 'little'))[0]))\n"
      "sys.stdout.write('\\n'.join(out) + '\\n')\n",
      {}, {(dir / "cases.txt").string()});
  const auto expected = split_lines(r.out);
  ASSERT_EQ(expected.size(), cases.size());
  std::vector<std::string> ours;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    ours.push_back(hb::format_fixed(cases[i].value, cases[i].decimals));
    EXPECT_EQ(ours.back(), expected[i]) << "value " << hb::format_shortest(cases[i].value) << " decimals "
                                        << cases[i].decimals;
  }
  FrenchLocale fr;
  ASSERT_TRUE(fr.ok()) << "locale fr_FR.UTF-8 is missing (tools/deps.sh generates it)";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(hb::format_fixed(cases[i].value, cases[i].decimals), ours[i]);
  }
}

}  // namespace

// format_shortest against bare std::to_chars (shortest form) on the same 10^6 random doubles.
// Figure: time ratio format_shortest / to_chars, target <= 1.3. A second, informative pair runs on
// values written positionally (decimal exponents -4..15), where the text is rearranged.
#include <benchmark/benchmark.h>

#include "harbel_bench/bench_support.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/numbers.h"

namespace {

const std::vector<double>& values() {
  static const std::vector<double> v = [] {
    std::mt19937_64 rng(0xF0F0);
    std::vector<double> out;
    out.reserve(1'000'000);
    while (out.size() < 1'000'000) {
      const double d = std::bit_cast<double>(rng());
      if (std::isfinite(d)) out.push_back(d);
    }
    return out;
  }();
  return v;
}

// Up to 8 significant digits at decimal exponents -4..15, as gains, times and tempos look.
const std::vector<double>& positional_values() {
  static const std::vector<double> v = [] {
    std::mt19937_64 rng(0xF1F1);
    std::vector<double> out;
    out.reserve(1'000'000);
    while (out.size() < 1'000'000) {
      const int digits = 1 + static_cast<int>(rng() % 8);
      const int exp = static_cast<int>(rng() % 20) - 4;
      std::uint64_t mantissa = 1 + rng() % 9;
      for (int i = 1; i < digits; ++i) mantissa = mantissa * 10 + rng() % 10;
      out.push_back(static_cast<double>(mantissa) * std::pow(10.0, exp - digits + 1));
    }
    return out;
  }();
  return v;
}

template <const std::vector<double>& (*Values)()>
void BM_FormatShortest(benchmark::State& state) {
  const auto& v = Values();
  char buf[hb::kShortestMaxChars];
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (double d : v) {
      char* end = hb::format_shortest_to(buf, d);
      bytes += static_cast<std::size_t>(end - buf);
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
  benchmark::DoNotOptimize(bytes);
}
template <const std::vector<double>& (*Values)()>
void BM_ToChars(benchmark::State& state) {
  const auto& v = Values();
  char buf[hb::kShortestMaxChars];
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (double d : v) {
      char* end = std::to_chars(buf, buf + sizeof buf, d).ptr;
      bytes += static_cast<std::size_t>(end - buf);
      benchmark::DoNotOptimize(buf);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * v.size()));
  benchmark::DoNotOptimize(bytes);
}
BENCHMARK(BM_FormatShortest<values>)->Name("BM_FormatShortest")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToChars<values>)->Name("BM_ToChars")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatShortest<positional_values>)->Name("BM_FormatShortest_Positional")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToChars<positional_values>)->Name("BM_ToChars_Positional")->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
  if (!hb::bench::initialize_repeated(argc, argv, 6)) return 1;
  hb::bench::MedianTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Milliseconds per 10^6 numbers read directly as nanoseconds per number.
  const auto figure = [&](const char* label, const char* value_name, const char* reference_name) {
    const double value = reporter.time(value_name);
    const double reference = reporter.time(reference_name);
    hb::bench::print_figure(label, "ns/number", value, "std::to_chars", reference, value / reference,
                            hb::bench::Goal::AtMost, 1.3);
  };
  figure("format_shortest, random doubles", "BM_FormatShortest", "BM_ToChars");
  figure("format_shortest, positional values", "BM_FormatShortest_Positional", "BM_ToChars_Positional");
  benchmark::Shutdown();
  return 0;
}

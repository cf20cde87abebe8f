// beats_to_seconds against numerical integration of 60 / bpm(b) by scipy, with bpm(b) written
// independently in Python; seconds_to_beats against the integrated times.
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/numbers.h"
#include "common_testing/oracle.h"
#include "tempo_map/tempo_map.h"

namespace tovel_engine {
namespace {

constexpr const char* kScript = R"PY(
import sys
from scipy.integrate import quad

def clamp(v):
    return min(max(v, 20.0), 999.0)

def pieces_of(points, default):
    pts = sorted(points, key=lambda p: p[0])  # stable
    kept = []
    for p in pts:
        if kept and abs(p[0] - kept[-1][0]) < 1e-9:
            continue
        kept.append((p[0], clamp(p[1]), p[2]))
    default = clamp(default)
    if not kept or kept[0][0] > 0:
        kept.insert(0, (0.0, default, 0))
    out = []  # (b0, b1, bpm0, bpm1)
    for i, (b, bpm, c) in enumerate(kept):
        if i + 1 == len(kept):
            out.append((b, float('inf'), bpm, bpm))
            break
        nb, nbpm, _ = kept[i + 1]
        if nb - b <= 0:
            continue
        L, D = nb - b, nbpm - bpm
        if c == 2:
            n = 16
            f = lambda u: (3 - 2 * u) * u * u
        elif c == 1:
            n = 1
            f = lambda u: u
        else:
            n = 1
            f = lambda u: 0.0
        for k in range(n):
            u0, u1 = k / n, (k + 1) / n
            out.append((b + u0 * L, b + u1 * L, clamp(bpm + f(u0) * D), clamp(bpm + f(u1) * D)))
    return out

def bpm_at(pieces, x):
    for (b0, b1, s, e) in pieces:
        if b0 <= x < b1 or b1 == float('inf'):
            if b1 == float('inf'):
                return s
            return s + (e - s) * (x - b0) / (b1 - b0)
    return pieces[0][2]

def seconds(pieces, beat):
    total = 0.0
    for (b0, b1, s, e) in pieces:
        lo, hi = max(b0, 0.0), min(b1, beat)
        if hi <= lo:
            continue
        mid = lambda x, b0=b0, b1=b1, s=s, e=e: 60.0 / (s if b1 == float('inf') else s + (e - s) * (x - b0) / (b1 - b0))
        v, _ = quad(mid, lo, hi, epsabs=0.0, epsrel=1e-13, limit=200)
        total += v
    return total

for line in sys.stdin:
    head, queries = line.split('|')
    nums = head.split()
    default = float(nums[0])
    pts = [(float(nums[i]), float(nums[i + 1]), int(nums[i + 2])) for i in range(1, len(nums), 3)]
    pieces = pieces_of(pts, default)
    res = [repr(seconds(pieces, float(q))) + ':' + repr(bpm_at(pieces, float(q))) for q in queries.split()]
    print(' '.join(res))
)PY";

constexpr std::size_t kRandomQueries = 12;

struct MapCase {
  double default_bpm = 120.0;
  std::vector<TempoPointInput> points;
  std::vector<double> queries;
};

std::vector<MapCase> random_cases(int count, std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> beat(0.0, 64.0);
  std::uniform_real_distribution<double> bpm(10.0, 1100.0);
  std::uniform_int_distribution<int> npoints(1, 30);
  std::uniform_int_distribution<int> curve(0, 3);
  std::uniform_int_distribution<int> coin(0, 5);
  std::vector<MapCase> cases;
  for (int i = 0; i < count; ++i) {
    MapCase c;
    c.default_bpm = bpm(rng);
    const int n = npoints(rng);
    for (int k = 0; k < n; ++k) {
      TempoPointInput p;
      p.beat = coin(rng) == 0 ? 0.0 : beat(rng);
      if (coin(rng) == 0) p.beat = std::round(p.beat);  // repeated whole beats
      p.bpm = bpm(rng);
      p.curve = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : i % 3 == 1 ? 1 : 2);
      if (coin(rng) == 0) p.curve = static_cast<std::uint8_t>(curve(rng) == 3 ? 7 : curve(rng));
      c.points.push_back(p);
    }
    for (std::size_t q = 0; q < kRandomQueries; ++q) c.queries.push_back(std::uniform_real_distribution<double>(0.0, 80.0)(rng));
    for (const TempoPointInput& p : c.points) c.queries.push_back(p.beat);
    cases.push_back(std::move(c));
  }
  return cases;
}

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, sep)) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

TEST(TempoMapOracle, RandomMapsAgainstIntegration) {
  const std::vector<MapCase> cases = random_cases(300, 0x7e3a9u);
  std::string input;
  for (const MapCase& c : cases) {
    input += hb::format_shortest(c.default_bpm);
    for (const TempoPointInput& p : c.points) {
      input += ' ' + hb::format_shortest(p.beat) + ' ' + hb::format_shortest(p.bpm) + ' ' + std::to_string(p.curve);
    }
    input += " |";
    for (double q : c.queries) input += ' ' + hb::format_shortest(q);
    input += '\n';
  }
  const hb::testing::ProcessResult r = hb::testing::run_python(kScript, input);
  ASSERT_TRUE(r.ok()) << r.err;
  const std::vector<std::string> lines = split(r.out, '\n');
  ASSERT_EQ(lines.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const MapCase& c = cases[i];
    std::vector<TempoMapPoint> points;
    for (const TempoPointInput& p : c.points) points.push_back({p.beat, p.bpm, tempo_curve_from_number(p.curve)});
    const TempoMap map(points, c.default_bpm);
    const std::vector<std::string> values = split(lines[i], ' ');
    ASSERT_EQ(values.size(), c.queries.size());
    for (std::size_t q = 0; q < values.size(); ++q) {
      const std::vector<std::string> pair = split(values[q], ':');
      ASSERT_EQ(pair.size(), 2u);
      const double expected_seconds = std::stod(pair[0]);
      const double expected_bpm = std::stod(pair[1]);
      const double beat = c.queries[q];
      const double got = map.beats_to_seconds(beat);
      EXPECT_LE(std::abs(got - expected_seconds), 1e-9 * std::abs(expected_seconds) + 1e-300)
          << "map " << i << " beat " << beat << " got " << got << " expected " << expected_seconds;
      EXPECT_NEAR(map.seconds_to_beats(expected_seconds), beat, 1e-9) << "map " << i << " seconds " << expected_seconds;
      // At a point's own beat the tempo jumps; rounding of the piece ends decides the side there.
      if (q < kRandomQueries) {
        EXPECT_NEAR(map.bpm_at_beat(beat), expected_bpm, 1e-9 * expected_bpm) << "map " << i << " beat " << beat;
      }
    }
  }
}

TEST(TempoMapOracle, LinearRampValues) {
  const std::string input = "120 0 60 1 4 120 0 | 4 2\n";
  const hb::testing::ProcessResult r = hb::testing::run_python(kScript, input);
  ASSERT_TRUE(r.ok()) << r.err;
  const std::vector<std::string> values = split(split(r.out, '\n').at(0), ' ');
  ASSERT_EQ(values.size(), 2u);
  const double at4 = std::stod(split(values[0], ':')[0]);
  const double at2 = std::stod(split(values[1], ':')[0]);
  EXPECT_NEAR(at4, 2.7726, 5e-5);
  EXPECT_NEAR(at2, 1.6219, 5e-5);
  const TempoMap map({{0.0, 60.0, TempoCurve::Linear}, {4.0, 120.0, TempoCurve::Hold}}, 120.0);
  EXPECT_NEAR(map.beats_to_seconds(4.0), at4, 1e-9 * at4);
  EXPECT_NEAR(map.beats_to_seconds(2.0), at2, 1e-9 * at2);
  EXPECT_NEAR(map.seconds_to_beats(at4), 4.0, 1e-9);
  EXPECT_NEAR(map.seconds_to_beats(at2), 2.0, 1e-9);
}

}  // namespace
}  // namespace tovel_engine

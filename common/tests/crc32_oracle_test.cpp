// CRC-32 against Python's zlib.crc32.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/crc32.h"
#include "common_testing/oracle.h"
#include "common_testing/temp_dir.h"

namespace {

// 1,000 buffers of 0 to 1 MiB, cut at random places from a random pool so the oracle reads the
// bytes once; each is summed in one call and again fed to the chaining form in random splits.
TEST(Crc32Oracle, MatchesZlibWholeAndSplit) {
  constexpr std::size_t kPool = 8u << 20;
  constexpr std::size_t kMax = 1u << 20;
  std::mt19937_64 rng(0xC4C32);
  std::string pool(kPool, '\0');
  for (std::size_t i = 0; i < kPool; i += 8) {
    const std::uint64_t r = rng();
    for (std::size_t b = 0; b < 8; ++b) pool[i + b] = static_cast<char>(r >> (8 * b));
  }
  struct Slice {
    std::size_t offset, length;
  };
  std::vector<Slice> slices = {{0, 0}, {3, 1}, {5, kMax}, {kPool - kMax, kMax}};
  while (slices.size() < 1000) {
    const std::size_t len = rng() % (kMax + 1);
    slices.push_back({rng() % (kPool - len + 1), len});
  }
  std::string list;
  for (const auto& s : slices) list += fmt::format("{} {}\n", s.offset, s.length);
  hb::testing::TempDir dir;
  hb::testing::write_file(dir / "pool.bin", pool);
  hb::testing::write_file(dir / "slices.txt", list);
  const auto r = hb::testing::run_python(
      "import sys, zlib\n"
      "pool = open(sys.argv[1], 'rb').read()\n"
      "view = memoryview(pool)\n"
      "for line in open(sys.argv[2]):\n"
      "    o, n = map(int, line.split())\n"
      "    sys.stdout.write('%d\\n' % zlib.crc32(view[o:o + n]))\n",
      {}, {(dir / "pool.bin").string(), (dir / "slices.txt").string()});
  std::vector<std::uint32_t> want;
  for (std::size_t pos = 0; pos < r.out.size();) {
    const auto nl = r.out.find('\n', pos);
    want.push_back(static_cast<std::uint32_t>(std::stoul(r.out.substr(pos, nl - pos))));
    pos = nl + 1;
  }
  ASSERT_EQ(want.size(), slices.size());

  for (std::size_t i = 0; i < slices.size(); ++i) {
    const std::string_view text(pool.data() + slices[i].offset, slices[i].length);
    const auto* u8 = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto bytes = std::as_bytes(std::span<const char>(text.data(), text.size()));
    std::uint32_t whole = 0;
    switch (i % 3) {
      case 0: whole = hb::crc32(text); break;
      case 1: whole = hb::crc32(std::span<const std::uint8_t>(u8, text.size())); break;
      default: whole = hb::crc32(bytes); break;
    }
    ASSERT_EQ(whole, want[i]) << "slice " << i << " length " << text.size();

    // Up to 8 pieces, empty ones included, through the three update forms in turn.
    std::vector<std::size_t> cuts = {0, text.size()};
    const std::size_t pieces = rng() % 8;
    for (std::size_t k = 0; k < pieces; ++k) cuts.push_back(text.empty() ? 0 : rng() % (text.size() + 1));
    std::sort(cuts.begin(), cuts.end());
    hb::Crc32 chained;
    for (std::size_t k = 1; k < cuts.size(); ++k) {
      const std::size_t a = cuts[k - 1], n = cuts[k] - cuts[k - 1];
      switch ((i + k) % 3) {
        case 0: chained.update(text.substr(a, n)); break;
        case 1: chained.update(std::span<const std::uint8_t>(u8 + a, n)); break;
        default: chained.update(bytes.subspan(a, n)); break;
      }
    }
    ASSERT_EQ(chained.value(), want[i]) << "slice " << i << " in " << cuts.size() - 1 << " pieces";
  }
}

}  // namespace

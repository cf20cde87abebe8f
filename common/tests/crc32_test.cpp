#include <cstdint>
#include <cstring>
#include <string_view>
#include <sys/mman.h>

#include <gtest/gtest.h>

#include "common/crc32.h"

namespace {

TEST(Crc32, CheckValue) {
  EXPECT_EQ(hb::crc32(std::string_view("123456789")), 0xCBF43926u);
  EXPECT_EQ(hb::crc32(std::string_view()), 0u);
  hb::Crc32 c;
  c.update(std::string_view("1234"));
  c.update(std::string_view());
  c.update(std::string_view("56789"));
  EXPECT_EQ(c.value(), 0xCBF43926u);
}

// Lengths above UINT_MAX reach zlib in pieces; the one-call result must equal a chain of
// sub-4-GiB updates over the same bytes. The zero pages of an untouched mapping cost no memory.
TEST(Crc32, BufferLongerThanFourGiB) {
  const std::size_t n = (std::size_t{1} << 32) + 17;
  void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  auto* bytes = static_cast<std::uint8_t*>(p);
  bytes[0] = 0x5A;
  bytes[n - 1] = 0xA5;
  const std::size_t half = std::size_t{1} << 31;
  hb::Crc32 chained;
  chained.update(std::span<const std::uint8_t>(bytes, half));
  chained.update(std::span<const std::uint8_t>(bytes + half, n - half));
  EXPECT_EQ(hb::crc32(std::span<const std::uint8_t>(bytes, n)), chained.value());
  // A length cut to 32 bits would see only the first 17 bytes.
  EXPECT_NE(hb::crc32(std::span<const std::uint8_t>(bytes, n)), hb::crc32(std::span<const std::uint8_t>(bytes, 17)));
  munmap(p, n);
}

}  // namespace

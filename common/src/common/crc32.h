#pragma once
// CRC-32 of IEEE 802.3 (zlib's), in one call or continued block by block.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace hb {

std::uint32_t crc32(std::span<const std::byte> data) noexcept;
std::uint32_t crc32(std::span<const std::uint8_t> data) noexcept;
std::uint32_t crc32(std::string_view data) noexcept;

class Crc32 {
 public:
  void update(std::span<const std::byte> data) noexcept;
  void update(std::span<const std::uint8_t> data) noexcept;
  void update(std::string_view data) noexcept;
  std::uint32_t value() const noexcept { return value_; }

 private:
  std::uint32_t value_ = 0;
};

}  // namespace hb

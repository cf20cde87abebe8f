#include "common/crc32.h"

#include <climits>
#include <zlib.h>

namespace hb {
namespace {

std::uint32_t continue_crc(std::uint32_t crc, const unsigned char* p, std::size_t n) noexcept {
  uLong c = crc;
  while (n > 0) {
    const std::size_t chunk = n > UINT_MAX ? UINT_MAX : n;
    c = ::crc32(c, p, static_cast<uInt>(chunk));
    p += chunk;
    n -= chunk;
  }
  return static_cast<std::uint32_t>(c);
}

}  // namespace

std::uint32_t crc32(std::span<const std::byte> data) noexcept {
  return continue_crc(0, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}
std::uint32_t crc32(std::span<const std::uint8_t> data) noexcept {
  return continue_crc(0, data.data(), data.size());
}
std::uint32_t crc32(std::string_view data) noexcept {
  return continue_crc(0, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

void Crc32::update(std::span<const std::byte> data) noexcept {
  value_ = continue_crc(value_, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}
void Crc32::update(std::span<const std::uint8_t> data) noexcept { value_ = continue_crc(value_, data.data(), data.size()); }
void Crc32::update(std::string_view data) noexcept {
  value_ = continue_crc(value_, reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

}  // namespace hb

#pragma once
// Byte builder for small Standard MIDI Files in tests.
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace smf_test {

using Bytes = std::vector<std::uint8_t>;

inline void put_u32(Bytes& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
inline void put_vlq(Bytes& b, std::uint32_t v) {
  std::uint8_t tmp[5];
  int n = 0;
  tmp[n++] = v & 0x7F;
  while (v >>= 7) tmp[n++] = static_cast<std::uint8_t>(0x80 | (v & 0x7F));
  while (n) b.push_back(tmp[--n]);
}

// Events of one track: delta time then raw bytes.
struct Track {
  Bytes data;
  Track& ev(std::uint32_t delta, std::initializer_list<std::uint8_t> bytes) {
    put_vlq(data, delta);
    data.insert(data.end(), bytes);
    return *this;
  }
  Track& meta(std::uint32_t delta, std::uint8_t type, std::string_view text) {
    put_vlq(data, delta);
    data.push_back(0xFF);
    data.push_back(type);
    put_vlq(data, static_cast<std::uint32_t>(text.size()));
    data.insert(data.end(), text.begin(), text.end());
    return *this;
  }
  Track& end(std::uint32_t delta = 0) { return ev(delta, {0xFF, 0x2F, 0x00}); }
};

inline Bytes chunk(std::string_view id, const Bytes& body) {
  Bytes b(id.begin(), id.end());
  put_u32(b, static_cast<std::uint32_t>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

inline Bytes file(std::uint16_t format, std::uint16_t division, const std::vector<Track>& tracks,
                  int declared = -1) {
  Bytes h;
  h.push_back(static_cast<std::uint8_t>(format >> 8));
  h.push_back(static_cast<std::uint8_t>(format));
  const std::uint16_t n = declared < 0 ? static_cast<std::uint16_t>(tracks.size()) : static_cast<std::uint16_t>(declared);
  h.push_back(static_cast<std::uint8_t>(n >> 8));
  h.push_back(static_cast<std::uint8_t>(n));
  h.push_back(static_cast<std::uint8_t>(division >> 8));
  h.push_back(static_cast<std::uint8_t>(division));
  Bytes out = chunk("MThd", h);
  for (const auto& t : tracks) {
    Bytes c = chunk("MTrk", t.data);
    out.insert(out.end(), c.begin(), c.end());
  }
  return out;
}

}  // namespace smf_test

#include "common/text.h"

#include <cstdint>
#include <cstring>

namespace hb {
namespace {

// Length of the valid prefix of the sequence starting at `p` (1..4 when complete and valid), and
// whether it is complete. A return of 0 means the lead byte itself is invalid.
struct SeqScan {
  std::size_t consumed;  // bytes forming the maximal subpart (>= 1 unless lead invalid)
  bool complete;
};

inline SeqScan scan_sequence(const unsigned char* p, std::size_t left) noexcept {
  const unsigned char b0 = p[0];
  if (b0 < 0x80) return {1, true};
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return {0, false};
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (i >= left) return {i, false};
    const unsigned char c = p[i];
    const unsigned char l = i == 1 ? lo : 0x80;
    const unsigned char h = i == 1 ? hi : 0xBF;
    if (c < l || c > h) return {i, false};
  }
  return {need + 1, true};
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool is_ascii_ws(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Decodes the valid code point that starts at text[i]; sets len.
char32_t decode_at(std::string_view text, std::size_t i, std::size_t& len) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + i;
  const auto s = scan_sequence(p, text.size() - i);
  if (!s.complete) {
    len = s.consumed == 0 ? 1 : s.consumed;
    return 0xFFFD;
  }
  len = s.consumed;
  switch (len) {
    case 1: return p[0];
    case 2: return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3: return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    default:
      return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
  }
}

// Start of the code point that ends just before `end`.
std::size_t previous_start(std::string_view text, std::size_t end) noexcept {
  std::size_t i = end - 1;
  while (i > 0 && end - i < 4 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

std::size_t valid_utf8_prefix(std::string_view bytes) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    // Eight ASCII bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t word;
      std::memcpy(&word, p + i, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const auto s = scan_sequence(p + i, n - i);
    if (!s.complete) return i;
    i += s.consumed;
  }
  return n;
}

std::size_t valid_utf8_sequence(std::string_view bytes) noexcept {
  if (bytes.empty()) return 0;
  const auto s = scan_sequence(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  return s.complete ? s.consumed : 0;
}

bool is_valid_utf8(std::string_view bytes) noexcept { return valid_utf8_prefix(bytes) == bytes.size(); }

void append_repaired_utf8(std::string& out, std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = valid_utf8_prefix(bytes);
  std::size_t run = 0;  // start of the pending valid run
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const auto s = scan_sequence(p + i, n - i);
    if (s.complete) {
      i += s.consumed;
      continue;
    }
    out.append(bytes.data() + run, i - run);
    out.append(kReplacement);
    i += s.consumed == 0 ? 1 : s.consumed;
    run = i;
  }
  out.append(bytes.data() + run, n - run);
}

std::string repair_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_repaired_utf8(out, bytes);
  return out;
}

std::string_view trim_ascii_ws(std::string_view text) noexcept {
  while (!text.empty() && is_ascii_ws(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_ascii_ws(text.back())) text.remove_suffix(1);
  return text;
}

bool is_unicode_white_space(char32_t cp) noexcept {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

std::string_view trim_unicode_ws(std::string_view text) noexcept {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t len = 1;
    if (!is_unicode_white_space(decode_at(text, begin, len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t start = previous_start(text, end);
    std::size_t len = 1;
    const char32_t cp = decode_at(text, start, len);
    if (start + len != end || !is_unicode_white_space(cp)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

char ascii_lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::string path_to_text(const std::filesystem::path& path) { return repair_utf8(path.native()); }

}  // namespace hb

#include "common/json_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <cmath>

#include "common/numbers.h"
#include "common/text.h"

namespace hb {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Per ASCII byte: 0 to copy as is, else the letter after the backslash ('u' for \u00XX).
constexpr std::array<char, 128> kEscape = [] {
  std::array<char, 128> t{};
  for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = 'u';
  t['"'] = '"';
  t['\\'] = '\\';
  t['\n'] = 'n';
  t['\r'] = 'r';
  t['\t'] = 't';
  t['\b'] = 'b';
  t['\f'] = 'f';
  return t;
}();

// Whether any of the eight bytes is below 0x20, '"' or '\\' (bytes from 0x80 up never are).
inline bool word_needs_escape(std::uint64_t w) noexcept {
  constexpr std::uint64_t ones = 0x0101010101010101ull;
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  const std::uint64_t quote = w ^ (ones * '"');
  const std::uint64_t backslash = w ^ (ones * '\\');
  const std::uint64_t below_space = (w - ones * 0x20) & ~w;
  const std::uint64_t zero_quote = (quote - ones) & ~quote;
  const std::uint64_t zero_backslash = (backslash - ones) & ~backslash;
  return ((below_space | zero_quote | zero_backslash) & highs) != 0;
}

// Appends at most `max` bytes: `fn(char* end)` writes them at the old end and returns the new end.
template <class Fn>
void write_at_end(std::string& out, std::size_t max, Fn fn) {
  const std::size_t old = out.size();
  out.resize_and_overwrite(old + max, [&](char* p, std::size_t) { return static_cast<std::size_t>(fn(p + old) - p); });
}

// Escapes UTF-8 as json.dumps(ensure_ascii=False): ", \\, \n, \r, \t, \b, \f by name, other
// controls below 0x20 as \u00XX; everything else (DEL and non-ASCII included) as is. Writes at most
// 6 bytes per input byte, plus 8 bytes of room. Returns nullptr at the first invalid UTF-8 sequence.
char* escape(char* dst, const char* src, std::size_t n) noexcept {
  constexpr std::uint64_t highs = 0x8080808080808080ull;
  std::size_t i = 0;
  while (i < n) {
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, src + i, 8);
      if ((w & highs) != 0 || word_needs_escape(w)) break;
      std::memcpy(dst, &w, 8);
      dst += 8;
      i += 8;
    }
    if (n - i < 8 && i < n) {
      // The short tail as one word, padded with 'a': copied whole when nothing in it needs care.
      std::uint64_t w = 0x6161616161616161ull;
      std::memcpy(&w, src + i, n - i);
      if ((w & highs) == 0 && !word_needs_escape(w)) {
        std::memcpy(dst, &w, 8);  // the caller leaves 8 bytes of room past the escaped text
        return dst + (n - i);
      }
    }
    const std::size_t stop = n - i < 8 ? n : i + 8;
    while (i < stop) {
      const auto c = static_cast<unsigned char>(src[i]);
      if (c >= 0x80) {
        const std::size_t len = valid_utf8_sequence(std::string_view(src + i, n - i));
        if (len == 0) return nullptr;
        std::memcpy(dst, src + i, len);
        dst += len;
        i += len;
        continue;
      }
      ++i;
      const char e = kEscape[c];
      if (e == 0) {
        *dst++ = static_cast<char>(c);
        continue;
      }
      *dst++ = '\\';
      *dst++ = e;
      if (e == 'u') {
        *dst++ = '0';
        *dst++ = '0';
        *dst++ = kHex[c >> 4];
        *dst++ = kHex[c & 0xF];
      }
    }
  }
  return dst;
}

// Long texts are escaped in pieces so the room set aside stays small.
constexpr std::size_t kPiece = 1024;

// Writes [before] "escaped s" [after]; `before` and `after` are left out when '\0'. Invalid UTF-8
// is repaired first.
void put_string(std::string& out, std::string_view s, char before, char after) {
  if (s.size() <= kPiece) {
    bool valid = true;
    write_at_end(out, 6 * s.size() + 12, [&](char* start) {
      char* d = start;
      if (before != '\0') *d++ = before;
      *d++ = '"';
      d = escape(d, s.data(), s.size());
      if (d == nullptr) {
        valid = false;
        return start;
      }
      *d++ = '"';
      if (after != '\0') *d++ = after;
      return d;
    });
    if (valid) return;
  } else if (is_valid_utf8(s)) {
    if (before != '\0') out.push_back(before);
    out.push_back('"');
    for (std::size_t i = 0; i < s.size();) {
      // Pieces end on code point boundaries: step back over continuation bytes.
      std::size_t n = std::min(kPiece, s.size() - i);
      while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) --n;
      write_at_end(out, 6 * n + 8, [&](char* d) { return escape(d, s.data() + i, n); });
      i += n;
    }
    out.push_back('"');
    if (after != '\0') out.push_back(after);
    return;
  }
  put_string(out, repair_utf8(s), before, after);
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) { put_string(out, s, '\0', '\0'); }

JsonWriter& JsonWriter::begin_object() {
  open('{');
  return *this;
}
JsonWriter& JsonWriter::end_object() {
  close('}');
  return *this;
}
JsonWriter& JsonWriter::begin_array() {
  open('[');
  return *this;
}
JsonWriter& JsonWriter::end_array() {
  close(']');
  return *this;
}
JsonWriter& JsonWriter::key(std::string_view k) {
  put_string(out_, k, take_comma() ? ',' : '\0', ':');
  after_key_ = true;
  return *this;
}
JsonWriter& JsonWriter::value(std::string_view s) {
  put_string(out_, s, take_comma() ? ',' : '\0', '\0');
  return *this;
}

namespace {

template <class F>
void put_float(std::string& out, bool comma, F x) {
  write_at_end(out, 1 + kShortestMaxChars, [&](char* d) {
    if (comma) *d++ = ',';
    if (!std::isfinite(x)) {
      std::memcpy(d, "null", 4);
      return d + 4;
    }
    return format_shortest_to(d, x);
  });
}

template <class I>
void put_integer(std::string& out, bool comma, I x) {
  write_at_end(out, 1 + 20, [&](char* d) {
    if (comma) *d++ = ',';
    return std::to_chars(d, d + 20, x).ptr;
  });
}

void put_text(std::string& out, bool comma, std::string_view text) {
  write_at_end(out, 1 + text.size(), [&](char* d) {
    if (comma) *d++ = ',';
    std::memcpy(d, text.data(), text.size());
    return d + text.size();
  });
}

}  // namespace

JsonWriter& JsonWriter::value(double d) {
  put_float(out_, take_comma(), d);
  return *this;
}
JsonWriter& JsonWriter::value(float f) {
  put_float(out_, take_comma(), f);
  return *this;
}
JsonWriter& JsonWriter::value(bool b) {
  put_text(out_, take_comma(), b ? "true" : "false");
  return *this;
}
JsonWriter& JsonWriter::value(std::int64_t i) {
  put_integer(out_, take_comma(), i);
  return *this;
}
JsonWriter& JsonWriter::value(std::uint64_t u) {
  put_integer(out_, take_comma(), u);
  return *this;
}
JsonWriter& JsonWriter::null() {
  put_text(out_, take_comma(), "null");
  return *this;
}
JsonWriter& JsonWriter::raw(std::string_view json) {
  put_text(out_, take_comma(), json);
  return *this;
}

}  // namespace hb

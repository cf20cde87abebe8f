#pragma once
// UTF-8 validation and repair, whitespace trimming, ASCII case and path text.
#include <filesystem>
#include <string>
#include <string_view>

namespace hb {

// Strict UTF-8: no overlongs, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view bytes) noexcept;
// Length of the longest prefix of `bytes` that is strict UTF-8 (whole code points only).
std::size_t valid_utf8_prefix(std::string_view bytes) noexcept;
// Length (1 to 4) of the valid code point that starts `bytes`; 0 when `bytes` is empty or starts
// with an invalid or incomplete sequence.
std::size_t valid_utf8_sequence(std::string_view bytes) noexcept;

// Each maximal invalid subpart becomes U+FFFD (the same result as Python's decode('utf-8','replace')).
std::string repair_utf8(std::string_view bytes);
// Appends the repaired text to `out`.
void append_repaired_utf8(std::string& out, std::string_view bytes);

// Trims ' ', \t, \n, \v, \f, \r.
std::string_view trim_ascii_ws(std::string_view text) noexcept;
// Trims the 25 Unicode White_Space code points; `text` must be valid UTF-8.
std::string_view trim_unicode_ws(std::string_view text) noexcept;
bool is_unicode_white_space(char32_t cp) noexcept;

std::string ascii_lower(std::string_view text);
char ascii_lower(char c) noexcept;

// The path as UTF-8 text, invalid bytes repaired.
std::string path_to_text(const std::filesystem::path& path);

}  // namespace hb

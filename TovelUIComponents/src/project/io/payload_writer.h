#pragma once
// Growable little-endian byte buffer for project payloads, the counterpart of PayloadReader.
// Lengths and counts are written as u32; a payload holding a longer string or list is at least
// 4 GiB long, which the file layer refuses before writing.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovel_ui {

class PayloadWriter {
 public:
  PayloadWriter() = default;
  explicit PayloadWriter(std::size_t reserve_bytes) { bytes_.reserve(reserve_bytes); }

  void write_u8(std::uint8_t value) { bytes_.push_back(value); }
  void write_bool(bool value) { bytes_.push_back(value ? 1 : 0); }
  void write_u32(std::uint32_t value);
  void write_u64(std::uint64_t value);
  void write_f32(float value);
  void write_f64(double value);
  // u32 byte length, then the bytes.
  void write_string(std::string_view text);
  // The path's text as UTF-8 (invalid sequences replaced by U+FFFD), written as a string.
  void write_path(const std::filesystem::path& path);
  void write_blob(std::span<const std::uint8_t> bytes);
  // A list or string length as u32.
  void write_count(std::size_t count) { write_u32(static_cast<std::uint32_t>(count)); }

  // option(T): tag 0, or tag 1 followed by the value.
  void write_option_string(const std::optional<std::string>& value);
  void write_option_path(const std::optional<std::filesystem::path>& value);
  void write_option_u8(const std::optional<std::uint8_t>& value);
  void write_option_u32(const std::optional<std::uint32_t>& value);
  void write_option_u64(const std::optional<std::uint64_t>& value);
  void write_option_f32(const std::optional<float>& value);
  void write_option_f64(const std::optional<double>& value);
  template <class T, class F>
  void write_option(const std::optional<T>& value, F&& write_item) {
    write_u8(value ? 1 : 0);
    if (value) write_item(*this, *value);
  }

  // list(T): the count as u32, then each item by `write_item(writer, item)`.
  template <class Range, class F>
  void write_list(const Range& items, F&& write_item) {
    write_count(std::size(items));
    for (const auto& item : items) write_item(*this, item);
  }

  const std::vector<std::uint8_t>& bytes() const noexcept { return bytes_; }
  std::size_t size() const noexcept { return bytes_.size(); }
  std::vector<std::uint8_t> take_bytes() && { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tovel_ui

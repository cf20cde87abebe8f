#pragma once
// Growable little-endian byte buffer for project payloads, the counterpart of PayloadReader.
// Lengths and counts are written as u32; a payload holding a longer string or list is at least
// 4 GiB long, which the file layer refuses before writing.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

  void write_u8(std::uint8_t value) { put(value); }
  void write_bool(bool value) { put(static_cast<std::uint8_t>(value ? 1 : 0)); }
  void write_u32(std::uint32_t value) { put(value); }
  void write_u64(std::uint64_t value) { put(value); }
  void write_f32(float value) { put(std::bit_cast<std::uint32_t>(value)); }
  void write_f64(double value) { put(std::bit_cast<std::uint64_t>(value)); }
  // u32 byte length, then the bytes.
  void write_string(std::string_view text);
  // The path's text as UTF-8 (invalid sequences replaced by U+FFFD), written as a string.
  void write_path(const std::filesystem::path& path);
  void write_blob(std::span<const std::uint8_t> bytes);
  // Raw bytes, without a length.
  void write_raw(std::span<const std::uint8_t> bytes) { append(bytes.data(), bytes.size()); }
  // A list or string length as u32.
  void write_count(std::size_t count) { write_u32(static_cast<std::uint32_t>(count)); }

  // option(T): tag 0, or tag 1 followed by the value.
  void write_option_string(const std::optional<std::string>& value);
  void write_option_path(const std::optional<std::filesystem::path>& value);
  void write_option_u8(const std::optional<std::uint8_t>& value) {
    write_option(value, [](PayloadWriter& w, std::uint8_t v) { w.write_u8(v); });
  }
  void write_option_u32(const std::optional<std::uint32_t>& value) {
    write_option(value, [](PayloadWriter& w, std::uint32_t v) { w.write_u32(v); });
  }
  void write_option_u64(const std::optional<std::uint64_t>& value) {
    write_option(value, [](PayloadWriter& w, std::uint64_t v) { w.write_u64(v); });
  }
  void write_option_f32(const std::optional<float>& value) {
    write_option(value, [](PayloadWriter& w, float v) { w.write_f32(v); });
  }
  void write_option_f64(const std::optional<double>& value) {
    write_option(value, [](PayloadWriter& w, double v) { w.write_f64(v); });
  }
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

  const std::vector<std::uint8_t>& bytes() const {
    bytes_.resize(used_);
    return bytes_;
  }
  std::size_t size() const noexcept { return used_; }
  std::vector<std::uint8_t> take_bytes() && {
    bytes_.resize(used_);
    used_ = 0;
    return std::move(bytes_);
  }

 private:
  // Room for `count` more bytes past the written ones; returns where they go.
  std::uint8_t* room(std::size_t count) {
    if (bytes_.size() - used_ < count) grow(count);
    std::uint8_t* at = bytes_.data() + used_;
    used_ += count;
    return at;
  }
  void grow(std::size_t count);
  void append(const void* data, std::size_t count) {
    if (count != 0) std::memcpy(room(count), data, count);
  }
  // An unsigned value in little-endian order.
  template <class U>
  void put(U value) {
    if constexpr (std::endian::native == std::endian::big) {
      std::uint8_t* at = room(sizeof(U));
      for (std::size_t i = 0; i < sizeof(U); ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    } else {
      std::memcpy(room(sizeof(U)), &value, sizeof(U));
    }
  }

  // Written bytes are the first `used_`; the rest is room to grow into. bytes() trims the spare
  // room so that callers see exactly the written bytes.
  mutable std::vector<std::uint8_t> bytes_;
  std::size_t used_ = 0;
};

}  // namespace tovel_ui

#pragma once
// Bounded cursor over a project payload: typed little-endian reads that fail with UnexpectedEof
// instead of reading past the end, and list reads that never reserve more than the remaining
// bytes can hold.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "project/format/project_file_error.h"

// Unwraps a ProjectResult into `target`, or returns its error from the enclosing function (whose
// return type is a ProjectResult).
#define TOVEL_TRY_READ(target, expr)                                         \
  do {                                                                       \
    auto tovel_try_value_ = (expr);                                          \
    if (!tovel_try_value_) return std::unexpected(std::move(tovel_try_value_.error())); \
    target = std::move(*tovel_try_value_);                                   \
  } while (0)

namespace tovel_ui {

// Newest payload layout; the writer always writes it.
inline constexpr std::uint32_t kProjectFormatVersion = 48;

// A declared count checked before anything is read or reserved: more than `max_count` items, or
// more than the bytes left after the count divided by `bytes_per_item`, fails with
// InvalidData `error_text`. A zero `bytes_per_item` checks only the maximum.
struct CountBound {
  std::uint64_t max_count = 0;
  std::size_t bytes_per_item = 0;
  std::string_view error_text;
};

class PayloadReader {
 public:
  explicit PayloadReader(std::span<const std::uint8_t> bytes,
                         std::uint32_t version = kProjectFormatVersion) noexcept
      : bytes_(bytes), version_(version) {}

  // The file's format version (1..48).
  std::uint32_t version() const noexcept { return version_; }
  // Whether the file holds a field that first appeared in `first_version`.
  bool has(std::uint32_t first_version) const noexcept { return version_ >= first_version; }

  std::size_t position() const noexcept { return position_; }
  std::size_t size() const noexcept { return bytes_.size(); }
  std::size_t remaining() const noexcept { return bytes_.size() - position_; }
  bool at_end() const noexcept { return position_ == bytes_.size(); }

  ProjectResult<std::uint8_t> take_u8() { return take_fixed<std::uint8_t>("u8"); }
  // 0 is false, any other byte true.
  ProjectResult<bool> take_bool() {
    if (position_ == bytes_.size()) return std::unexpected(eof_error("u8", 1));
    return bytes_[position_++] != 0;
  }
  ProjectResult<std::uint32_t> take_u32() { return take_fixed<std::uint32_t>("u32"); }
  ProjectResult<std::uint64_t> take_u64() { return take_fixed<std::uint64_t>("u64"); }
  ProjectResult<float> take_f32() { return take_fixed<float>("f32"); }
  ProjectResult<double> take_f64() { return take_fixed<double>("f64"); }
  // u32 length, then that many bytes of UTF-8 ("invalid UTF-8 string" otherwise).
  ProjectResult<std::string> take_string();
  ProjectResult<std::filesystem::path> take_path();
  // u32 length, then that many raw bytes.
  ProjectResult<std::vector<std::uint8_t>> take_blob();

  // The next `count` bytes, taken, when all of them are there; otherwise nullptr, reading nothing.
  const std::uint8_t* take_raw(std::size_t count) noexcept {
    if (remaining() < count) return nullptr;
    const std::uint8_t* at = bytes_.data() + position_;
    position_ += count;
    return at;
  }
  // Skips the next `count` bytes when all of them are there and zero; otherwise reads nothing.
  bool skip_zeros(std::size_t count) noexcept {
    if (remaining() < count) return false;
    const std::uint8_t* at = bytes_.data() + position_;
    for (std::size_t i = 0; i < count; ++i) {
      if (at[i] != 0) return false;
    }
    position_ += count;
    return true;
  }

  // An option's tag byte: 0 gives false, 1 true, any other "bad option tag " + the byte.
  ProjectResult<bool> take_option_tag() {
    if (position_ == bytes_.size()) return std::unexpected(eof_error("u8", 1));
    const std::uint8_t tag = bytes_[position_++];
    if (tag > 1) return std::unexpected(bad_option_tag_error(tag));
    return tag == 1;
  }
  ProjectResult<std::optional<std::string>> take_option_string();
  ProjectResult<std::optional<std::filesystem::path>> take_option_path();
  ProjectResult<std::optional<std::uint8_t>> take_option_u8();
  ProjectResult<std::optional<std::uint32_t>> take_option_u32();
  ProjectResult<std::optional<std::uint64_t>> take_option_u64();
  ProjectResult<std::optional<float>> take_option_f32();
  ProjectResult<std::optional<double>> take_option_f64();

  // option(T) with the item read by `read_item(reader)` -> ProjectResult<T>.
  template <class F>
  auto take_option(F&& read_item) -> ProjectResult<std::optional<typename std::invoke_result_t<F&, PayloadReader&>::value_type>>;

  // A list count (u32) checked against `bound`.
  ProjectResult<std::uint32_t> take_count(const CountBound& bound) {
    auto n = take_u32();
    if (!n) return n;
    const bool too_many = *n > bound.max_count ||
                          (bound.bytes_per_item != 0 && *n > remaining() / bound.bytes_per_item);
    if (too_many) return std::unexpected(count_error(bound));
    return n;
  }

  // How many items of at least `min_item_size` bytes the rest of the payload could hold, capped
  // at `count` and at `cap`: the most a list reader should reserve.
  std::size_t reservable(std::uint64_t count, std::size_t min_item_size,
                         std::size_t cap = SIZE_MAX) const noexcept;

  // list(T): u32 count, then `count` items read by `read_item(reader)` -> ProjectResult<T>. The
  // first failing item ends the list with its error. Reserves at most `reservable(count,
  // min_item_size)`.
  template <class F>
  auto take_list(std::size_t min_item_size, F&& read_item) -> ProjectResult<std::vector<typename std::invoke_result_t<F&, PayloadReader&>::value_type>>;
  // The same with the count checked against `bound` first.
  template <class F>
  auto take_list(const CountBound& bound, std::size_t min_item_size, F&& read_item)
      -> ProjectResult<std::vector<typename std::invoke_result_t<F&, PayloadReader&>::value_type>>;
  // Reads `count` items (the count already taken).
  template <class F>
  auto take_items(std::uint64_t count, std::size_t min_item_size, F&& read_item, std::size_t cap = SIZE_MAX)
      -> ProjectResult<std::vector<typename std::invoke_result_t<F&, PayloadReader&>::value_type>>;

 private:
  ProjectResult<std::span<const std::uint8_t>> take_bytes(std::size_t count, std::string_view label);
  // UnexpectedEof for `count` bytes of `label` at the present position; kept out of line so the
  // reads' success path stays small.
  ProjectFileError eof_error(std::string_view label, std::size_t count) const;
  static ProjectFileError bad_option_tag_error(std::uint8_t tag);
  static ProjectFileError count_error(const CountBound& bound);

  // A fixed-width little-endian value.
  template <class T>
  ProjectResult<T> take_fixed(std::string_view label) {
    if (remaining() < sizeof(T)) return std::unexpected(eof_error(label, sizeof(T)));
    T value;
    std::memcpy(&value, bytes_.data() + position_, sizeof(T));
    position_ += sizeof(T);
    if constexpr (std::endian::native == std::endian::big && sizeof(T) > 1) value = byte_swapped(value);
    return value;
  }
  template <class T>
  static T byte_swapped(T value) noexcept {
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    std::reverse(raw, raw + sizeof(T));
    std::memcpy(&value, raw, sizeof(T));
    return value;
  }
  ProjectResult<std::span<const std::uint8_t>> take_sized(std::string_view label);

  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
  std::uint32_t version_;
};

template <class F>
auto PayloadReader::take_option(F&& read_item)
    -> ProjectResult<std::optional<typename std::invoke_result_t<F&, PayloadReader&>::value_type>> {
  using T = typename std::invoke_result_t<F&, PayloadReader&>::value_type;
  auto tag = take_option_tag();
  if (!tag) return std::unexpected(std::move(tag.error()));
  if (!*tag) return std::optional<T>{};
  auto item = read_item(*this);
  if (!item) return std::unexpected(std::move(item.error()));
  return std::optional<T>{std::move(*item)};
}

template <class F>
auto PayloadReader::take_items(std::uint64_t count, std::size_t min_item_size, F&& read_item, std::size_t cap)
    -> ProjectResult<std::vector<typename std::invoke_result_t<F&, PayloadReader&>::value_type>> {
  using T = typename std::invoke_result_t<F&, PayloadReader&>::value_type;
  std::vector<T> items;
  items.reserve(reservable(count, min_item_size, cap));
  for (std::uint64_t i = 0; i < count; ++i) {
    auto item = read_item(*this);
    if (!item) return std::unexpected(std::move(item.error()));
    items.push_back(std::move(*item));
  }
  return items;
}

template <class F>
auto PayloadReader::take_list(std::size_t min_item_size, F&& read_item)
    -> ProjectResult<std::vector<typename std::invoke_result_t<F&, PayloadReader&>::value_type>> {
  auto count = take_u32();
  if (!count) return std::unexpected(std::move(count.error()));
  return take_items(*count, min_item_size, read_item);
}

template <class F>
auto PayloadReader::take_list(const CountBound& bound, std::size_t min_item_size, F&& read_item)
    -> ProjectResult<std::vector<typename std::invoke_result_t<F&, PayloadReader&>::value_type>> {
  auto count = take_count(bound);
  if (!count) return std::unexpected(std::move(count.error()));
  return take_items(*count, min_item_size, read_item);
}

}  // namespace tovel_ui

#include "project/format/payload_reader.h"

#include <bit>
#include <cstring>

#include "common/text.h"

namespace tovel_ui {

ProjectFileError PayloadReader::eof_error(std::string_view label, std::size_t count) const {
  return ProjectFileError::unexpected_eof(label, count, remaining());
}

ProjectFileError PayloadReader::bad_option_tag_error(std::uint8_t tag) {
  return ProjectFileError::bad_tag(kBadOptionTag, tag);
}

ProjectFileError PayloadReader::count_error(const CountBound& bound) {
  return ProjectFileError::invalid_data(std::string(bound.error_text));
}

ProjectResult<std::span<const std::uint8_t>> PayloadReader::take_bytes(std::size_t count, std::string_view label) {
  const std::size_t left = remaining();
  if (count > left) return std::unexpected(eof_error(label, count));
  auto out = bytes_.subspan(position_, count);
  position_ += count;
  return out;
}

ProjectResult<std::span<const std::uint8_t>> PayloadReader::take_sized(std::string_view label) {
  auto n = take_u32();
  if (!n) return std::unexpected(std::move(n.error()));
  return take_bytes(*n, label);
}

ProjectResult<std::string> PayloadReader::take_string() {
  auto b = take_sized("string bytes");
  if (!b) return std::unexpected(std::move(b.error()));
  std::string_view text(reinterpret_cast<const char*>(b->data()), b->size());
  if (!hb::is_valid_utf8(text)) return std::unexpected(ProjectFileError::invalid_data("invalid UTF-8 string"));
  return std::string(text);
}

ProjectResult<std::filesystem::path> PayloadReader::take_path() {
  auto s = take_string();
  if (!s) return std::unexpected(std::move(s.error()));
  return std::filesystem::path(std::move(*s));
}

ProjectResult<std::vector<std::uint8_t>> PayloadReader::take_blob() {
  auto b = take_sized("byte blob");
  if (!b) return std::unexpected(std::move(b.error()));
  return std::vector<std::uint8_t>(b->begin(), b->end());
}

ProjectResult<std::optional<std::string>> PayloadReader::take_option_string() {
  return take_option([](PayloadReader& r) { return r.take_string(); });
}
ProjectResult<std::optional<std::filesystem::path>> PayloadReader::take_option_path() {
  return take_option([](PayloadReader& r) { return r.take_path(); });
}
ProjectResult<std::optional<std::uint8_t>> PayloadReader::take_option_u8() {
  return take_option([](PayloadReader& r) { return r.take_u8(); });
}
ProjectResult<std::optional<std::uint32_t>> PayloadReader::take_option_u32() {
  return take_option([](PayloadReader& r) { return r.take_u32(); });
}
ProjectResult<std::optional<std::uint64_t>> PayloadReader::take_option_u64() {
  return take_option([](PayloadReader& r) { return r.take_u64(); });
}
ProjectResult<std::optional<float>> PayloadReader::take_option_f32() {
  return take_option([](PayloadReader& r) { return r.take_f32(); });
}
ProjectResult<std::optional<double>> PayloadReader::take_option_f64() {
  return take_option([](PayloadReader& r) { return r.take_f64(); });
}

std::size_t PayloadReader::reservable(std::uint64_t count, std::size_t min_item_size, std::size_t cap) const noexcept {
  const std::size_t fit = remaining() / std::max<std::size_t>(min_item_size, 1);
  return static_cast<std::size_t>(std::min<std::uint64_t>({count, fit, cap}));
}

}  // namespace tovel_ui

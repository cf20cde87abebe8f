#include "project/io/payload_writer.h"

#include <bit>

#include "common/text.h"

namespace tovel_ui {

namespace {

template <class U>
void store_le(std::vector<std::uint8_t>& out, U value) {
  for (std::size_t i = 0; i < sizeof(U); ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

void PayloadWriter::write_u32(std::uint32_t value) { store_le(bytes_, value); }
void PayloadWriter::write_u64(std::uint64_t value) { store_le(bytes_, value); }
void PayloadWriter::write_f32(float value) { store_le(bytes_, std::bit_cast<std::uint32_t>(value)); }
void PayloadWriter::write_f64(double value) { store_le(bytes_, std::bit_cast<std::uint64_t>(value)); }

void PayloadWriter::write_string(std::string_view text) {
  write_count(text.size());
  bytes_.insert(bytes_.end(), text.begin(), text.end());
}

void PayloadWriter::write_path(const std::filesystem::path& path) { write_string(hb::path_to_text(path)); }

void PayloadWriter::write_blob(std::span<const std::uint8_t> bytes) {
  write_count(bytes.size());
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

void PayloadWriter::write_option_string(const std::optional<std::string>& value) {
  write_option(value, [](PayloadWriter& w, const std::string& v) { w.write_string(v); });
}
void PayloadWriter::write_option_path(const std::optional<std::filesystem::path>& value) {
  write_option(value, [](PayloadWriter& w, const std::filesystem::path& v) { w.write_path(v); });
}
void PayloadWriter::write_option_u8(const std::optional<std::uint8_t>& value) {
  write_option(value, [](PayloadWriter& w, std::uint8_t v) { w.write_u8(v); });
}
void PayloadWriter::write_option_u32(const std::optional<std::uint32_t>& value) {
  write_option(value, [](PayloadWriter& w, std::uint32_t v) { w.write_u32(v); });
}
void PayloadWriter::write_option_u64(const std::optional<std::uint64_t>& value) {
  write_option(value, [](PayloadWriter& w, std::uint64_t v) { w.write_u64(v); });
}
void PayloadWriter::write_option_f32(const std::optional<float>& value) {
  write_option(value, [](PayloadWriter& w, float v) { w.write_f32(v); });
}
void PayloadWriter::write_option_f64(const std::optional<double>& value) {
  write_option(value, [](PayloadWriter& w, double v) { w.write_f64(v); });
}

}  // namespace tovel_ui

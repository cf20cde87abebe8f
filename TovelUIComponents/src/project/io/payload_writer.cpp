#include "project/io/payload_writer.h"

#include <algorithm>

#include "common/text.h"

namespace tovel_ui {

void PayloadWriter::grow(std::size_t count) {
  bytes_.resize(std::max({bytes_.capacity(), bytes_.size() * 2, used_ + count, std::size_t{64}}));
}

void PayloadWriter::write_string(std::string_view text) {
  write_count(text.size());
  append(text.data(), text.size());
}

void PayloadWriter::write_path(const std::filesystem::path& path) { write_string(hb::path_to_text(path)); }

void PayloadWriter::write_blob(std::span<const std::uint8_t> bytes) {
  write_count(bytes.size());
  append(bytes.data(), bytes.size());
}

void PayloadWriter::write_option_string(const std::optional<std::string>& value) {
  write_option(value, [](PayloadWriter& w, const std::string& v) { w.write_string(v); });
}
void PayloadWriter::write_option_path(const std::optional<std::filesystem::path>& value) {
  write_option(value, [](PayloadWriter& w, const std::filesystem::path& v) { w.write_path(v); });
}

}  // namespace tovel_ui

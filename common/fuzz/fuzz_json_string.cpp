// Any bytes: UTF-8 repair, then the JSON string writer. The output must parse as JSON and give back
// the repaired text, and repair must leave valid text unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/json_writer.h"
#include "common/text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string repaired = hb::repair_utf8(bytes);
  if (!hb::is_valid_utf8(repaired)) std::abort();
  if (hb::is_valid_utf8(bytes) != (repaired == bytes)) std::abort();

  std::string literal;
  hb::append_json_string(literal, bytes);
  const auto parsed = nlohmann::json::parse(literal, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_string() || parsed.get_ref<const std::string&>() != repaired) std::abort();

  // The same text as a key and as a value inside a document.
  const std::string_view other = repaired == "n" ? "m" : "n";
  std::string doc;
  hb::JsonWriter w(doc);
  w.begin_object().field(bytes, bytes).key(other).begin_array().value(bytes).end_array().end_object();
  const auto tree = nlohmann::json::parse(doc, nullptr, false);
  if (tree.is_discarded() || !tree.is_object() || tree.size() != 2) std::abort();
  if (!tree.contains(repaired) || tree[repaired] != repaired || tree[std::string(other)][0] != repaired) std::abort();
  return 0;
}

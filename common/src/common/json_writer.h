#pragma once
// Compact streaming JSON writer: keys in the caller's order, strings escaped as Python's
// json.dumps(s, ensure_ascii=False) (invalid UTF-8 repaired first), floats as format_shortest at
// their own width, non-finite numbers as null.
#include <cstdint>
#include <string>
#include <string_view>

namespace hb {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view k);

  JsonWriter& value(std::string_view s);
  JsonWriter& value(const char* s) { return value(std::string_view(s)); }
  JsonWriter& value(const std::string& s) { return value(std::string_view(s)); }
  JsonWriter& value(double d);
  JsonWriter& value(float f);
  JsonWriter& value(bool b);
  JsonWriter& value(std::int64_t i);
  JsonWriter& value(std::uint64_t u);
  JsonWriter& value(int i) { return value(static_cast<std::int64_t>(i)); }
  JsonWriter& value(unsigned u) { return value(static_cast<std::uint64_t>(u)); }
  JsonWriter& value(long long i) { return value(static_cast<std::int64_t>(i)); }
  JsonWriter& value(unsigned long long u) { return value(static_cast<std::uint64_t>(u)); }
  JsonWriter& null();
  // Inserts already-encoded JSON as one value.
  JsonWriter& raw(std::string_view json);

  // key(k) followed by value(v).
  template <class V>
  JsonWriter& field(std::string_view k, const V& v) {
    key(k);
    return value(v);
  }
  JsonWriter& null_field(std::string_view k) {
    key(k);
    return null();
  }

  std::string& out() noexcept { return out_; }

 private:
  // Whether this value needs a ',' before it (the one that separates it from the previous element
  // of its container); updates the separator state.
  bool take_comma() noexcept {
    if (after_key_) {
      after_key_ = false;
      return false;
    }
    const bool comma = comma_;
    comma_ = depth_ > 0;
    return comma;
  }
  void before_value() {
    if (take_comma()) out_.push_back(',');
  }
  void open(char c) {
    before_value();
    out_.push_back(c);
    ++depth_;
    comma_ = false;
  }
  void close(char c) {
    out_.push_back(c);
    if (depth_ > 0) --depth_;
    comma_ = depth_ > 0;
    after_key_ = false;
  }

  std::string& out_;
  int depth_ = 0;       // open containers
  bool comma_ = false;  // the next element of the open container needs a ','
  bool after_key_ = false;
};

// Appends `s` as a JSON string literal (with quotes).
void append_json_string(std::string& out, std::string_view s);

}  // namespace hb

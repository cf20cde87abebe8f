#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "common/json_writer.h"

namespace {

TEST(JsonWriter, NestingAndSeparators) {
  std::string out;
  hb::JsonWriter w(out);
  w.begin_object()
      .field("name", "Lead \"A\"")
      .key("tracks")
      .begin_array()
      .begin_object()
      .field("id", 1)
      .field("gain", 0.5)
      .key("clips")
      .begin_array()
      .end_array()
      .key("meta")
      .begin_object()
      .end_object()
      .end_object()
      .value(2)
      .null()
      .begin_array()
      .value(true)
      .value(false)
      .end_array()
      .end_array()
      .null_field("none")
      .key("raw")
      .raw("[1,2]")
      .end_object();
  EXPECT_EQ(out,
            R"({"name":"Lead \"A\"","tracks":[{"id":1,"gain":0.5,"clips":[],"meta":{}},2,null,[true,false]],)"
            R"("none":null,"raw":[1,2]})");
}

TEST(JsonWriter, NumbersAndNonFinite) {
  std::string out;
  hb::JsonWriter w(out);
  w.begin_array()
      .value(std::numeric_limits<std::int64_t>::min())
      .value(std::numeric_limits<std::uint64_t>::max())
      .value(-0.0)
      .value(1e16)
      .value(0.1f)
      .value(1.0f / 3)
      .value(std::numeric_limits<double>::quiet_NaN())
      .value(std::numeric_limits<double>::infinity())
      .value(-std::numeric_limits<float>::infinity())
      .value(std::numeric_limits<float>::quiet_NaN())
      .value(7u)
      .value(-7LL)
      .end_array();
  EXPECT_EQ(out, "[-9223372036854775808,18446744073709551615,-0.0,1e+16,0.1,0.33333334,null,null,null,null,7,-7]");
}

TEST(JsonWriter, AppendsToExistingTextAndRepairsKeys) {
  std::string out = "prefix ";
  hb::JsonWriter w(out);
  w.begin_object().field("k\xFF", "\x01\t\xE2\x80\xA8\x7F").end_object();
  EXPECT_EQ(out, "prefix {\"k\xEF\xBF\xBD\":\"\\u0001\\t\xE2\x80\xA8\x7F\"}");
  EXPECT_EQ(&w.out(), &out);
}

TEST(JsonString, EscapesByName) {
  std::string out;
  hb::append_json_string(out, std::string_view("\"\\/\b\f\n\r\t\x1f\0", 10));
  EXPECT_EQ(out, R"("\"\\/\b\f\n\r\t\u001f\u0000")");
}

}  // namespace

#include <gtest/gtest.h>

#include "common/crc32.h"
#include "common/numbers.h"

TEST(Crc32, CheckValue) { EXPECT_EQ(hb::crc32(std::string_view("123456789")), 0xCBF43926u); }

TEST(FormatShortest, PythonLayout) {
  struct Case {
    double v;
    const char* text;
  } cases[] = {{1.0, "1.0"}, {0.1, "0.1"}, {1e16, "1e+16"}, {1.5e-5, "1.5e-05"}, {-0.0, "-0.0"},
               {123456789012345.0, "123456789012345.0"}, {0.0001, "0.0001"}, {5e-324, "5e-324"}, {1e100, "1e+100"}};
  for (const auto& c : cases) EXPECT_EQ(hb::format_shortest(c.v), c.text);
}

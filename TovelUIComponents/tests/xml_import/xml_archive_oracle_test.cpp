// The archive fixture and its attribute-only variant are well-formed XML for an outside reader.
#include <gtest/gtest.h>

#include "common_testing/oracle.h"
#include "common_testing/subprocess.h"
#include "common_testing/temp_dir.h"
#include "xml_archive_fixture.h"

namespace tovel_ui {
namespace {

TEST(XmlArchiveFixtureOracle, XmllintAcceptsTheFixtureAndItsVariant) {
  ASSERT_TRUE(hb::testing::require_tool("xmllint"));
  hb::testing::TempDir dir;
  const std::string text = hb::testing::read_file(xml_testing::fixture_path());
  hb::testing::write_file(dir / "variant.xml", xml_testing::attribute_only_variant(text));
  for (const auto& path : {xml_testing::fixture_path(), dir / "variant.xml"}) {
    const auto r = hb::testing::run_process({"xmllint", "--noout", path.string()});
    EXPECT_TRUE(r.ok()) << path << ": " << r.err;
    EXPECT_EQ(r.err, "") << path;
  }
}

}  // namespace
}  // namespace tovel_ui

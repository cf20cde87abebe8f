#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common_testing/subprocess.h"
#include "components/timeline/state/export_name.h"
#include "components/timeline/state/numeric_input.h"
#include "inspector/output_channels.h"

namespace tovel_ui {
namespace {

TEST(ExportBaseFileName, TrimsAndReplacesReservedCharacters) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"   ", "Export"},
      {"", "Export"},
      {"\t Mix: a/b? \n", "Mix_ a_b_"},
      {"\"*<>\\|", "______"},
      {"Chanson d'été \xE2\x80\x83", "Chanson d'été"},  // em space trimmed, letters kept
      {"bad\xFFname", "bad\xEF\xBF\xBDname"},
  };
  for (const auto& c : cases) EXPECT_EQ(export_base_file_name(c.in), c.out) << c.in;
}

TEST(EngineSyncDebug, PresentButEmptyTurnsItOn) {
  if (hb::testing::is_test_child()) {
    EXPECT_TRUE(engine_sync_debug_enabled());
    return;
  }
  hb::testing::ProcessOptions on;
  on.env["HARBEL_ENGINE_SYNC_DEBUG"] = "";
  EXPECT_TRUE(hb::testing::run_child_test("EngineSyncDebug.PresentButEmptyTurnsItOn", on).ok());
  hb::testing::ProcessOptions off;
  off.env["HARBEL_ENGINE_SYNC_DEBUG"] = std::nullopt;
  EXPECT_FALSE(hb::testing::run_child_test("EngineSyncDebug.PresentButEmptyTurnsItOn", off).ok());
}

TEST(ParseNumericInput, Table) {
  const NumericFieldSpec ints{0, 1000, false, true};
  const NumericFieldSpec bpm{20, 999, false, false};
  const NumericFieldSpec signed_range{-10, 10, true, false};
  struct Case {
    const NumericFieldSpec* field;
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {&ints, "12.5", std::nullopt}, {&ints, " 12 ", 12.0},         {&ints, "-3", std::nullopt},
      {&ints, "abc", std::nullopt},  {&ints, "", std::nullopt},     {&ints, "  ", std::nullopt},
      {&bpm, "7", 20.0},             {&bpm, "1e9", 999.0},          {&bpm, "inf", std::nullopt},
      {&bpm, "nan", std::nullopt},   {&bpm, "1e999", std::nullopt}, {&bpm, "+140.5", 140.5},
      {&signed_range, "-3", -3.0},   {&signed_range, "-30", -10.0}, {&ints, "12abc", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_numeric_input(*c.field, c.text), c.expected) << c.text;
}

TEST(EnabledOutputChannelsNormalized, Table) {
  struct Case {
    std::vector<std::uint8_t> in;
    std::vector<std::uint8_t> out;
  } cases[] = {
      {{}, {1, 2}},
      {{5, 3, 5, 0, 33, 200}, {1, 2, 3, 5}},
      {{32, 2, 1}, {1, 2, 32}},
  };
  for (const auto& c : cases) EXPECT_EQ(enabled_output_channels_normalized(c.in), c.out);
}

}  // namespace
}  // namespace tovel_ui

#include "ara/ara_plugins.h"

namespace tovel_ui {
namespace {

TEST(NextAraCapablePlugin, SkipsEntriesFailingATest) {
  const std::vector<AraCatalogueEntry> entries = {
      {"a", "No class", "/p/a.vst3", std::nullopt, true, false},
      {"b", "Not ARA", "/p/b.vst3", "B", false, false},
      {"c", "Flagged", "/p/c.vst3", "C", true, true},
      {"d", "Melody", "/p/d.vst3", "D", true, false},
      {"e", "Tune", "/p/\xFF.vst3", "E", true, false},
  };
  std::size_t cursor = 0;
  EXPECT_EQ(next_ara_capable_plugin(entries, cursor), (AraCapablePlugin{"d", "Melody", "/p/d.vst3", "D"}));
  EXPECT_EQ(next_ara_capable_plugin(entries, cursor), (AraCapablePlugin{"e", "Tune", "/p/\xEF\xBF\xBD.vst3", "E"}));
  EXPECT_EQ(next_ara_capable_plugin(entries, cursor), std::nullopt);
  EXPECT_EQ(next_ara_capable_plugin(entries, cursor), std::nullopt);
}

}  // namespace
}  // namespace tovel_ui

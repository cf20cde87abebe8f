#include "host_client/plugin_runtime.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "common/builtin_catalog.h"

namespace tovel_plugin_host {
namespace {

// Sets or clears the two variables for one test and restores the empty environment after.
class RuntimeEnv : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("HARBEL_PLUGIN_LEGACY_IN_PROCESS");
    unsetenv("HARBEL_VST3_EDITOR_BACKEND");
  }
  static void set(const char* name, const char* value) {
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
};

TEST_F(RuntimeEnv, SwitchesFollowBothVariablesAndAreReadOnEachCall) {
  struct Case {
    const char* legacy;
    const char* backend;
    bool want_legacy;
    bool want_disabled;
  };
  const Case cases[] = {
      {nullptr, nullptr, false, false},
      {"yes", "disabled", true, true},
      {" TRUE\t", nullptr, true, false},
      {"On", nullptr, true, false},
      {"1", nullptr, true, false},
      {"2", nullptr, false, false},
      {"", nullptr, false, false},
      {"2", "in_process", true, false},
      {nullptr, "  IN_Process ", true, false},
      {nullptr, "in process", false, false},
      {nullptr, "Disabled", false, true},
      {nullptr, " DISABLED\n", false, true},
      {nullptr, "disabled!", false, false},
      {nullptr, "\xFF" "disabled", false, false},
  };
  for (const auto& c : cases) {
    set("HARBEL_PLUGIN_LEGACY_IN_PROCESS", c.legacy);
    set("HARBEL_VST3_EDITOR_BACKEND", c.backend);
    const std::string where = std::string(c.legacy ? c.legacy : "<unset>") + " / " + (c.backend ? c.backend : "<unset>");
    EXPECT_EQ(legacy_in_process_plugins_enabled(), c.want_legacy) << where;
    EXPECT_EQ(vst3_editor_backend_disabled(), c.want_disabled) << where;
  }
}

TEST(BuiltinCatalog, HostBuiltinIdsWithAndWithoutPrefix) {
  struct Case {
    const char* id;
    bool want;
  };
  const Case cases[] = {
      {"hallroom", true},         {"builtin:hallroom", true},   {"foldsynth", true},
      {"dynacomp", false},        {"builtin:dynacomp", false},  {"consolepre", false},
      {"purrsynth", false},       {"Builtin:hallroom", false},  {"BUILTIN:hallroom", false},
      {"HallRoom", false},        {" hallroom", false},         {"builtin:", false},
      {"builtin:builtin:tessamp", false}, {"", false},          {"hallroom ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_host_builtin_plugin_id(c.id), c.want) << c.id;
}

TEST(BuiltinCatalog, TableHasTwelveHostRowsAndResolvesCanonicalIds) {
  using builtin_plugins::canonical_builtin_plugin_id;
  using builtin_plugins::kBuiltinPlugins;
  static_assert(kBuiltinPlugins.size() == 15);
  static_assert(canonical_builtin_plugin_id("builtin:dynacomp")->id == "dynacomp");
  int host = 0;
  int instruments = 0;
  for (const auto& row : kBuiltinPlugins) {
    host += row.host_enabled;
    instruments += row.is_instrument;
    EXPECT_EQ(canonical_builtin_plugin_id(row.id)->display_name, row.display_name);
  }
  EXPECT_EQ(host, 12);
  EXPECT_EQ(instruments, 2);
  EXPECT_EQ(kBuiltinPlugins[0].id, "tessamp");
  EXPECT_EQ(kBuiltinPlugins[14].id, "foldsynth");
  EXPECT_EQ(canonical_builtin_plugin_id("builtin:quickcomp")->category, "Dynamics");
}

}  // namespace
}  // namespace tovel_plugin_host

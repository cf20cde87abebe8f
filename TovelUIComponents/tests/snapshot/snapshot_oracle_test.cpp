// Engine snapshot texts of random sessions, damaged values included, checked by outside parsers:
// jq accepts them, and Python finds every key in table order and every number in its shortest
// form at its own width.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "common_testing/oracle.h"
#include "common_testing/temp_dir.h"
#include "layout/engine_snapshot/engine_snapshot_json.h"
#include "snapshot_random.h"

namespace tovel_ui::snapshot_test {
namespace {

constexpr int kSessions = 1000;

TEST(SnapshotOracle, RandomSessionsPassJqAndPythonKeyAndNumberChecks) {
  ASSERT_TRUE(hb::testing::require_tool("jq"));
  hb::testing::TempDir dir;
  std::mt19937_64 rng(20261217);
  std::vector<std::string> snapshot_files;
  std::vector<std::string> routing_files;
  std::size_t bytes = 0;
  for (int i = 0; i < kSessions; ++i) {
    // Every third session uses the native insert form.
    if (i % 3 == 0) {
      setenv("HARBEL_PLUGIN_LEGACY_IN_PROCESS", "1", 1);
    } else {
      unsetenv("HARBEL_PLUGIN_LEGACY_IN_PROCESS");
    }
    RandomSession session;
    SessionShape shape;
    shape.damaged = i % 10 != 0;
    make_random_session(rng, shape, session);

    const auto snapshot = build_engine_project_snapshot(session.timeline, session.options, session.ports);
    const std::string text = engine_snapshot_json(snapshot);
    // Two builds, and a build from a clone, give the same bytes.
    ASSERT_EQ(text, engine_snapshot_json(build_engine_project_snapshot(session.timeline, session.options, session.ports)))
        << "session " << i;
    ASSERT_EQ(text, engine_snapshot_json(
                        build_engine_project_snapshot(session.timeline.clone(), session.options, session.ports)))
        << "session " << i;
    bytes += text.size();
    snapshot_files.push_back((dir / ("snapshot_" + std::to_string(i) + ".json")).string());
    routing_files.push_back((dir / ("routing_" + std::to_string(i) + ".json")).string());
    hb::testing::write_file(snapshot_files.back(), text);
    hb::testing::write_file(routing_files.back(), engine_snapshot_tracks_routing_json(snapshot));
  }
  unsetenv("HARBEL_PLUGIN_LEGACY_IN_PROCESS");
  EXPECT_GT(bytes, 1000u * kSessions);

  for (const auto* files : {&snapshot_files, &routing_files}) {
    // jq stops at the first text it cannot parse; -e also fails on a null or false result.
    std::vector<std::string> argv = {"jq", "-e", "type == \"object\" or type == \"array\""};
    argv.insert(argv.end(), files->begin(), files->end());
    const auto jq = hb::testing::run_process(argv);
    EXPECT_TRUE(jq.ok()) << jq.err.substr(0, 2000);
  }

  const auto python = hb::testing::run_process(
      {hb::testing::kPython, "tests/snapshot/snapshot_check.py", dir.path().string(), std::to_string(kSessions)});
  EXPECT_TRUE(python.ok()) << python.out << python.err.substr(0, 4000);
  EXPECT_EQ(python.out.rfind("ok " + std::to_string(kSessions) + " ", 0), 0u) << python.out;
}

}  // namespace
}  // namespace tovel_ui::snapshot_test

// Switches are read from the environment once per process, so each case runs in a child copy of
// this program started with the environment under test.
#include <cstdlib>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/switches.h"
#include "common_testing/subprocess.h"

namespace {

using hb::testing::is_test_child;
using hb::testing::ProcessOptions;
using hb::testing::run_child_test;

constexpr const char* kName = "HARBEL_TEST_SWITCH";

// The child's expectations come from the parent through SWITCH_EXPECT ("on" / "off").
bool expected_on() {
  const char* e = std::getenv("SWITCH_EXPECT");
  return e != nullptr && std::string_view(e) == "on";
}

TEST(SwitchesChild, FlagOnce) {
  if (!is_test_child()) GTEST_SKIP() << "child of the Switches tests";
  const bool want = expected_on();
  // First reads race from several threads; all see the same answer.
  std::latch start(8);
  std::vector<std::thread> threads;
  std::vector<int> seen(8, -1);
  for (std::size_t t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      seen[t] = hb::env_flag_once(kName) ? 1 : 0;
    });
  }
  for (auto& th : threads) th.join();
  for (int s : seen) EXPECT_EQ(s, want ? 1 : 0);
  // Later changes of the variable are not seen by the once-read switch, but are by each-use reads.
  if (want) {
    ASSERT_EQ(::unsetenv(kName), 0);
    EXPECT_FALSE(hb::env_flag_each_use(kName));
    EXPECT_EQ(hb::env_text(kName), std::nullopt);
  } else {
    ASSERT_EQ(::setenv(kName, "1", 1), 0);
    EXPECT_TRUE(hb::env_flag_each_use(kName));
    EXPECT_EQ(hb::env_text(kName), "1");
  }
  EXPECT_EQ(hb::env_flag_once(kName), want);
}

TEST(Switches, FlagOncePresentMeansOn) {
  struct Case {
    std::optional<std::string> value;
    bool on;
  } cases[] = {{std::nullopt, false}, {"", true}, {"0", true}, {"false", true}, {"1", true}, {"anything", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? "\"" + *c.value + "\"" : "absent");
    ProcessOptions opts;
    opts.env[kName] = c.value;
    opts.env["SWITCH_EXPECT"] = c.on ? "on" : "off";
    const auto r = run_child_test("SwitchesChild.FlagOnce", opts);
    EXPECT_TRUE(r.ok()) << r.out << r.err;
    EXPECT_NE(r.out.find("PASSED"), std::string::npos) << r.out;
  }
}

struct OffCase {
  const char* name;
  std::optional<const char*> value;
  bool on;
};
const OffCase kOffCases[] = {
    {"HARBEL_TEST_OFF_ABSENT", std::nullopt, true}, {"HARBEL_TEST_OFF_EMPTY", "", true},
    {"HARBEL_TEST_OFF_FALSE", "false", false},      {"HARBEL_TEST_OFF_ZERO", "0", false},
    {"HARBEL_TEST_OFF_FALSE_UPPER", "FALSE", true}, {"HARBEL_TEST_OFF_FALSE_TITLE", "False", true},
    {"HARBEL_TEST_OFF_NO", "no", true},             {"HARBEL_TEST_OFF_OFF", "off", true},
    {"HARBEL_TEST_OFF_DOUBLE_ZERO", "00", true},    {"HARBEL_TEST_OFF_SPACE_ZERO", " 0", true},
    {"HARBEL_TEST_OFF_ZERO_NL", "0\n", true},       {"HARBEL_TEST_OFF_FALSE_SPACE", "false ", true},
    {"HARBEL_TEST_OFF_ONE", "1", true},             {"HARBEL_TEST_OFF_TRUE", "true", true},
};

TEST(SwitchesChild, OffOnlyFor) {
  if (!is_test_child()) GTEST_SKIP() << "child of the Switches tests";
  for (const auto& c : kOffCases) {
    EXPECT_EQ(hb::env_off_only_for(c.name, {"false", "0"}), c.on) << c.name;
    // Read once: flipping the variable afterwards changes nothing.
    if (c.on) {
      ASSERT_EQ(::setenv(c.name, "0", 1), 0);
    } else {
      ASSERT_EQ(::unsetenv(c.name), 0);
    }
    EXPECT_EQ(hb::env_off_only_for(c.name, {"false", "0"}), c.on) << c.name << " after change";
  }
}

TEST(Switches, OffOnlyForFalseAndZero) {
  ProcessOptions opts;
  for (const auto& c : kOffCases) {
    opts.env[c.name] = c.value ? std::optional<std::string>(*c.value) : std::nullopt;
  }
  const auto r = run_child_test("SwitchesChild.OffOnlyFor", opts);
  EXPECT_TRUE(r.ok()) << r.out << r.err;
  EXPECT_NE(r.out.find("PASSED"), std::string::npos) << r.out;
}

TEST(Switches, EachUseAndTextFollowChanges) {
  constexpr const char* kEach = "HARBEL_TEST_EACH_USE";
  ASSERT_EQ(::unsetenv(kEach), 0);
  EXPECT_FALSE(hb::env_flag_each_use(kEach));
  EXPECT_EQ(hb::env_text(kEach), std::nullopt);
  ASSERT_EQ(::setenv(kEach, "", 1), 0);
  EXPECT_TRUE(hb::env_flag_each_use(kEach));
  EXPECT_EQ(hb::env_text(kEach), "");
  ASSERT_EQ(::setenv(kEach, "caf\xc3\xa9 \xff", 1), 0);
  EXPECT_EQ(hb::env_text(kEach), "caf\xc3\xa9 \xff");
  ASSERT_EQ(::unsetenv(kEach), 0);
  EXPECT_FALSE(hb::env_flag_each_use(kEach));
}

}  // namespace

#include <csignal>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "common/audio_thread.h"
#include "common/result.h"
#include "common_testing/subprocess.h"

namespace {

using hb::testing::is_test_child;
using hb::testing::run_child_test;

TEST(CatchExceptions, TurnsThrowsIntoText) {
  auto ok = hb::catch_exceptions([] { return 42; });
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, 42);
  auto ok_void = hb::catch_exceptions([] {});
  EXPECT_TRUE(ok_void.has_value());
  auto std_error = hb::catch_exceptions([]() -> int { throw std::runtime_error("disk on fire"); });
  ASSERT_FALSE(std_error.has_value());
  EXPECT_EQ(std_error.error(), "disk on fire");
  auto other = hb::catch_exceptions([] { throw 7; });
  ASSERT_FALSE(other.has_value());
  EXPECT_EQ(other.error(), "unknown exception");
}

TEST(ResultChild, FailedCheck) {
  if (!is_test_child()) GTEST_SKIP() << "child of the Fatal tests";
  const bool on_audio = std::getenv("CHECK_ON_AUDIO_THREAD") != nullptr;
  HB_CHECK(true, "never printed");
  std::thread([on_audio] {
    if (on_audio) {
      hb::AudioThreadScope audio;
      HB_CHECK(1 + 1 == 3, "arithmetic broke");
    } else {
      HB_CHECK(1 + 1 == 3, "arithmetic broke");
    }
  }).join();
}

// A failed check prints its own text and aborts, on an audio thread as well.
TEST(Fatal, FailedCheckPrintsItsTextAndAborts) {
  for (bool on_audio : {false, true}) {
    SCOPED_TRACE(on_audio);
    hb::testing::ProcessOptions opts;
    if (on_audio) opts.env["CHECK_ON_AUDIO_THREAD"] = "1";
    const auto r = run_child_test("ResultChild.FailedCheck", opts);
    EXPECT_EQ(r.signal, SIGABRT) << r.out << r.err;
    EXPECT_NE(r.err.find("[fatal] arithmetic broke\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("never printed"), std::string::npos) << r.err;
  }
}

}  // namespace

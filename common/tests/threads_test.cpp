#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <latch>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/threads.h"
#include "common_testing/subprocess.h"

namespace {

using hb::testing::is_test_child;
using hb::testing::ProcessOptions;
using hb::testing::run_child_test;

std::string os_thread_name() {
  std::ifstream f("/proc/self/task/" + std::to_string(::gettid()) + "/comm");
  std::string name;
  std::getline(f, name);
  return name;
}

// The OS keeps 15 bytes of a thread name; the cut never splits a UTF-8 sequence.
TEST(ThreadName, CutAtUtf8BoundaryWithinFifteenBytes) {
  struct Case {
    std::string name;
    std::string os_name;
  } cases[] = {
      // 20 bytes, "€" (3 bytes) at bytes 13..15: the first 13 bytes remain.
      {"abcdefghijklm\xe2\x82\xacwxyz", "abcdefghijklm"},
      {"audio", "audio"},
      {"exactly15bytes!", "exactly15bytes!"},
      {"sixteen-bytes-xx", "sixteen-bytes-x"},
      {"abcdefghijklmn\xc3\xa9x", "abcdefghijklmn"},            // "é" at bytes 14..15
      {"abcdefghijklm\xc3\xa9xyz", "abcdefghijklm\xc3\xa9"},     // "é" ends at byte 15
      {"abcdefghijkl\xf0\x9f\x98\x80z", "abcdefghijkl"},          // 4-byte character at 12..15
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string os_name;
    std::string kept;
    bool ok = false;
    std::thread([&] {
      ok = hb::set_current_thread_name(c.name);
      os_name = os_thread_name();
      kept = hb::current_thread_name();
    }).join();
    EXPECT_TRUE(ok);
    EXPECT_EQ(os_name, c.os_name);
    EXPECT_EQ(kept, c.name);  // logs keep the full name
  }
}

// The child injects the scheduler's answer named by RT_INJECT and starts two threads that each
// try for real-time priority, then must both go on working.
std::atomic<int> g_calls{0};
std::atomic<int> g_policy{-1};
std::atomic<int> g_priority{-1};
int g_inject = 0;

int injected_scheduler(int policy, int priority) {
  g_calls.fetch_add(1);
  g_policy.store(policy);
  g_priority.store(priority);
  return g_inject;
}

TEST(ThreadsChild, RealtimeTwoThreads) {
  if (!is_test_child()) GTEST_SKIP() << "child of the Realtime tests";
  const std::string inject = std::getenv("RT_INJECT") != nullptr ? std::getenv("RT_INJECT") : "";
  g_inject = inject == "EPERM" ? EPERM : inject == "EINVAL" ? EINVAL : 0;
  hb::set_scheduler_fn_for_testing(&injected_scheduler);
  const auto expected = g_inject == 0 ? hb::RealtimeOutcome::Granted : hb::RealtimeOutcome::Refused;

  std::latch start(2);
  std::latch after(2);
  std::vector<hb::RealtimeOutcome> outcomes(2, hb::RealtimeOutcome::Granted);
  std::vector<int> work(2, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < 2; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      outcomes[t] = hb::try_realtime_priority(1000);  // above the range: clamped
      after.arrive_and_wait();  // both threads carry on past the attempt
      for (int i = 0; i < 1000; ++i) work[t] += i;
    });
  }
  for (auto& th : threads) th.join();
  for (std::size_t t = 0; t < 2; ++t) {
    EXPECT_EQ(outcomes[t], expected);
    EXPECT_EQ(work[t], 499500);
  }
  EXPECT_EQ(g_calls.load(), 2);
  EXPECT_EQ(g_policy.load(), SCHED_FIFO);
  EXPECT_EQ(g_priority.load(), sched_get_priority_max(SCHED_FIFO));
}

int count_of(const std::string& text, std::string_view what) {
  int n = 0;
  for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
  return n;
}

TEST(Realtime, RefusalLoggedOncePerProcess) {
  struct Case {
    const char* inject;
    int lines;
    const char* line;
  } cases[] = {
      {"EPERM", 1, "[rt] realtime priority refused (SCHED_FIFO 99: EPERM); continuing\n"},
      {"EINVAL", 1, "[rt] realtime priority refused (SCHED_FIFO 99: EINVAL); continuing\n"},
      {"OK", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inject);
    ProcessOptions opts;
    opts.env["RT_INJECT"] = c.inject;
    const auto r = run_child_test("ThreadsChild.RealtimeTwoThreads", opts);
    EXPECT_TRUE(r.ok()) << r.out << r.err;
    EXPECT_NE(r.out.find("PASSED"), std::string::npos) << r.out;
    EXPECT_EQ(count_of(r.err, "[rt] realtime priority refused"), c.lines) << r.err;
    EXPECT_EQ(count_of(r.err, "[rt]"), c.lines) << r.err;
    if (c.lines == 1) {
      EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    }
  }
}

}  // namespace

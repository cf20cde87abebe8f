// Logger tests run the logging in a child copy of this program, whose standard error is set up
// (closed, broken pipe, full device) by the child itself before it logs.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <pthread.h>
#include <cstdlib>
#include <fcntl.h>
#include <latch>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/audio_thread.h"
#include "common/logger.h"
#include "common_testing/subprocess.h"

namespace {

using hb::testing::is_test_child;
using hb::testing::ProcessOptions;
using hb::testing::run_child_test;

constexpr int kThreads = 8;
constexpr int kLinesPerThread = 1250;  // 10^4 lines in all

// Padding length of one flood line: varies per line, keeps lines well under PIPE_BUF.
std::size_t pad_length(int thread, int index) { return static_cast<std::size_t>((thread * 131 + index * 17) % 1500); }
char pad_char(int thread) { return static_cast<char>('a' + thread); }

std::string expected_flood_line(int thread, int index) {
  return "[flood] line t=" + std::to_string(thread) + " i=" + std::to_string(index) +
         " pad=" + std::string(pad_length(thread, index), pad_char(thread));
}

const char* child_mode() {
  const char* m = std::getenv("LOG_FLOOD_STDERR");
  return m != nullptr ? m : "";
}

// Points fd 2 where the mode says. Returns false for an unknown mode.
bool prepare_stderr(std::string_view mode) {
  if (mode == "pipe") return true;
  if (mode == "closed") return ::close(2) == 0;
  if (mode == "dev-full") {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0 || ::dup2(fd, 2) != 2) return false;
    ::close(fd);
    return true;
  }
  if (mode == "broken-pipe" || mode == "broken-pipe-raw") {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    ::close(fds[0]);
    if (::dup2(fds[1], 2) != 2) return false;
    ::close(fds[1]);
    return true;
  }
  return false;
}

TEST(LoggerChild, Flood) {
  if (!is_test_child()) GTEST_SKIP() << "child of the Logger tests";
  const std::string_view mode = child_mode();
  ASSERT_TRUE(prepare_stderr(mode)) << "mode " << mode;
  if (mode == "broken-pipe-raw") {
    // Control: an unguarded write to the broken pipe must end the process with SIGPIPE.
    (void)!::write(2, "x\n", 2);
    return;
  }
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &start] {
      const std::string pad(1500, pad_char(t));
      start.arrive_and_wait();
      for (int i = 0; i < kLinesPerThread; ++i) {
        hb::log_line("flood", "line", hb::field("t", t), hb::field("i", i),
                     hb::field("pad", std::string_view(pad).substr(0, pad_length(t, i))));
      }
    });
  }
  for (auto& th : threads) th.join();
  // The process's SIGPIPE handling is as before: default action, not blocked, nothing pending.
  struct sigaction now {};
  ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &now), 0);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  sigset_t mask;
  sigset_t pending;
  ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &mask), 0);
  ASSERT_EQ(::sigpending(&pending), 0);
  EXPECT_EQ(::sigismember(&mask, SIGPIPE), 0);
  EXPECT_EQ(::sigismember(&pending, SIGPIPE), 0);
}

TEST(Logger, SurvivesUnwritableStderr) {
  struct Case {
    const char* mode;
    int signal;
  } cases[] = {{"closed", 0}, {"dev-full", 0}, {"broken-pipe", 0}, {"broken-pipe-raw", SIGPIPE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ProcessOptions opts;
    opts.env["LOG_FLOOD_STDERR"] = c.mode;
    const auto r = run_child_test("LoggerChild.Flood", opts);
    EXPECT_EQ(r.signal, c.signal) << r.out << r.err;
    if (c.signal == 0) {
      EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
      EXPECT_NE(r.out.find("PASSED"), std::string::npos) << r.out;
    }
  }
}

TEST(Logger, ConcurrentLinesArriveWholeAndUnmixed) {
  ProcessOptions opts;
  opts.env["LOG_FLOOD_STDERR"] = "pipe";
  const auto r = run_child_test("LoggerChild.Flood", opts);
  ASSERT_TRUE(r.ok()) << r.out << r.err.substr(0, 2000);
  std::vector<int> next(kThreads, 0);
  std::size_t pos = 0;
  int bad = 0;
  while (pos < r.err.size()) {
    std::size_t nl = r.err.find('\n', pos);
    ASSERT_NE(nl, std::string::npos) << "unterminated tail";
    const std::string_view line(r.err.data() + pos, nl - pos);
    pos = nl + 1;
    // "[flood] line t=T i=I pad=..." with T's own padding, in each thread's order.
    int t = -1;
    if (line.starts_with("[flood] line t=") && line.size() > 15) t = line[15] - '0';
    if (t < 0 || t >= kThreads || next[static_cast<std::size_t>(t)] >= kLinesPerThread ||
        line != expected_flood_line(t, next[static_cast<std::size_t>(t)])) {
      if (++bad <= 3) ADD_FAILURE() << "unexpected line: " << line.substr(0, 200);
      continue;
    }
    ++next[static_cast<std::size_t>(t)];
  }
  EXPECT_EQ(bad, 0);
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[static_cast<std::size_t>(t)], kLinesPerThread) << "thread " << t;
}

TEST(LoggerChild, Fields) {
  if (!is_test_child()) GTEST_SKIP() << "child of the Logger tests";
  const std::string owned = "text";
  const char* c_text = "c";
  hb::log_line("midi", "port opened");
  hb::log_line("x", "values", hb::field("i", -42), hb::field("u", 7u), hb::field("d", 0.1), hb::field("f", 0.1f),
               hb::field("whole", 3.0), hb::field("b", true), hb::field("s", owned), hb::field("c", c_text),
               hb::field("sv", std::string_view("view")));
  hb::log_line("big", std::string(100000, 'z'));
}

TEST(Logger, LineForm) {
  const auto r = run_child_test("LoggerChild.Fields");
  ASSERT_TRUE(r.ok()) << r.out << r.err;
  EXPECT_EQ(r.err, "[midi] port opened\n"
                   "[x] values i=-42 u=7 d=0.1 f=0.1 whole=3.0 b=true s=text c=c sv=view\n"
                   "[big] " + std::string(100000, 'z') + "\n");
}

std::atomic<int> g_interrupts{0};
void count_interrupt(int) { g_interrupts.fetch_add(1, std::memory_order_relaxed); }

// Long lines into a pipe read in small pieces while the writer keeps being interrupted by a
// signal installed without SA_RESTART: writes come back short or with EINTR, and every line must
// still arrive whole.
TEST(LoggerChild, InterruptedWrites) {
  if (!is_test_child()) GTEST_SKIP() << "child of the Logger tests";
  struct sigaction sa {};
  sa.sa_handler = &count_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  ASSERT_EQ(::sigaction(SIGUSR1, &sa, nullptr), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::dup2(fds[1], 2), 2);
  ::close(fds[1]);

  constexpr int kLines = 12;
  std::string expected;
  for (int k = 0; k < kLines; ++k) expected += "[big] " + std::string(200000, static_cast<char>('a' + k)) + "\n";

  std::atomic<bool> writer_done{false};
  std::thread writer([&] {
    for (int k = 0; k < kLines; ++k) hb::log_line("big", std::string(200000, static_cast<char>('a' + k)));
    writer_done.store(true);
    ::close(2);  // the reader sees end of file once the writer is done
  });
  const pthread_t writer_handle = writer.native_handle();
  std::string got;
  char buf[512];
  while (true) {
    const ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n > 0) {
      got.append(buf, static_cast<std::size_t>(n));
      if (!writer_done.load()) ::pthread_kill(writer_handle, SIGUSR1);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  writer.join();
  ::close(fds[0]);
  EXPECT_GT(g_interrupts.load(), 0);
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

TEST(Logger, RetriesInterruptedAndShortWrites) {
  const auto r = run_child_test("LoggerChild.InterruptedWrites");
  EXPECT_TRUE(r.ok()) << r.out << r.err;
  EXPECT_NE(r.out.find("PASSED"), std::string::npos) << r.out;
}

TEST(LoggerChild, OnAudioThread) {
  if (!is_test_child()) GTEST_SKIP() << "child of the Logger tests";
  hb::log_line("before", "allowed");
  std::thread([] {
    hb::AudioThreadScope audio;
    hb::log_line("audio", "must not be written");
  }).join();
  hb::log_line("after", "never reached");
}

TEST(Logger, AbortsOnAudioThreadInTestBuilds) {
  const auto r = run_child_test("LoggerChild.OnAudioThread");
  EXPECT_EQ(r.signal, SIGABRT) << r.out << r.err;
  EXPECT_NE(r.err.find("[before] allowed\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("[fatal] log_line called on the audio thread"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("must not be written"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("never reached"), std::string::npos) << r.err;
}

}  // namespace

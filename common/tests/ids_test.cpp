#include <algorithm>
#include <atomic>
#include <cstdint>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/ids.h"

namespace {

// A clock that returns whatever the test sets.
class FakeClock final : public hb::Clock {
 public:
  explicit FakeClock(std::uint64_t t) : t_(t) {}
  std::uint64_t now_ns() noexcept override { return t_; }
  void set(std::uint64_t t) { t_ = t; }

 private:
  std::uint64_t t_;
};

bool all_lower_hex(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

TEST(IdCounter, NextAndRaisePast) {
  hb::IdCounter c(5);
  EXPECT_EQ(c.next(), 5u);
  EXPECT_EQ(c.next(), 6u);
  c.raise_past(3);  // below: no change
  EXPECT_EQ(c.next(), 7u);
  c.raise_past(7);  // equal to the last handed out: moves past it
  EXPECT_EQ(c.next(), 8u);
  c.raise_past(100);
  EXPECT_EQ(c.next(), 101u);
  EXPECT_EQ(c.peek(), 102u);
}

// Concurrent raises and takes: the counter ends past the largest raise, and ids taken are unique.
TEST(IdCounter, ConcurrentRaisePast) {
  hb::IdCounter c(1);
  constexpr int kThreads = 8;
  constexpr std::uint64_t kPer = 20000;
  std::latch start(kThreads);
  std::vector<std::vector<std::uint64_t>> taken(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (std::uint64_t i = 0; i < kPer; ++i) {
        c.raise_past(i * kThreads + static_cast<std::uint64_t>(t));
        taken[static_cast<std::size_t>(t)].push_back(c.next());
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<std::uint64_t> all;
  for (const auto& v : taken) {
    // Each thread took an id after raising past its own value, so it is above that value.
    for (std::size_t i = 0; i < v.size(); ++i) ASSERT_GT(v[i], i * kThreads) << i;
    all.insert(v.begin(), v.end());
  }
  EXPECT_EQ(all.size(), kThreads * kPer);
  EXPECT_GT(c.peek(), (kPer - 1) * kThreads + kThreads - 1);
}

TEST(Ids, ToHex) {
  EXPECT_EQ(hb::to_hex(0), "0");
  EXPECT_EQ(hb::to_hex(0xabc), "abc");
  EXPECT_EQ(hb::to_hex(0xabc, 8), "00000abc");
  EXPECT_EQ(hb::to_hex(UINT64_MAX), "ffffffffffffffff");
  EXPECT_EQ(hb::to_hex(UINT64_MAX, 4), "ffffffffffffffff");
  EXPECT_EQ(hb::to_hex(1, 16), "0000000000000001");
}

TEST(Ids, TimeIdForm) {
  struct Case {
    std::uint64_t clock;
    std::uint64_t counter;
    const char* prefix;
    const char* id;
  } cases[] = {
      {0, 0, "tempo-", "tempo-0-0"},
      {0x18a3f00d, 1, "ts-", "ts-18a3f00d-1"},
      {1'700'000'000'000'000'000ULL, 0x2a, "marker-", "marker-17979cfe362a0000-2a"},
      {UINT64_MAX, UINT64_MAX - 1, "region-", "region-ffffffffffffffff-fffffffffffffffe"},
      {16, 255, "song-text-", "song-text-10-ff"},
  };
  for (const auto& c : cases) {
    FakeClock clock(c.clock);
    hb::IdCounter counter(c.counter);
    EXPECT_EQ(hb::make_time_id(c.prefix, counter, clock), c.id);
    EXPECT_EQ(counter.peek(), c.counter + 1);
  }
}

TEST(Ids, ConnectionIdForm) {
  struct Case {
    std::uint64_t clock;
    std::uint64_t counter;
    const char* id;
  } cases[] = {
      {0, 0, "ac-0000000000000000-00000000"},
      {0xabc, 0x1f, "ac-0000000000000abc-0000001f"},
      {UINT64_MAX, 0x123456789ULL, "ac-ffffffffffffffff-123456789"},
      {1'700'000'000'000'000'000ULL, UINT64_MAX, "ac-17979cfe362a0000-ffffffffffffffff"},
  };
  for (const auto& c : cases) {
    FakeClock clock(c.clock);
    hb::IdCounter counter(c.counter);
    const std::string id = hb::make_connection_id(counter, clock);
    EXPECT_EQ(id, c.id);
    ASSERT_GE(id.size(), 3u + 16 + 1 + 8);
    EXPECT_EQ(id.substr(0, 3), "ac-");
    EXPECT_TRUE(all_lower_hex(id.substr(3, 16)));
    EXPECT_EQ(id[19], '-');
    EXPECT_TRUE(all_lower_hex(id.substr(20)));
  }
}

// The time half never repeats or goes back, whatever the clock does; the salt half is fixed.
TEST(TimeSaltIdGenerator, TimePartStrictlyIncreases) {
  FakeClock clock(1000);
  hb::TimeSaltIdGenerator gen(0xfeedULL, clock);
  const std::uint64_t steps[] = {1000, 1000, 1000, 999, 0, 5000, 5000, 4000, 6000};
  std::vector<std::string> ids;
  for (std::uint64_t s : steps) {
    clock.set(s);
    ids.push_back(gen.next());
  }
  const std::vector<std::string> want_time = {
      "00000000000003e8", "00000000000003e9", "00000000000003ea", "00000000000003eb", "00000000000003ec",
      "0000000000001388", "0000000000001389", "000000000000138a", "0000000000001770"};
  ASSERT_EQ(ids.size(), want_time.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    ASSERT_EQ(ids[i].size(), 32u);
    EXPECT_TRUE(all_lower_hex(ids[i]));
    EXPECT_EQ(ids[i].substr(0, 16), want_time[i]) << i;
    EXPECT_EQ(ids[i].substr(16), "000000000000feed");
  }
}

TEST(TimeSaltIdGenerator, ZeroClockStillDistinct) {
  FakeClock clock(0);
  hb::TimeSaltIdGenerator gen(0, clock);
  EXPECT_EQ(gen.next(), std::string(32, '0'));
  EXPECT_EQ(gen.next(), "0000000000000001" + std::string(16, '0'));
}

// One generator shared by several threads while the clock stands still: no id repeats.
TEST(TimeSaltIdGenerator, SharedBetweenThreads) {
  FakeClock clock(123456789);
  hb::TimeSaltIdGenerator gen(0x5a17, clock);
  constexpr int kThreads = 8;
  constexpr int kPer = 5000;
  std::latch start(kThreads);
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kPer; ++i) made[static_cast<std::size_t>(t)].push_back(gen.next());
    });
  }
  for (auto& th : threads) th.join();
  std::set<std::string> all;
  for (const auto& v : made) {
    for (std::size_t i = 1; i < v.size(); ++i) ASSERT_LT(v[i - 1], v[i]);  // increasing per thread
    all.insert(v.begin(), v.end());
  }
  EXPECT_EQ(all.size(), std::size_t{kThreads} * kPer);
}

TEST(Ids, SystemClockAndSaltsDiffer) {
  const std::uint64_t t = hb::system_clock().now_ns();
  EXPECT_GT(t, 1'600'000'000'000'000'000ULL);  // after 2020
  EXPECT_NE(hb::process_salt(), hb::process_salt());
}

}  // namespace

#include <atomic>
#include <cstdint>
#include <latch>
#include <string>
#include <new>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/audio_thread.h"
#include "common/channel.h"
#include "common_testing/alloc_counter.h"

namespace {

constexpr int kProducers = 8;
constexpr std::uint32_t kPerProducer = 100000;
constexpr std::size_t kCapacity = 512;

struct Item {
  std::uint32_t producer;
  std::uint32_t seq;
};

// Keeps a pointer observable so the compiler cannot drop the allocation behind it.
void escape(void* p) { asm volatile("" : : "r"(p) : "memory"); }

struct ConsumerReport {
  std::vector<std::uint32_t> received_per_producer = std::vector<std::uint32_t>(kProducers, 0);
  bool order_kept = true;
  bool bad_item = false;
  std::uint64_t allocations = 0;
};

// The consumer runs as an audio thread: it must not allocate while draining. With `plant`, it
// allocates once on purpose, and the counter must see it.
ConsumerReport consume(hb::Receiver<Item>& rx, bool plant) {
  ConsumerReport report;
  std::vector<std::int64_t> last(kProducers, -1);
  hb::AudioThreadScope audio;
  const std::uint64_t before = hb::testing::audio_thread_allocations();
  if (plant) {
    void* p = ::operator new(24);
    escape(p);
    ::operator delete(p);
  }
  while (true) {
    auto got = rx.try_recv();
    if (!got) {
      if (got.error() == hb::RecvError::Disconnected) break;
      std::this_thread::yield();
      continue;
    }
    if (got->producer >= kProducers || got->seq >= kPerProducer) {
      report.bad_item = true;
      continue;
    }
    auto& prev = last[got->producer];
    if (static_cast<std::int64_t>(got->seq) <= prev) report.order_kept = false;
    prev = got->seq;
    ++report.received_per_producer[got->producer];
  }
  report.allocations = hb::testing::audio_thread_allocations() - before;
  return report;
}

struct RunResult {
  ConsumerReport consumer;
  std::vector<std::uint32_t> full_per_producer = std::vector<std::uint32_t>(kProducers, 0);
  std::vector<std::uint32_t> other_errors = std::vector<std::uint32_t>(kProducers, 0);
};

// Each producer offers its numbered items once; a refused item counts as Full and is not retried.
// All nine threads start together.
RunResult run_producers_and_consumer(bool plant) {
  RunResult result;
  auto [tx, rx] = hb::make_channel<Item>(kCapacity);
  std::latch start(kProducers + 1);
  std::thread consumer([&] {
    start.arrive_and_wait();
    result.consumer = consume(rx, plant);
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&result, &start, p, sender = tx]() mutable {
      auto& full = result.full_per_producer[static_cast<std::size_t>(p)];
      auto& other = result.other_errors[static_cast<std::size_t>(p)];
      start.arrive_and_wait();
      for (std::uint32_t i = 0; i < kPerProducer; ++i) {
        auto r = sender.try_send(Item{static_cast<std::uint32_t>(p), i});
        if (!r) {
          if (r.error().kind == hb::SendErrorKind::Full) {
            ++full;
          } else {
            ++other;
          }
        }
      }
    });
  }
  tx.reset();  // the producers hold the only senders now
  for (auto& t : producers) t.join();
  consumer.join();
  return result;
}

TEST(ChannelStress, EightProducersOneConsumer) {
  const RunResult r = run_producers_and_consumer(false);
  EXPECT_FALSE(r.consumer.bad_item);
  EXPECT_TRUE(r.consumer.order_kept);
  std::uint64_t received = 0;
  std::uint64_t full = 0;
  for (int p = 0; p < kProducers; ++p) {
    SCOPED_TRACE(p);
    EXPECT_EQ(r.other_errors[static_cast<std::size_t>(p)], 0u);
    // Strictly increasing sequence numbers per producer: no duplicates, so the counts add up.
    EXPECT_EQ(r.consumer.received_per_producer[static_cast<std::size_t>(p)] + r.full_per_producer[static_cast<std::size_t>(p)],
              kPerProducer);
    received += r.consumer.received_per_producer[static_cast<std::size_t>(p)];
    full += r.full_per_producer[static_cast<std::size_t>(p)];
  }
  EXPECT_EQ(received + full, std::uint64_t{kProducers} * kPerProducer);
  EXPECT_GT(received, kCapacity);
  ::testing::Test::RecordProperty("received", std::to_string(received));
  EXPECT_EQ(r.consumer.allocations, 0u);
}

TEST(ChannelStress, CounterCatchesPlantedAllocation) {
  const RunResult r = run_producers_and_consumer(true);
  EXPECT_TRUE(r.consumer.order_kept);
  EXPECT_EQ(r.consumer.allocations, 1u);
}

// Once the receiver is gone every send, from every thread, is refused as disconnected.
TEST(ChannelStress, SendsAfterReceiverDroppedAreDisconnected) {
  auto [tx, rx] = hb::make_channel<Item>(kCapacity);
  std::atomic<bool> dropped{false};
  std::vector<std::thread> producers;
  std::vector<std::uint32_t> wrong(kProducers, 0);
  std::vector<std::uint32_t> after(kProducers, 0);
  for (int p = 0; p < kProducers; ++p) {
    producers.emplace_back([&, p, sender = tx]() mutable {
      // Send until the drop is seen, then a fixed number more.
      std::uint32_t i = 0;
      while (!dropped.load(std::memory_order_acquire)) (void)sender.try_send(Item{static_cast<std::uint32_t>(p), i++});
      for (std::uint32_t k = 0; k < 10000; ++k) {
        auto r = sender.try_send(Item{static_cast<std::uint32_t>(p), i++});
        ++after[static_cast<std::size_t>(p)];
        if (r || hb::to_text(r.error().kind) != "sending on a disconnected channel") ++wrong[static_cast<std::size_t>(p)];
      }
    });
  }
  for (int k = 0; k < 1000; ++k) (void)rx.try_recv();
  rx.reset();
  dropped.store(true, std::memory_order_release);
  for (auto& t : producers) t.join();
  for (int p = 0; p < kProducers; ++p) {
    EXPECT_EQ(after[static_cast<std::size_t>(p)], 10000u);
    EXPECT_EQ(wrong[static_cast<std::size_t>(p)], 0u) << "producer " << p;
  }
}

}  // namespace

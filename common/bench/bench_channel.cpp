// Channel throughput against a std::mutex + std::deque queue of the same capacity: 10^7 items
// from 1 or 8 producers to one consumer. Both queues are used the same way: a refused send is
// retried, an empty receive is polled again.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <latch>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <benchmark/benchmark.h>

#include "harbel_bench/bench_support.h"
#include <fmt/format.h>

#include "common/channel.h"

namespace {

constexpr std::uint64_t kItems = 10'000'000;
constexpr std::size_t kCapacity = 512;

inline void relax() noexcept { hb::detail::channel_cpu_relax(); }

struct ChannelQueue {
  static constexpr const char* kName = "channel";
  hb::Sender<std::uint64_t> tx;
  hb::Receiver<std::uint64_t> rx;
  ChannelQueue() {
    auto [s, r] = hb::make_channel<std::uint64_t>(kCapacity);
    tx = std::move(s);
    rx = std::move(r);
  }
  struct Producer {
    hb::Sender<std::uint64_t> tx;
    bool try_push(std::uint64_t v) { return tx.try_send(v).has_value(); }
  };
  Producer producer() { return Producer{tx}; }
  bool try_pop(std::uint64_t& out) {
    auto r = rx.try_recv();
    if (!r) return false;
    out = *r;
    return true;
  }
};

struct MutexDequeQueue {
  static constexpr const char* kName = "mutex+deque";
  std::mutex m;
  std::deque<std::uint64_t> q;
  struct Producer {
    MutexDequeQueue* owner;
    bool try_push(std::uint64_t v) {
      std::lock_guard lock(owner->m);
      if (owner->q.size() >= kCapacity) return false;
      owner->q.push_back(v);
      return true;
    }
  };
  Producer producer() { return Producer{this}; }
  bool try_pop(std::uint64_t& out) {
    std::lock_guard lock(m);
    if (q.empty()) return false;
    out = q.front();
    q.pop_front();
    return true;
  }
};

// One run: `producers` threads send kItems in all; the calling thread receives them.
template <class Q>
double run_once(int producers) {
  Q queue;
  std::latch ready(producers + 1);
  std::vector<std::thread> threads;
  const std::uint64_t per = kItems / static_cast<std::uint64_t>(producers);
  for (int p = 0; p < producers; ++p) {
    threads.emplace_back([&ready, per, prod = queue.producer()]() mutable {
      ready.arrive_and_wait();
      for (std::uint64_t i = 0; i < per; ++i) {
        while (!prod.try_push(i)) relax();
      }
    });
  }
  const std::uint64_t total = per * static_cast<std::uint64_t>(producers);
  ready.arrive_and_wait();
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t sum = 0;
  std::uint64_t v = 0;
  for (std::uint64_t got = 0; got < total;) {
    if (queue.try_pop(v)) {
      sum += v;
      ++got;
    } else {
      relax();
    }
  }
  const auto end = std::chrono::steady_clock::now();
  for (auto& t : threads) t.join();
  benchmark::DoNotOptimize(sum);
  return std::chrono::duration<double>(end - start).count();
}

template <class Q>
void BM_Queue(benchmark::State& state) {
  const int producers = static_cast<int>(state.range(0));
  for (auto _ : state) state.SetIterationTime(run_once<Q>(producers));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kItems / static_cast<std::uint64_t>(producers) *
                                                    static_cast<std::uint64_t>(producers)));
}

BENCHMARK(BM_Queue<ChannelQueue>)->Name("channel")->Arg(1)->Arg(8)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Queue<MutexDequeQueue>)->Name("mutex_deque")->Arg(1)->Arg(8)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  hb::bench::MedianTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  struct Figure {
    const char* label;
    const char* value;
    const char* reference;
    double target;
  } figures[] = {
      {"channel throughput, 1 producer", "channel/1/iterations:5/manual_time",
       "mutex_deque/1/iterations:5/manual_time", 3.0},
      {"channel throughput, 8 producers", "channel/8/iterations:5/manual_time",
       "mutex_deque/8/iterations:5/manual_time", 1.5},
  };
  for (const auto& f : figures) {
    const double value = reporter.items_per_second(f.value);
    const double reference = reporter.items_per_second(f.reference);
    hb::bench::print_figure(f.label, "items/s", value, "mutex+deque", reference, value / reference,
                            hb::bench::Goal::AtLeast, f.target);
  }
  benchmark::Shutdown();
  return 0;
}

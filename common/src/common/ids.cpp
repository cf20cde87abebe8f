#include "common/ids.h"

#include <chrono>
#include <unistd.h>

namespace hb {
namespace {

class SystemClock final : public Clock {
 public:
  std::uint64_t now_ns() noexcept override {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return ns < 0 ? 0 : static_cast<std::uint64_t>(ns);
  }
};

}  // namespace

Clock& system_clock() noexcept {
  static SystemClock clock;
  return clock;
}

void IdCounter::raise_past(std::uint64_t id) noexcept {
  std::uint64_t cur = next_.load(std::memory_order_relaxed);
  while (cur <= id && id != UINT64_MAX) {
    if (next_.compare_exchange_weak(cur, id + 1, std::memory_order_relaxed)) return;
  }
}

std::string to_hex(std::uint64_t value, int min_width) {
  static constexpr char kDigits[] = "0123456789abcdef";
  char buf[16];
  int n = 0;
  do {
    buf[15 - n] = kDigits[value & 0xF];
    value >>= 4;
    ++n;
  } while (value != 0);
  std::string out;
  if (min_width > n) out.assign(static_cast<std::size_t>(min_width - n), '0');
  out.append(buf + 16 - n, buf + 16);
  return out;
}

std::string make_time_id(std::string_view prefix, IdCounter& counter, Clock& clock) {
  const std::uint64_t t = clock.now_ns();
  std::string id(prefix);
  id += to_hex(t);
  id += '-';
  id += to_hex(counter.next());
  return id;
}

std::string make_connection_id(IdCounter& counter, Clock& clock) {
  const std::uint64_t t = clock.now_ns();
  std::string id = "ac-";
  id += to_hex(t, 16);
  id += '-';
  id += to_hex(counter.next(), 8);
  return id;
}

std::string TimeSaltIdGenerator::next() {
  const std::uint64_t now = clock_->now_ns();
  std::uint64_t floor = min_next_time_.load(std::memory_order_relaxed);
  std::uint64_t t = 0;
  do {
    t = now > floor ? now : floor;
  } while (!min_next_time_.compare_exchange_weak(floor, t + 1, std::memory_order_relaxed));
  return to_hex(t, 16) + to_hex(salt_, 16);
}

std::uint64_t process_salt() noexcept {
  static std::atomic<std::uint64_t> calls{0};
  std::uint64_t x = system_clock().now_ns() ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^
                    (calls.fetch_add(1, std::memory_order_relaxed) * 0x9E3779B97F4A7C15ULL);
  // splitmix64 finaliser
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  x ^= x >> 31;
  return x;
}

}  // namespace hb

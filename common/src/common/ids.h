#pragma once
// Identifier counters and the time-based id forms.
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace hb {

// The clock behind time ids: nanoseconds since 1970-01-01 UTC, 0 before then. Injectable for tests.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::uint64_t now_ns() noexcept = 0;
};
Clock& system_clock() noexcept;

// A process-wide atomic counter of one id family.
class IdCounter {
 public:
  explicit IdCounter(std::uint64_t start = 1) noexcept : next_(start) {}
  // Takes the current value and advances (fetch-and-add).
  std::uint64_t next() noexcept { return next_.fetch_add(1, std::memory_order_relaxed); }
  // Moves the counter to at least id + 1 (compare-and-swap loop).
  void raise_past(std::uint64_t id) noexcept;
  std::uint64_t peek() const noexcept { return next_.load(std::memory_order_relaxed); }

 private:
  std::atomic<std::uint64_t> next_;
};

// prefix + time in lower-case hex (no padding) + "-" + counter value in lower-case hex (no padding).
// Used for "tempo-", "ts-", "marker-", "region-", "song-text-".
std::string make_time_id(std::string_view prefix, IdCounter& counter, Clock& clock = system_clock());

// "ac-" + time mod 2^64 as 16 hex digits + "-" + counter as at least 8 hex digits.
std::string make_connection_id(IdCounter& counter, Clock& clock = system_clock());

// 32 lower-case hex digits: 16 of time, 16 of salt. The time part is strictly increasing per
// generator, so two ids made within one clock step still differ. Safe to share between threads.
class TimeSaltIdGenerator {
 public:
  explicit TimeSaltIdGenerator(std::uint64_t salt, Clock& clock = system_clock()) noexcept
      : salt_(salt), clock_(&clock) {}
  std::string next();

 private:
  std::uint64_t salt_;
  Clock* clock_;
  std::atomic<std::uint64_t> min_next_time_{0};  // the last time part handed out, plus one
};

// A salt that differs between processes and calls (time, pid and a counter mixed).
std::uint64_t process_salt() noexcept;

// Lower-case hex without padding / with at least `width` digits.
std::string to_hex(std::uint64_t value, int min_width = 0);

}  // namespace hb

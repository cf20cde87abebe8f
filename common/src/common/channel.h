#pragma once
// Bounded multi-producer, single-consumer channel: a ring of sequence-stamped cells.
// try_send never blocks; try_recv is lock-free and allocation-free. Allocates only when created.
#include <atomic>
#include <cstddef>
#include <expected>
#include <memory>
#include <new>
#include <string_view>
#include <utility>

#include "common/result.h"

namespace hb {

enum class SendErrorKind { Full, Disconnected };
enum class RecvError { Empty, Disconnected };

constexpr std::string_view to_text(SendErrorKind e) noexcept {
  return e == SendErrorKind::Full ? "sending on a full channel" : "sending on a disconnected channel";
}
constexpr std::string_view to_text(RecvError e) noexcept {
  return e == RecvError::Empty ? "receiving on an empty channel" : "receiving on an empty and disconnected channel";
}

// A refused send gives the value back.
template <class T>
struct TrySendError {
  SendErrorKind kind;
  T value;
};

namespace detail {

inline constexpr std::size_t kChannelLine = 64;

inline void channel_cpu_relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

// Ring positions grow without bound; the cell of position p is p % capacity. A cell's stamp is
// 2p while it is free for the item of position p and 2p + 1 while it holds that item, so the
// states stay distinct for every capacity, 1 included.
template <class T>
class ChannelCore {
 public:
  explicit ChannelCore(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {
    cells_ = std::make_unique<Cell[]>(capacity_);
    for (std::size_t i = 0; i < capacity_; ++i) cells_[i].stamp.store(2 * i, std::memory_order_relaxed);
  }
  ~ChannelCore() {
    // Drop what was never received.
    while (T* item = front()) {
      (void)item;
      pop_front();
    }
  }
  ChannelCore(const ChannelCore&) = delete;
  ChannelCore& operator=(const ChannelCore&) = delete;

  // False when the ring is full; `value` is then left untouched.
  bool push(T& value) {
    std::size_t pos = tail_.load(std::memory_order_relaxed);
    unsigned spins = 0;
    while (true) {
      Cell& c = cells_[pos % capacity_];
      const std::size_t stamp = c.stamp.load(std::memory_order_acquire);
      if (stamp == 2 * pos) {
        if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          ::new (static_cast<void*>(c.storage)) T(std::move(value));
          c.stamp.store(2 * pos + 1, std::memory_order_release);
          return true;
        }
        // Lost the race for this position: back off a little before the next attempt.
        for (unsigned i = 0; i < (1u << spins); ++i) channel_cpu_relax();
        if (spins < 6) ++spins;
      } else if (stamp < 2 * pos) {
        // Still holds the item of the previous lap.
        return false;
      } else {
        pos = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  // Single consumer: the oldest item, or null when none is ready.
  T* front() noexcept {
    Cell& c = cells_[head_ % capacity_];
    if (c.stamp.load(std::memory_order_acquire) != 2 * head_ + 1) return nullptr;
    return c.ptr();
  }
  // Destroys the item front() returned and frees its cell for the next lap.
  void pop_front() noexcept {
    Cell& c = cells_[head_ % capacity_];
    c.ptr()->~T();
    c.stamp.store(2 * (head_ + capacity_), std::memory_order_release);
    ++head_;
  }

  std::size_t capacity() const noexcept { return capacity_; }

  alignas(kChannelLine) std::atomic<std::size_t> senders{1};
  std::atomic<bool> receiver_alive{true};

 private:
  struct alignas(kChannelLine) Cell {
    std::atomic<std::size_t> stamp{0};
    alignas(T) unsigned char storage[sizeof(T)];
    T* ptr() noexcept { return std::launder(reinterpret_cast<T*>(storage)); }
  };
  std::size_t capacity_;
  std::unique_ptr<Cell[]> cells_;
  alignas(kChannelLine) std::atomic<std::size_t> tail_{0};
  alignas(kChannelLine) std::size_t head_ = 0;
};

}  // namespace detail

template <class T>
class Receiver;

template <class T>
class Sender {
 public:
  Sender() = default;
  Sender(const Sender& o) noexcept : core_(o.core_) {
    if (core_) core_->senders.fetch_add(1, std::memory_order_relaxed);
  }
  Sender(Sender&& o) noexcept = default;
  Sender& operator=(Sender o) noexcept {
    std::swap(core_, o.core_);
    return *this;
  }
  ~Sender() { reset(); }

  // Never blocks. A refused value is handed back in the error.
  std::expected<void, TrySendError<T>> try_send(T value) {
    if (!core_ || !core_->receiver_alive.load(std::memory_order_acquire))
      return std::unexpected(TrySendError<T>{SendErrorKind::Disconnected, std::move(value)});
    if (!core_->push(value)) return std::unexpected(TrySendError<T>{SendErrorKind::Full, std::move(value)});
    return {};
  }

  bool is_disconnected() const noexcept { return !core_ || !core_->receiver_alive.load(std::memory_order_acquire); }
  void reset() noexcept {
    if (core_) core_->senders.fetch_sub(1, std::memory_order_acq_rel);
    core_.reset();
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t);
  explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) noexcept : core_(std::move(core)) {}
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class Receiver {
 public:
  Receiver() = default;
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver o) noexcept {
    std::swap(core_, o.core_);
    return *this;
  }
  Receiver(const Receiver&) = delete;
  ~Receiver() { reset(); }

  // Lock-free, allocation-free. Disconnected only when every sender is gone and the ring is empty.
  std::expected<T, RecvError> try_recv() {
    if (!core_) return std::unexpected(RecvError::Disconnected);
    if (T* item = core_->front()) return take(item);
    // Every send made before the last sender left is visible once the count reads 0.
    if (core_->senders.load(std::memory_order_acquire) == 0) {
      if (T* item = core_->front()) return take(item);
      return std::unexpected(RecvError::Disconnected);
    }
    return std::unexpected(RecvError::Empty);
  }

  std::size_t capacity() const noexcept { return core_ ? core_->capacity() : 0; }
  void reset() noexcept {
    if (core_) core_->receiver_alive.store(false, std::memory_order_release);
    core_.reset();
  }

 private:
  template <class U>
  friend std::pair<Sender<U>, Receiver<U>> make_channel(std::size_t);
  explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) noexcept : core_(std::move(core)) {}

  std::expected<T, RecvError> take(T* item) {
    std::expected<T, RecvError> out(std::move(*item));
    core_->pop_front();
    return out;
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

// A channel of `capacity` items (0 counts as 1): one receiver, any number of senders (copy the
// sender).
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto core = std::make_shared<detail::ChannelCore<T>>(capacity);
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace hb

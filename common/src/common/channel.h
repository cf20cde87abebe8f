#pragma once
// Bounded multi-producer, single-consumer channel: a ring of sequence-numbered cells.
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

template <class T>
class ChannelCore {
 public:
  explicit ChannelCore(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {
    cells_ = std::make_unique<Cell[]>(capacity_);
    for (std::size_t i = 0; i < capacity_; ++i) cells_[i].seq.store(i, std::memory_order_relaxed);
  }
  ~ChannelCore() {
    // Drop what was never received.
    while (true) {
      std::size_t pos = head_;
      Cell& c = cells_[pos % capacity_];
      if (c.seq.load(std::memory_order_acquire) != pos + 1) break;
      c.ptr()->~T();
      c.seq.store(pos + capacity_, std::memory_order_relaxed);
      ++head_;
    }
  }

  // 0 ok, 1 full.
  template <class U>
  bool push(U&& value) {
    std::size_t pos = tail_.load(std::memory_order_relaxed);
    while (true) {
      Cell& c = cells_[pos % capacity_];
      const std::size_t seq = c.seq.load(std::memory_order_acquire);
      const auto diff = static_cast<std::ptrdiff_t>(seq) - static_cast<std::ptrdiff_t>(pos);
      if (diff == 0) {
        if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
          ::new (c.storage) T(std::forward<U>(value));
          c.seq.store(pos + 1, std::memory_order_release);
          return true;
        }
      } else if (diff < 0) {
        return false;
      } else {
        pos = tail_.load(std::memory_order_relaxed);
      }
    }
  }

  // Single consumer.
  bool pop(T& out) {
    const std::size_t pos = head_;
    Cell& c = cells_[pos % capacity_];
    if (c.seq.load(std::memory_order_acquire) != pos + 1) return false;
    out = std::move(*c.ptr());
    c.ptr()->~T();
    c.seq.store(pos + capacity_, std::memory_order_release);
    head_ = pos + 1;
    return true;
  }

  std::size_t capacity() const noexcept { return capacity_; }

  std::atomic<std::size_t> senders{1};
  std::atomic<bool> receiver_alive{true};

 private:
  struct Cell {
    std::atomic<std::size_t> seq{0};
    alignas(T) unsigned char storage[sizeof(T)];
    T* ptr() noexcept { return std::launder(reinterpret_cast<T*>(storage)); }
  };
  std::size_t capacity_;
  std::unique_ptr<Cell[]> cells_;
  alignas(64) std::atomic<std::size_t> tail_{0};
  alignas(64) std::size_t head_ = 0;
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
    if (!core_->push(std::move(value)))
      return std::unexpected(TrySendError<T>{SendErrorKind::Full, std::move(value)});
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
    T out;
    if (core_->pop(out)) return out;
    if (core_->senders.load(std::memory_order_acquire) == 0) {
      if (core_->pop(out)) return out;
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
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

// A channel of `capacity` items: one receiver, any number of senders (copy the sender).
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::size_t capacity) {
  auto core = std::make_shared<detail::ChannelCore<T>>(capacity);
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace hb

// Replaces every global operator new/delete form and counts what threads inside an
// AudioThreadScope allocate and free.
#include <atomic>
#include <cstdlib>
#include <new>

#include "common/audio_thread.h"
#include "common_testing/alloc_counter.h"

namespace {

std::atomic<std::uint64_t> g_allocations{0};
std::atomic<std::uint64_t> g_frees{0};

struct StrictOn {
  StrictOn() { hb::set_audio_thread_strict(true); }
} g_strict_on;

inline void note_alloc() noexcept {
  if (hb::on_audio_thread()) g_allocations.fetch_add(1, std::memory_order_relaxed);
}
inline void note_free(void* p) noexcept {
  if (p != nullptr && hb::on_audio_thread()) g_frees.fetch_add(1, std::memory_order_relaxed);
}

void* plain_alloc(std::size_t n) noexcept {
  note_alloc();
  return std::malloc(n == 0 ? 1 : n);
}
void* aligned_alloc_impl(std::size_t n, std::align_val_t al) noexcept {
  note_alloc();
  std::size_t a = static_cast<std::size_t>(al);
  if (a < sizeof(void*)) a = sizeof(void*);
  void* p = nullptr;
  if (posix_memalign(&p, a, n == 0 ? 1 : n) != 0) return nullptr;
  return p;
}
void release(void* p) noexcept {
  note_free(p);
  std::free(p);
}

}  // namespace

namespace hb::testing {
std::uint64_t audio_thread_allocations() noexcept { return g_allocations.load(std::memory_order_relaxed); }
std::uint64_t audio_thread_frees() noexcept { return g_frees.load(std::memory_order_relaxed); }
}  // namespace hb::testing

void* operator new(std::size_t n) {
  if (void* p = plain_alloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
  if (void* p = plain_alloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return plain_alloc(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return plain_alloc(n); }
void* operator new(std::size_t n, std::align_val_t al) {
  if (void* p = aligned_alloc_impl(n, al)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n, std::align_val_t al) {
  if (void* p = aligned_alloc_impl(n, al)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  return aligned_alloc_impl(n, al);
}
void* operator new[](std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  return aligned_alloc_impl(n, al);
}

void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }

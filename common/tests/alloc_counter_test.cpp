#include <cstdint>
#include <functional>
#include <latch>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "common/audio_thread.h"
#include "common_testing/alloc_counter.h"

namespace {

using hb::testing::audio_thread_allocations;
using hb::testing::audio_thread_frees;

// Keeps a pointer observable so the compiler cannot drop the allocation behind it.
void escape(const void* p) { asm volatile("" : : "r"(p) : "memory"); }

struct alignas(64) Over {
  int v = 0;
};
struct WithDtor {
  int v = 0;
  ~WithDtor() { escape(this); }
};

struct Form {
  const char* name;
  std::function<void()> alloc_and_free;
};

// Every replaceable global allocation and deallocation form, each one allocation and one free.
std::vector<Form> all_forms() {
  constexpr auto al = std::align_val_t{64};
  return {
      {"new / sized delete", [] { auto* p = new int(1); escape(p); delete p; }},
      {"new[] / delete[]", [] { auto* p = new int[7]; escape(p); delete[] p; }},
      {"new[] / sized delete[]", [] { auto* p = new WithDtor[3]; escape(p); delete[] p; }},
      {"nothrow new", [] { auto* p = new (std::nothrow) int(2); escape(p); delete p; }},
      {"nothrow new[]", [] { auto* p = new (std::nothrow) int[5]; escape(p); delete[] p; }},
      {"aligned new / aligned sized delete", [] { auto* p = new Over; escape(p); delete p; }},
      {"aligned new[] / aligned delete[]", [] { auto* p = new Over[3]; escape(p); delete[] p; }},
      {"aligned nothrow new", [] { auto* p = new (std::nothrow) Over; escape(p); delete p; }},
      {"aligned nothrow new[]", [] { auto* p = new (std::nothrow) Over[2]; escape(p); delete[] p; }},
      {"operator new / operator delete", [] { void* p = ::operator new(10); escape(p); ::operator delete(p); }},
      {"operator delete(size)", [] { void* p = ::operator new(10); escape(p); ::operator delete(p, 10); }},
      {"operator delete(nothrow)", [] { void* p = ::operator new(10, std::nothrow); escape(p); ::operator delete(p, std::nothrow); }},
      {"operator new[] / delete[](size)", [] { void* p = ::operator new[](10); escape(p); ::operator delete[](p, 10); }},
      {"operator delete[](nothrow)", [] { void* p = ::operator new[](10, std::nothrow); escape(p); ::operator delete[](p, std::nothrow); }},
      {"operator new(align) / delete(align)", [al] { void* p = ::operator new(100, al); escape(p); ::operator delete(p, al); }},
      {"operator delete(size, align)", [al] { void* p = ::operator new(100, al); escape(p); ::operator delete(p, 100, al); }},
      {"operator delete(align, nothrow)", [al] { void* p = ::operator new(100, al, std::nothrow); escape(p); ::operator delete(p, al, std::nothrow); }},
      {"operator new[](align) / delete[](align)", [al] { void* p = ::operator new[](100, al); escape(p); ::operator delete[](p, al); }},
      {"operator delete[](size, align)", [al] { void* p = ::operator new[](100, al); escape(p); ::operator delete[](p, 100, al); }},
      {"operator delete[](align, nothrow)", [al] { void* p = ::operator new[](100, al, std::nothrow); escape(p); ::operator delete[](p, al, std::nothrow); }},
  };
}

TEST(AllocCounter, CountsEveryFormOnAudioThreadsOnly) {
  const auto forms = all_forms();
  for (const auto& f : forms) {
    SCOPED_TRACE(f.name);
    // Outside a scope nothing is counted.
    std::uint64_t a0 = audio_thread_allocations();
    std::uint64_t f0 = audio_thread_frees();
    f.alloc_and_free();
    EXPECT_EQ(audio_thread_allocations(), a0);
    EXPECT_EQ(audio_thread_frees(), f0);
    {
      hb::AudioThreadScope audio;
      a0 = audio_thread_allocations();
      f0 = audio_thread_frees();
      f.alloc_and_free();
      EXPECT_EQ(audio_thread_allocations() - a0, 1u);
      EXPECT_EQ(audio_thread_frees() - f0, 1u);
    }
  }
}

TEST(AllocCounter, AlignedFormsHonourAlignment) {
  for (std::size_t al : {16u, 64u, 256u, 4096u}) {
    void* p = ::operator new(3, std::align_val_t{al});
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % al, 0u) << al;
    ::operator delete(p, std::align_val_t{al});
  }
}

TEST(AllocCounter, ScopesNestAndStayOnTheirThread) {
  EXPECT_FALSE(hb::on_audio_thread());
  std::latch entered(1);
  std::latch allocated(1);
  // Started before the scope: creating a thread allocates.
  std::thread other([&] {
    entered.wait();
    EXPECT_FALSE(hb::on_audio_thread());
    std::string s(1000, 'x');
    escape(s.data());
    allocated.count_down();
  });
  {
    hb::AudioThreadScope outer;
    {
      hb::AudioThreadScope inner;
      EXPECT_TRUE(hb::on_audio_thread());
    }
    EXPECT_TRUE(hb::on_audio_thread());  // leaving the inner scope keeps the outer one
    const std::uint64_t a0 = audio_thread_allocations();
    entered.count_down();
    allocated.wait();
    EXPECT_EQ(audio_thread_allocations(), a0);  // the other thread's allocation is not counted
  }
  other.join();
  EXPECT_FALSE(hb::on_audio_thread());
}

// Library code that allocates through std::allocator is seen as well.
TEST(AllocCounter, CatchesContainerGrowth) {
  std::vector<int> v;
  hb::AudioThreadScope audio;
  const std::uint64_t a0 = audio_thread_allocations();
  v.push_back(1);
  escape(v.data());
  EXPECT_GE(audio_thread_allocations() - a0, 1u);
}

}  // namespace

#pragma once
// Allocation counts of threads inside hb::AudioThreadScope (test programs only).
#include <cstdint>

namespace hb::testing {

std::uint64_t audio_thread_allocations() noexcept;
std::uint64_t audio_thread_frees() noexcept;

}  // namespace hb::testing

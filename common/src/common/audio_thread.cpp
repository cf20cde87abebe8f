#include "common/audio_thread.h"

#include <atomic>

namespace hb {
namespace {
thread_local bool t_on_audio_thread = false;
std::atomic<bool> g_strict{false};
}  // namespace

AudioThreadScope::AudioThreadScope() noexcept : previous_(t_on_audio_thread) { t_on_audio_thread = true; }
AudioThreadScope::~AudioThreadScope() { t_on_audio_thread = previous_; }

bool on_audio_thread() noexcept { return t_on_audio_thread; }
void set_audio_thread_strict(bool strict) noexcept { g_strict.store(strict, std::memory_order_relaxed); }
bool audio_thread_strict() noexcept { return g_strict.load(std::memory_order_relaxed); }

}  // namespace hb

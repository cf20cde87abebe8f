#pragma once
// Thread naming and real-time priority; later modules call these, never the OS directly.
#include <string>
#include <string_view>

namespace hb {

// Sets the OS thread name (cut to 15 bytes at a UTF-8 boundary) and keeps the full name for logs.
// Returns false when the OS refused.
bool set_current_thread_name(std::string_view name);
// The full name given to set_current_thread_name on this thread ("" when none).
const std::string& current_thread_name() noexcept;
// The longest prefix of `name` of at most `max_bytes` bytes that ends at a UTF-8 boundary.
std::string_view utf8_prefix(std::string_view name, std::size_t max_bytes) noexcept;

enum class RealtimeOutcome { Granted, Refused };

// One SCHED_FIFO attempt for the calling thread. A refusal is logged once per process
// ("[rt] realtime priority refused ...; continuing") and the thread continues at normal priority.
// Call it at thread start, before entering an AudioThreadScope: the refusal is logged.
RealtimeOutcome try_realtime_priority(int priority) noexcept;

// Test seam: replaces the call that sets the scheduling policy; returns 0 or an errno value.
using SetSchedulerFn = int (*)(int policy, int priority);
void set_scheduler_fn_for_testing(SetSchedulerFn fn) noexcept;

}  // namespace hb

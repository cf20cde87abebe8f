#include "common/threads.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sched.h>

#include <fmt/format.h>

#include "common/logger.h"

namespace hb {
namespace {

thread_local std::string t_thread_name;

int os_set_scheduler(int policy, int priority) {
  sched_param param{};
  param.sched_priority = priority;
  return pthread_setschedparam(pthread_self(), policy, &param);
}

std::atomic<SetSchedulerFn> g_set_scheduler{&os_set_scheduler};
std::atomic<bool> g_refusal_logged{false};

}  // namespace

std::string_view utf8_prefix(std::string_view name, std::size_t max_bytes) noexcept {
  if (name.size() <= max_bytes) return name;
  std::size_t cut = max_bytes;
  // Back off over continuation bytes so the cut falls on a code point start.
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return name.substr(0, cut);
}

bool set_current_thread_name(std::string_view name) {
  t_thread_name.assign(name);
  const std::string os_name(utf8_prefix(name, 15));
  return pthread_setname_np(pthread_self(), os_name.c_str()) == 0;
}

const std::string& current_thread_name() noexcept { return t_thread_name; }

RealtimeOutcome try_realtime_priority(int priority) noexcept {
  const int lo = sched_get_priority_min(SCHED_FIFO);
  const int hi = sched_get_priority_max(SCHED_FIFO);
  if (priority < lo) priority = lo;
  if (priority > hi) priority = hi;
  const int rc = g_set_scheduler.load(std::memory_order_acquire)(SCHED_FIFO, priority);
  if (rc == 0) return RealtimeOutcome::Granted;
  if (!g_refusal_logged.exchange(true, std::memory_order_acq_rel)) {
    const char* name = strerrorname_np(rc);
    char text[128];
    const auto end = fmt::format_to_n(text, sizeof text, "realtime priority refused (SCHED_FIFO {}: {}); continuing",
                                      priority, name != nullptr ? name : "unknown error");
    log_line("rt", std::string_view(text, end.size < sizeof text ? end.size : sizeof text));
  }
  return RealtimeOutcome::Refused;
}

void set_scheduler_fn_for_testing(SetSchedulerFn fn) noexcept {
  g_set_scheduler.store(fn != nullptr ? fn : &os_set_scheduler, std::memory_order_release);
}

}  // namespace hb

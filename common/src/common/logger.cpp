#include "common/logger.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

#include "common/audio_thread.h"

namespace hb {
namespace detail {

void append_log_value(LogBuffer& buf, double v) noexcept {
  char tmp[kShortestMaxChars];
  char* end = format_shortest_to(tmp, v);
  buf.append(tmp, end);
}
void append_log_value(LogBuffer& buf, float v) noexcept {
  char tmp[kShortestMaxChars];
  char* end = format_shortest_to(tmp, v);
  buf.append(tmp, end);
}
void append_log_value(LogBuffer& buf, std::string_view v) noexcept { buf.append(v); }
void append_log_value(LogBuffer& buf, bool v) noexcept { buf.append(std::string_view(v ? "true" : "false")); }

void begin_log_line(LogBuffer& buf, std::string_view tag, std::string_view message) noexcept {
  if (on_audio_thread() && audio_thread_strict()) {
    static constexpr std::string_view kText = "[fatal] log_line called on the audio thread\n";
    write_stderr(kText);
    std::abort();
  }
  buf.push_back('[');
  buf.append(tag);
  buf.append(std::string_view("] "));
  buf.append(message);
}

void finish_log_line(LogBuffer& buf) noexcept {
  buf.push_back('\n');
  write_stderr(std::string_view(buf.data(), buf.size()));
}

}  // namespace detail

void write_stderr(std::string_view bytes) noexcept {
  // Block SIGPIPE on this thread for the write; swallow one raised by it, leaving the process's
  // disposition untouched.
  sigset_t pipe_set;
  sigset_t old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  const bool blocked = pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set) == 0;
  sigset_t pending_before;
  sigemptyset(&pending_before);
  sigpending(&pending_before);
  const bool was_pending = sigismember(&pending_before, SIGPIPE) == 1;

  const int saved_errno = errno;
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  bool got_epipe = false;
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EPIPE) got_epipe = true;
      break;
    }
    if (n == 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }

  if (blocked) {
    if (got_epipe && !was_pending) {
      sigset_t pending;
      sigemptyset(&pending);
      if (sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
        const timespec zero{0, 0};
        while (sigtimedwait(&pipe_set, nullptr, &zero) < 0 && errno == EINTR) {
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  }
  errno = saved_errno;
}

}  // namespace hb

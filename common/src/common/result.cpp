#include "common/result.h"

#include <cstdlib>
#include <cstring>

#include "common/logger.h"

namespace hb {

void fatal(std::string_view text) noexcept {
  // Written straight to fd 2 rather than through log_line: a failed check on an audio thread
  // must still print its own text, and log_line refuses to run there in test builds.
  static constexpr std::string_view kPrefix = "[fatal] ";
  char line[2048];
  if (kPrefix.size() + text.size() + 1 <= sizeof line) {
    std::memcpy(line, kPrefix.data(), kPrefix.size());
    if (!text.empty()) std::memcpy(line + kPrefix.size(), text.data(), text.size());
    line[kPrefix.size() + text.size()] = '\n';
    write_stderr(std::string_view(line, kPrefix.size() + text.size() + 1));
  } else {
    write_stderr(kPrefix);
    write_stderr(text);
    write_stderr("\n");
  }
  std::abort();
}

}  // namespace hb

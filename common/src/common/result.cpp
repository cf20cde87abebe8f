#include "common/result.h"

#include <cstdlib>

#include "common/logger.h"

namespace hb {

void fatal(std::string_view text) noexcept {
  log_line("fatal", text);
  std::abort();
}

}  // namespace hb

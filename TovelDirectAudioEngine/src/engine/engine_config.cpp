#include "engine/engine_config.h"

namespace tovel_engine {

const char* backend_state_text(BackendState state) noexcept {
  switch (state) {
    case BackendState::Closed: return "Closed";
    case BackendState::DeviceLost: return "DeviceLost";
    case BackendState::Ready: return "Ready";
    case BackendState::Running: return "Running";
  }
  return "Closed";
}

}  // namespace tovel_engine

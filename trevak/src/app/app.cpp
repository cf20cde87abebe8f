#include "app/app.h"

#include <string>

namespace trevak {

namespace detail {
void lease_conflict(std::string_view operation, std::string_view type_name) {
  hb::fatal("cannot " + std::string(operation) + " " + std::string(type_name) + " while it is already being updated");
}
}  // namespace detail

ManualExecutor::TaskHandle ManualExecutor::spawn_foreground_task(Task task) {
  auto cancelled = std::make_shared<bool>(false);
  TaskHandle h;
  h.cancelled_ = cancelled;
  queue_.push_back({std::move(task), std::move(cancelled)});
  return h;
}

ManualExecutor::TaskHandle ManualExecutor::executor_timer(std::uint64_t delay_ns, Task task) {
  auto cancelled = std::make_shared<bool>(false);
  TaskHandle h;
  h.cancelled_ = cancelled;
  std::uint64_t due = delay_ns > UINT64_MAX - now_ns_ ? UINT64_MAX : now_ns_ + delay_ns;
  timers_.emplace(due, Entry{std::move(task), std::move(cancelled)});
  return h;
}

std::size_t ManualExecutor::run_until_idle() {
  std::size_t ran = 0;
  while (!queue_.empty()) {
    Entry e = std::move(queue_.front());
    queue_.erase(queue_.begin());
    if (!*e.cancelled) {
      e.task();
      ++ran;
    }
  }
  return ran;
}

void ManualExecutor::advance(std::uint64_t delta_ns) {
  std::uint64_t target = delta_ns > UINT64_MAX - now_ns_ ? UINT64_MAX : now_ns_ + delta_ns;
  while (!timers_.empty() && timers_.begin()->first <= target) {
    auto node = timers_.extract(timers_.begin());
    now_ns_ = node.key();
    if (!*node.mapped().cancelled) node.mapped().task();
    run_until_idle();
  }
  now_ns_ = target;
}

WindowHandle App::open_window(std::string title) {
  std::uint64_t id = next_window_id_++;
  windows_.emplace(id, std::make_unique<Window>(std::move(title)));
  return WindowHandle(id);
}

Window* App::find_window(std::uint64_t id) {
  auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : it->second.get();
}

void App::finish_window_update(std::uint64_t id) {
  auto it = windows_.find(id);
  if (it == windows_.end() || !it->second->removed()) return;
  auto window = std::move(it->second);
  windows_.erase(it);
  for (auto& observer : window->close_observers_) observer();
}

void App::end_update() {
  if (--update_depth_ > 0) return;
  // Effects may queue further effects; each runs outside any update.
  while (!effects_.empty()) {
    auto effects = std::move(effects_);
    effects_.clear();
    for (auto& effect : effects) effect(*this);
  }
}

}  // namespace trevak

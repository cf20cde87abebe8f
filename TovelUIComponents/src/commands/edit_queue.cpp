#include "commands/edit_queue.h"

namespace tovel_ui {

void TimelineEditQueue::push(TimelineEdit edit) {
  history_.push_back(std::move(edit));
  while (history_.size() > kCapacity) history_.pop_front();
  undone_.clear();
}

bool TimelineEditQueue::undo(TimelineState& state) {
  if (history_.empty()) return false;
  TimelineEdit edit = std::move(history_.back());
  history_.pop_back();
  edit.undo(state);
  undone_.push_back(std::move(edit));
  return true;
}

bool TimelineEditQueue::redo(TimelineState& state) {
  if (undone_.empty()) return false;
  TimelineEdit edit = std::move(undone_.back());
  undone_.pop_back();
  edit.apply(state);
  history_.push_back(std::move(edit));
  while (history_.size() > kCapacity) history_.pop_front();
  return true;
}

void EditObservers::add(EditObserverGroup group, Observer observer) {
  groups_[static_cast<std::size_t>(group)].push_back(std::move(observer));
}

void EditObservers::emit(const TimelineEdit& edit) const {
  const auto& group = groups_[static_cast<std::size_t>(edit.observer_group())];
  const auto& chosen = group.empty() ? groups_[static_cast<std::size_t>(EditObserverGroup::General)] : group;
  for (const auto& observer : chosen) observer(edit);
}

}  // namespace tovel_ui

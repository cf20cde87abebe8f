#pragma once
// The timeline's undo history and the observers of applied edits.
#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <vector>

#include "components/timeline/state/timeline_edit.h"

namespace tovel_ui {

// Two lists: the undo history (at most 100 edits, the oldest dropped) and the undone edits, which
// every push empties.
class TimelineEditQueue {
 public:
  static constexpr std::size_t kCapacity = 100;

  void push(TimelineEdit edit);
  // Reverses the newest edit in `state` and moves it to the undone list; false when there is none.
  bool undo(TimelineState& state);
  // Applies the newest undone edit again and moves it back to the history.
  bool redo(TimelineState& state);

  const std::deque<TimelineEdit>& history() const noexcept { return history_; }
  const std::vector<TimelineEdit>& undone() const noexcept { return undone_; }
  bool can_undo() const noexcept { return !history_.empty(); }
  bool can_redo() const noexcept { return !undone_.empty(); }

 private:
  std::deque<TimelineEdit> history_;
  std::vector<TimelineEdit> undone_;
};

// Observer lists, one per group; an edit whose group has none goes to the general group.
class EditObservers {
 public:
  using Observer = std::function<void(const TimelineEdit&)>;
  void add(EditObserverGroup group, Observer observer);
  // Calls the observers of the edit's group, or the general ones when that group is empty.
  void emit(const TimelineEdit& edit) const;

 private:
  std::array<std::vector<Observer>, 5> groups_;
};

}  // namespace tovel_ui

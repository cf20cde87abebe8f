#include "components/timeline/state/timeline.h"

namespace tovel_ui {

void emit_edit_event(Timeline& timeline, TimelineEdit edit) {
  timeline.edit_queue.push(std::move(edit));
  timeline.edit_observers.emit(timeline.edit_queue.history().back());
}

void apply_edit_and_notify(Timeline& timeline, TimelineEdit edit, trevak::Context<Timeline>& cx) {
  edit.apply(timeline.state);
  emit_edit_event(timeline, std::move(edit));
  trevak::notify(cx);
}

}  // namespace tovel_ui

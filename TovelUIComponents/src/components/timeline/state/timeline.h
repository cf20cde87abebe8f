#pragma once
// The timeline component's entity: the model first, then its edit queue and observers.
#include "app/app.h"
#include "commands/edit_queue.h"
#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

struct Timeline {
  TimelineState state;
  TimelineEditQueue edit_queue;
  EditObservers edit_observers;
};

// Pushes an applied edit into the queue and calls the observers of its kind (falling back to the
// general group).
void emit_edit_event(Timeline& timeline, TimelineEdit edit);

// Applies the edit, pushes it, calls its observers and notifies the entity.
void apply_edit_and_notify(Timeline& timeline, TimelineEdit edit, trevak::Context<Timeline>& cx);

}  // namespace tovel_ui

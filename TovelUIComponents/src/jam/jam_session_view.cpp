#include "jam/jam_session_view.h"

#include <mutex>
#include <shared_mutex>
#include <utility>

namespace tovel_ui {
namespace {

struct ViewSlot {
  std::shared_mutex lock;
  std::optional<JamSessionView> view;
};

ViewSlot& view_slot() {
  static ViewSlot* slot = new ViewSlot();  // lives until the process ends
  return *slot;
}

}  // namespace

const JamParticipantView* JamSessionView::local_participant() const noexcept {
  for (const JamParticipantView& p : participants) {
    if (p.is_local) return &p;
  }
  return nullptr;
}

void publish_jam_session_view(JamSessionView view) {
  ViewSlot& slot = view_slot();
  std::unique_lock lock(slot.lock);
  if (view.status_text.empty() && slot.view) view.status_text = std::move(slot.view->status_text);
  slot.view = std::move(view);
}

void set_jam_session_view_text(std::string text) {
  ViewSlot& slot = view_slot();
  std::unique_lock lock(slot.lock);
  if (!slot.view) slot.view.emplace();
  slot.view->status_text = std::move(text);
}

std::optional<JamSessionView> published_jam_session_view() {
  ViewSlot& slot = view_slot();
  std::shared_lock lock(slot.lock);
  return slot.view;
}

JamSessionView jam_session_snapshot() { return published_jam_session_view().value_or(JamSessionView{}); }

void reset_jam_session_view_for_testing() {
  ViewSlot& slot = view_slot();
  std::unique_lock lock(slot.lock);
  slot.view.reset();
}

}  // namespace tovel_ui

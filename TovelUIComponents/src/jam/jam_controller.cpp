#include "jam/jam_controller.h"

namespace tovel_ui {

std::string_view jam_send_source_key(JamSendSource source) noexcept {
  switch (source) {
    case JamSendSource::Master:
      return "master";
    case JamSendSource::Monitor:
      return "monitor";
    case JamSendSource::LiveInput:
      return "live-input";
  }
  return "master";
}

std::string_view jam_send_source_label(JamSendSource source) noexcept {
  switch (source) {
    case JamSendSource::Master:
      return "the master mix";
    case JamSendSource::Monitor:
      return "the monitor output";
    case JamSendSource::LiveInput:
      return "the live input";
  }
  return "the master mix";
}

hb::Result<void, JamError> JamState::send_to_worker(JamWorkerCommand command) const {
  if (!worker_running()) return std::unexpected(JamError{std::string(kJamWorkerStoppedText)});
  return worker->send(std::move(command));
}

JamController& jam_controller() {
  static JamController* controller = new JamController();  // lives until the process ends
  return *controller;
}

std::size_t jam_session_view_rows(JamController& controller) {
  JamSessionView view = controller.with_state([](JamState& state) { return state.session; });
  std::size_t rows = 0;
  for (const JamParticipantView& p : view.participants) rows += p.streams.size();
  publish_jam_session_view(std::move(view));
  return rows;
}

}  // namespace tovel_ui

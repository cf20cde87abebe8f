#include "audio_routing_compile/jam_send.h"

#include <algorithm>
#include <string>

namespace tovel_ui {

void stereo_channel_layout(JamPublish& request) { request.channel_names = {"L", "R"}; }

hb::Result<void, JamError> start_jam_send_locked(JamState& state, const JamSendEntry& entry) {
  if (!state.worker_running()) return std::unexpected(JamError{std::string(kNotInJamText)});
  const std::string key(jam_send_source_key(entry.source));
  auto& sent = state.sources_being_sent;
  if (std::find(sent.begin(), sent.end(), key) != sent.end()) {
    std::string text(jam_send_source_label(entry.source));
    text += kAlreadySentSuffix;
    return std::unexpected(JamError{std::move(text)});
  }
  if (!state.engine) return std::unexpected(JamError{std::string(kJamEngineNotRunningText)});
  if (!state.engine->publish_source(key)) return std::unexpected(JamError{std::string(kNoPublishSlotText)});
  sent.push_back(key);

  JamPublish request;
  request.source_key = key;
  request.label = entry.name;
  if (entry.source == JamSendSource::LiveInput) request.connection_id = entry.connection_id;
  if (entry.channel_count < 2) {
    request.channel_names = {"Mono"};
  } else {
    stereo_channel_layout(request);
  }
  request.stream_format = state.publish_stream_format();
  if (!state.send_to_worker(std::move(request))) {
    sent.erase(std::remove(sent.begin(), sent.end(), key), sent.end());
    state.engine->unpublish_source(key);
    return std::unexpected(JamError{std::string(kJamWorkerStoppedText)});
  }
  return {};
}

hb::Result<void, JamError> start_jam_send(const JamSendEntry& entry) {
  return jam_controller().with_state([&](JamState& state) { return start_jam_send_locked(state, entry); });
}

void stop_jam_send_locked(JamState& state, const JamSessionView& view, std::string_view label) {
  if (!state.worker_running()) return;
  const JamParticipantView* local = view.local_participant();
  if (local == nullptr) return;
  for (const JamStreamView& s : local->streams) {
    if (s.label == label) {
      // A stopped worker is not an error here.
      (void)state.send_to_worker(JamUnpublish{s.stream_id});
      return;
    }
  }
}

void stop_jam_send(std::string_view label) {
  const JamSessionView view = jam_session_snapshot();
  jam_controller().with_state([&](JamState& state) { stop_jam_send_locked(state, view, label); });
}

}  // namespace tovel_ui

#include "layout/transport_hooks.h"

namespace tovel_ui {

void TransportHooks::stop_transport(StudioLayout& layout) {
  calls.push_back(TransportCall::StopTransport);
  if (layout.recording_status != RecordingStatus::Idle) {
    stop_recording_and_commit(layout);
    return;
  }
  playing = false;
}

void TransportHooks::stop_recording_and_commit(StudioLayout& layout) {
  calls.push_back(TransportCall::StopRecordingAndCommit);
  playing = false;
  layout.recording_status = RecordingStatus::Idle;
  layout.recording_tracks.clear();
  layout.live_midi_buffers.reset();
}

}  // namespace tovel_ui

#pragma once
// Transport and recording services the sample-rate change calls: stop playback, or stop while
// recording and commit the take. Calls are recorded.
#include <cstdint>
#include <vector>

#include "layout/studio_layout.h"

namespace tovel_ui {

enum class TransportCall : std::uint8_t { StopTransport, StopRecordingAndCommit };

struct TransportHooks {
  // The timeline's run-time playing flag.
  bool playing = false;
  std::vector<TransportCall> calls;

  // Stops playback; while recording it hands over to stop_recording_and_commit.
  void stop_transport(StudioLayout& layout);
  // Stops the transport and commits the take: the recording status returns to idle and the
  // tracks being recorded and the live MIDI buffers are emptied.
  void stop_recording_and_commit(StudioLayout& layout);
};

}  // namespace tovel_ui

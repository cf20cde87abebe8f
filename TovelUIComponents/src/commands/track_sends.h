#pragma once
// Sends from one track to a bus, return or group track.
#include <string_view>
#include <vector>

#include "components/timeline/state/track_records.h"

namespace tovel_ui {

// Appends a send ("send-<sender>-<n>", level 0 dB, enabled, post-fader) when the receiver is a
// bus, return or group track other than the sender and not an instrument sub-output, and the
// sender has no send to it yet. Returns whether a send was added.
bool add_track_send(std::vector<TrackState>& tracks, std::string_view sender_id, std::string_view receiver_id);

}  // namespace tovel_ui

#pragma once
// Starting and stopping the studio's own signals (master mix, monitor output, live input) as
// outgoing jam streams, with the controller's bookkeeping of the sources being sent.
#include <string_view>

#include "common/result.h"
#include "jam/jam_controller.h"
#include "jam/jam_session_view.h"

namespace tovel_ui {

inline constexpr std::string_view kNotInJamText = "not in a jam";
inline constexpr std::string_view kNoPublishSlotText = "no publish slot is free in the audio engine";
inline constexpr std::string_view kAlreadySentSuffix = " is already being sent to the jam";

// Two channels named "L" and "R".
void stereo_channel_layout(JamPublish& request);

// Starts sending the entry's source: claims a publish slot of the engine's jam bus, records the
// source key and asks the worker to publish. A stopped worker leaves neither key nor slot behind.
hb::Result<void, JamError> start_jam_send(const JamSendEntry& entry);
// The same for a caller that already holds the controller's mutex.
hb::Result<void, JamError> start_jam_send_locked(JamState& state, const JamSendEntry& entry);

// Asks the worker to unpublish the local participant's stream with that label. The source key
// and its slot stay; the caller releases them.
void stop_jam_send(std::string_view label);
// The same under the controller's mutex, with the session view taken beforehand (so no second
// lock is taken while the controller's is held).
void stop_jam_send_locked(JamState& state, const JamSessionView& view, std::string_view label);

}  // namespace tovel_ui

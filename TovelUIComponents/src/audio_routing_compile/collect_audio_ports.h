#pragma once
// The full list of ports that exist now: hardware inputs, hardware outputs, remote jam streams,
// the jam send ports and the track outputs. Rebuilt on every call, never stored.
#include <vector>

#include "audio_routing_compile/audio_port.h"
#include "audio_routing_compile/routable_track_sources.h"
#include "device_registry/device_registry.h"
#include "jam/jam_session_view.h"

namespace tovel_ui {

// The port list from the given device snapshot, jam session view and track sources. Remote jam
// streams are those of the participants not marked local.
std::vector<AudioPort> build_audio_ports(const AudioDeviceRegistry& devices, const JamSessionView& jam,
                                         const std::vector<RoutableTrackSource>& track_sources);

// The same from the device registry, the published jam session view and the stored track sources.
std::vector<AudioPort> collect_audio_ports();

}  // namespace tovel_ui

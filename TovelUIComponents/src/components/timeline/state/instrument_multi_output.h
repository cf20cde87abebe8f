#pragma once
// Child mixer tracks for the extra output buses of a multi-output instrument insert.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

// Where a child bus takes its two source channels from (1-based), and how it is shaped to stereo.
struct InstrumentBusMapping {
  std::uint8_t channel_l = 0;
  std::uint8_t channel_r = 0;
  std::string_view source_kind;    // "stereo", "flat_stereo_pair", "flat_mono_tail", "mono", "multichannel"
  std::string_view normalization;  // "preserve_stereo", "mono_duplicate", "downmix_to_stereo"
  bool operator==(const InstrumentBusMapping&) const = default;
};

// The mapping of bus `bus_index` given the plug-in's output buses as channel counts.
InstrumentBusMapping instrument_bus_mapping(const std::vector<std::uint8_t>& bus_channel_counts, std::uint32_t bus_index);

// "vsti-out:<insert id>:bus:<bus index>".
std::string instrument_child_track_id(std::string_view insert_id, std::uint32_t bus_index);
// "<plugin name> Sortie Ch <bus index + 1>".
std::string instrument_child_track_name(std::string_view plugin_name, std::uint32_t bus_index);

// Receives each diagnostic block, whole.
using DiagnosticSink = std::function<void(std::string_view block)>;

// Keeps one child track per wanted output bus of the instrument `insert_id` on `track_id`: adds
// the missing ones after the parent and its children, removes the unwanted ones. Writes its
// diagnostic blocks to standard error (or to `sink`). True when tracks were added or removed;
// false, silently, when the track or the insert does not exist.
bool map_instrument_outputs_to_mixer(TimelineState& state, std::string_view track_id, std::string_view insert_id,
                                     std::string_view plugin_name, bool multiout_enabled);
bool map_instrument_outputs_to_mixer(TimelineState& state, std::string_view track_id, std::string_view insert_id,
                                     std::string_view plugin_name, bool multiout_enabled, const DiagnosticSink& sink);

}  // namespace tovel_ui

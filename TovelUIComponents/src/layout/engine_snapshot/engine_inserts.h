#pragma once
// Insert chains of the engine snapshot: one entry per slot the engine can run, with its
// descriptor, in the native or the external-bridge form.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layout/engine_snapshot/engine_snapshot.h"

namespace tovel_ui {

// Descriptor keys, in the order they are written.
inline constexpr std::string_view kDescriptorKeys[] = {
    "format", "modulePath", "path", "classId", "class_id", "pluginInstanceId", "displayName",
    "enabledAudioOutputChannels", "vstiOutputChildren", "bridge", "role"};

// Class id of the placeholder gain slot, which never reaches the engine.
inline constexpr std::string_view kStubGainClassId = "harbel.stub.gain";

// The track's entries in slot order; slots that cannot run are skipped (their positions still
// count for the role rule). The form follows the plug-in runtime switches, read on each call.
std::vector<EngineInsert> build_track_inserts(std::string_view track_id, TrackKind kind, std::span<const InsertSlot> slots,
                                              bool include_plugin_state, bool has_builtin_instrument);

// Each form on its own; none when the slot is skipped.
std::optional<EngineInsert> native_insert_from_slot(const InsertSlot& slot, bool include_plugin_state);
std::optional<EngineInsert> bridge_insert_from_slot(std::string_view track_id, TrackKind kind, const InsertSlot& slot,
                                                    std::size_t position, bool has_builtin_instrument);

// The bus indices of a plug-in's output buses (channel counts, in bus order) that become child
// outputs.
std::vector<std::uint32_t> multiout_child_channels(std::span<const std::uint8_t> bus_channel_counts);

// The slot's "vstiOutputChildren": empty unless an enabled output channel above 2 is stored.
std::vector<VstiOutputChild> vsti_output_children(const InsertSlot& slot);

// The insert line of a track, under the engine-sync debug switch.
void log_track_inserts(std::string_view track_id, std::span<const EngineInsert> entries);

// True when the text is empty after trimming white space (invalid UTF-8 trimmed as ASCII).
bool is_blank_text(std::string_view text) noexcept;

}  // namespace tovel_ui

#include "layout/engine_snapshot/engine_inserts.h"

#include <algorithm>
#include <fmt/format.h>

#include "common/logger.h"
#include "common/text.h"
#include "host_client/plugin_runtime.h"
#include "inspector/output_channels.h"
#include "layout/engine_snapshot/diagnostic_switches.h"

namespace tovel_ui {
namespace {

constexpr std::uint8_t kFormatAu = 3;

std::uint8_t saturating_add_u8(std::uint32_t a, std::uint32_t b) noexcept {
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(a + b, 255));
}

struct ChildChannels {
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  std::uint32_t count = 0;
};

// Channels of the child with bus index `w`; none when the bus gives no child.
std::optional<ChildChannels> child_channels(std::span<const std::uint8_t> counts, std::uint32_t w) {
  if (counts.empty()) {
    const std::uint8_t left = saturating_add_u8(2 * std::min<std::uint32_t>(w, 255), 1);
    return ChildChannels{left, saturating_add_u8(left, 1), 2};
  }
  if (counts.size() == 1) {
    const std::uint32_t n = counts[0];
    if (n <= 2) return std::nullopt;
    const std::uint8_t left = saturating_add_u8(2 * std::min<std::uint32_t>(w, 255), 1);
    if (n < left || left > 16) return std::nullopt;
    const std::uint32_t right = std::min({n, static_cast<std::uint32_t>(left) + 1, 16u});
    return ChildChannels{left, right, right == left ? 1u : 2u};
  }
  if (w >= counts.size() || counts[w] == 0) return std::nullopt;
  std::uint32_t left = 1;
  for (std::uint32_t j = 0; j < w; ++j) left = saturating_add_u8(left, counts[j]);
  const std::uint32_t right = counts[w] > 1 ? saturating_add_u8(left, 1) : left;
  return ChildChannels{left, right, counts[w]};
}

std::string_view module_path_text(const InsertSlot& slot) noexcept {
  return slot.module_path ? std::string_view(slot.module_path->path) : std::string_view();
}

bool has_usable_module_path(const InsertSlot& slot) noexcept {
  return slot.module_path && !is_blank_text(slot.module_path->path);
}

std::string_view format_text(std::uint8_t format) noexcept {
  switch (format) {
    case 0: return "VST3";
    case 1: return "VST2";
    case 2: return "CLAP";
    default: return "AU";
  }
}

// The keys both forms share, in their order.
void fill_common_descriptor(InsertDescriptor& params, const InsertSlot& slot, std::string_view format,
                            std::string_view module_path) {
  params.set("format", std::string(format));
  params.set("modulePath", std::string(module_path));
  params.set("path", std::string(module_path));
  params.set("classId", slot.class_id.value_or(std::string()));
  params.set("class_id", slot.class_id.value_or(std::string()));
  params.set("pluginInstanceId", slot.id);
  params.set("displayName", slot.display_name);
  params.set("enabledAudioOutputChannels", enabled_output_channels_normalized(slot.enabled_audio_output_channels));
  params.set("vstiOutputChildren", vsti_output_children(slot));
}

bool slot_never_runs(const InsertSlot& slot) noexcept {
  return !slot.class_id || *slot.class_id == kStubGainClassId;
}

}  // namespace

bool is_blank_text(std::string_view text) noexcept {
  if (hb::is_valid_utf8(text)) return hb::trim_unicode_ws(text).empty();
  return hb::trim_ascii_ws(text).empty();
}

std::vector<std::uint32_t> multiout_child_channels(std::span<const std::uint8_t> counts) {
  std::vector<std::uint32_t> indices;
  if (counts.size() == 1) {
    const std::uint32_t n = counts[0];
    if (n > 2) {
      const std::uint32_t m = std::min<std::uint32_t>(n, 16);
      for (std::uint32_t i = 0; i < (m + 1) / 2; ++i) indices.push_back(i);
    }
    return indices;
  }
  std::uint32_t first = 1;
  for (std::size_t j = 0; j < counts.size(); ++j) {
    if (counts[j] != 0 && j < 256 && first < 17) indices.push_back(static_cast<std::uint32_t>(j));
    first += counts[j];
  }
  return indices;
}

std::vector<VstiOutputChild> vsti_output_children(const InsertSlot& slot) {
  std::vector<VstiOutputChild> children;
  const auto& enabled = slot.enabled_audio_output_channels;
  if (std::none_of(enabled.begin(), enabled.end(), [](std::uint8_t c) { return c > 2; })) return children;
  for (std::uint32_t w : multiout_child_channels(slot.bus_channel_counts)) {
    const auto channels = child_channels(slot.bus_channel_counts, w);
    if (!channels) continue;
    VstiOutputChild child;
    child.track_id = fmt::format("vsti-out:{}:bus:{}", slot.id, w);
    child.plugin_instance_id = slot.id;
    child.bus_index = w;
    child.channel_count = channels->count;
    child.channel_l = channels->left;
    child.channel_r = channels->right;
    child.mixer_channel_id = child.track_id;
    child.route_node_id = child.track_id;
    children.push_back(std::move(child));
  }
  return children;
}

std::optional<EngineInsert> native_insert_from_slot(const InsertSlot& slot, bool include_plugin_state) {
  const auto format = static_cast<std::uint8_t>(slot.format);
  if (format > 2 || !has_usable_module_path(slot)) return std::nullopt;
  EngineInsert entry;
  entry.id = slot.id;
  entry.type = EngineInsertType::NativePlugin;
  entry.enabled = slot.enabled && !slot.bypassed;
  entry.params.reserve(9);
  fill_common_descriptor(entry.params, slot, format_text(format), module_path_text(slot));
  if (include_plugin_state && slot.state) entry.state = slot.state;
  return entry;
}

std::optional<EngineInsert> bridge_insert_from_slot(std::string_view track_id, TrackKind kind, const InsertSlot& slot,
                                                    std::size_t position, bool has_builtin_instrument) {
  std::string_view format;
  std::string_view module_path;
  const auto format_byte = static_cast<std::uint8_t>(slot.format);
  if (slot.class_id && tovel_plugin_host::is_host_builtin_plugin_id(*slot.class_id)) {
    format = "BuiltIn";
  } else if (format_byte == kFormatAu) {
    format = "AU";
  } else if (format_byte > kFormatAu || !has_usable_module_path(slot)) {
    return std::nullopt;
  } else {
    format = format_text(format_byte);
    module_path = module_path_text(slot);
  }

  std::string_view role = "effect";
  const bool plays_notes = kind == TrackKind::Midi || kind == TrackKind::Instrument;
  if (plays_notes && !has_builtin_instrument) {
    if (slot.role == kInsertRoleInstrument) {
      role = "instrument";
    } else if (slot.role != kInsertRoleEffect) {
      // Unspecified: the first slot of the chain is the instrument.
      role = position == 0 ? "instrument" : "effect";
    }
  }

  EngineInsert entry;
  entry.id = slot.id;
  entry.type = EngineInsertType::ExternalBridgePlugin;
  entry.enabled = slot.enabled && !slot.bypassed;
  entry.params.reserve(11);
  fill_common_descriptor(entry.params, slot, format, module_path);
  entry.params.set("bridge", true);
  entry.params.set("role", std::string(role));

  if (engine_sync_debug_enabled()) {
    hb::write_stderr(fmt::format("[GraphBuild] track={} insert={} instance={} kind=external-bridge-plugin\n", track_id,
                                 slot.id, slot.id));
  }
  return entry;
}

std::vector<EngineInsert> build_track_inserts(std::string_view track_id, TrackKind kind, std::span<const InsertSlot> slots,
                                              bool include_plugin_state, bool has_builtin_instrument) {
  const bool native =
      tovel_plugin_host::legacy_in_process_plugins_enabled() || tovel_plugin_host::vst3_editor_backend_disabled();
  std::vector<EngineInsert> entries;
  for (std::size_t position = 0; position < slots.size(); ++position) {
    const InsertSlot& slot = slots[position];
    if (slot_never_runs(slot)) continue;
    auto entry = native ? native_insert_from_slot(slot, include_plugin_state)
                        : bridge_insert_from_slot(track_id, kind, slot, position, has_builtin_instrument);
    if (entry) entries.push_back(std::move(*entry));
  }
  log_track_inserts(track_id, entries);
  return entries;
}

void log_track_inserts(std::string_view track_id, std::span<const EngineInsert> entries) {
  if (entries.empty() || !engine_sync_debug_enabled()) return;
  std::string line = fmt::format("[GraphBuild] track={} inserts=[", track_id);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) line += ", ";
    fmt::format_to(std::back_inserter(line), "slot{}:{}", i, entries[i].id);
  }
  fmt::format_to(std::back_inserter(line), "] runtime_insert_count={}\n", entries.size());
  hb::write_stderr(line);
}

}  // namespace tovel_ui

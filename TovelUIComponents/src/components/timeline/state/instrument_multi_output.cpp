#include "components/timeline/state/instrument_multi_output.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "common/logger.h"
#include "layout/engine_snapshot/engine_inserts.h"

namespace tovel_ui {
namespace {

constexpr std::string_view kChildPrefix = "vsti-out:";

std::uint8_t sat_u8(std::uint64_t v) noexcept { return v > 255 ? 255 : static_cast<std::uint8_t>(v); }

const char* bool_text(bool b) noexcept { return b ? "true" : "false"; }

void emit(const DiagnosticSink& sink, const fmt::memory_buffer& buf) {
  const std::string_view block(buf.data(), buf.size());
  if (sink) {
    sink(block);
  } else {
    hb::write_stderr(block);
  }
}

}  // namespace

InstrumentBusMapping instrument_bus_mapping(const std::vector<std::uint8_t>& counts, std::uint32_t b) {
  const std::uint64_t b64 = b;
  const InstrumentBusMapping plain{sat_u8(2 * b64 + 1), sat_u8(2 * b64 + 2), "stereo", "preserve_stereo"};
  if (counts.size() == 1 && counts[0] > 2) {
    // One flat bus: stereo pairs over its first 16 channels, an odd last channel duplicated.
    const std::uint64_t n = std::min<std::uint64_t>(counts[0], 16);
    const std::uint64_t l = 2 * b64 + 1;
    if (l + 1 <= n) return {sat_u8(l), sat_u8(l + 1), "flat_stereo_pair", "preserve_stereo"};
    if (l == n) return {sat_u8(l), sat_u8(l), "flat_mono_tail", "mono_duplicate"};
    return plain;
  }
  if (b >= counts.size()) return plain;
  std::uint64_t before = 0;
  for (std::uint32_t j = 0; j < b; ++j) before += counts[j];
  const std::uint8_t count = counts[b];
  if (before >= 256) {
    // Too far out to number: the channels of the plain row.
    InstrumentBusMapping m = plain;
    if (count == 1) {
      m.source_kind = "mono";
      m.normalization = "mono_duplicate";
    } else if (count > 2) {
      m.source_kind = "multichannel";
      m.normalization = "downmix_to_stereo";
    }
    return m;
  }
  const std::uint64_t first = before + 1;
  if (count == 1) return {sat_u8(first), sat_u8(first), "mono", "mono_duplicate"};
  if (count == 2) return {sat_u8(first), sat_u8(first + 1), "stereo", "preserve_stereo"};
  if (count > 2) return {sat_u8(first), sat_u8(first + 1), "multichannel", "downmix_to_stereo"};
  return plain;
}

std::string instrument_child_track_id(std::string_view insert_id, std::uint32_t bus_index) {
  return fmt::format("{}{}:bus:{}", kChildPrefix, insert_id, bus_index);
}

std::string instrument_child_track_name(std::string_view plugin_name, std::uint32_t bus_index) {
  return fmt::format("{} Sortie Ch {}", plugin_name, static_cast<std::uint64_t>(bus_index) + 1);
}

bool map_instrument_outputs_to_mixer(TimelineState& state, std::string_view track_id, std::string_view insert_id,
                                     std::string_view plugin_name, bool multiout_enabled) {
  return map_instrument_outputs_to_mixer(state, track_id, insert_id, plugin_name, multiout_enabled, DiagnosticSink{});
}

bool map_instrument_outputs_to_mixer(TimelineState& state, std::string_view track_id, std::string_view insert_id,
                                     std::string_view plugin_name, bool multiout_enabled, const DiagnosticSink& sink) {
  std::vector<TrackState>& tracks = state.tracks;
  auto parent_it = std::find_if(tracks.begin(), tracks.end(), [&](const TrackState& t) { return t.id == track_id; });
  if (parent_it == tracks.end()) return false;
  const InsertSlot* slot = nullptr;
  for (const InsertSlot& s : parent_it->inserts) {
    if (s.id == insert_id) {
      slot = &s;
      break;
    }
  }
  if (slot == nullptr) return false;
  const std::vector<std::uint8_t> counts = slot->bus_channel_counts;
  const TrackColor parent_color = parent_it->color;
  const std::string parent_id = parent_it->id;

  std::vector<std::uint32_t> children = multiout_child_channels(counts);
  const bool capable = !children.empty();
  const bool multiout = multiout_enabled && capable;
  const std::size_t bus_count = counts.size();
  const std::size_t main_count = bus_count > 0 ? 1 : 0;
  {
    fmt::memory_buffer b;
    auto out = std::back_inserter(b);
    fmt::format_to(out, "[PLUGIN CAPABILITY_DECISION]\n");
    fmt::format_to(out, "plugin_instance_id={}\n", insert_id);
    fmt::format_to(out, "plugin_name={}\n", plugin_name);
    fmt::format_to(out, "vendor=(unknown)\nis_instrument=true\nis_effect=false\naudio_input_bus_count=(unknown)\n");
    fmt::format_to(out, "audio_output_bus_count={}\n", bus_count);
    fmt::format_to(out, "event_input_bus_count=(unknown)\n");
    fmt::format_to(out, "main_output_bus_count={}\n", main_count);
    fmt::format_to(out, "aux_output_bus_count={}\n", bus_count - main_count);
    fmt::format_to(out, "multiout_capable={}\n", bool_text(capable));
    fmt::format_to(out, "user_multiout_enabled={}\n", bool_text(multiout_enabled));
    fmt::format_to(out, "selected_path={}\n", multiout ? "multiout_child_channels" : "parent_stereo");
    fmt::format_to(out, "decision_reason_from_capabilities_only=true\n");
    emit(sink, b);
  }

  if (multiout) {
    std::sort(children.begin(), children.end());
    children.erase(std::unique(children.begin(), children.end()), children.end());
  } else {
    children.clear();
  }
  std::vector<std::string> wanted;
  wanted.reserve(children.size());
  for (std::uint32_t bus : children) wanted.push_back(instrument_child_track_id(insert_id, bus));

  // Drop the insert's child tracks that are no longer wanted; other tracks keep their order.
  const std::string own_prefix = fmt::format("{}{}:bus:", kChildPrefix, insert_id);
  const std::size_t before = tracks.size();
  std::erase_if(tracks, [&](const TrackState& t) {
    return t.id.starts_with(own_prefix) && std::find(wanted.begin(), wanted.end(), t.id) == wanted.end();
  });
  const bool removed = tracks.size() != before;

  if (!children.empty()) {
    fmt::memory_buffer b;
    auto out = std::back_inserter(b);
    fmt::format_to(out, "[VSTI BUS TO MIXER CHANNEL MAP]\nplugin_instance_id={}\nplugin_name={}\nparent_track_id={}\n",
                   insert_id, plugin_name, parent_id);
    emit(sink, b);
    for (std::size_t i = 0; i < children.size(); ++i) {
      const std::uint32_t bus = children[i];
      const std::string& child_id = wanted[i];
      const std::string bus_name = instrument_child_track_name(plugin_name, bus);
      const InstrumentBusMapping m = instrument_bus_mapping(counts, bus);
      fmt::memory_buffer c;
      auto o = std::back_inserter(c);
      fmt::format_to(o, "[BUS_TO_MIXER_GENERIC_MAP]\nplugin_instance_id={}\nsource_index={}\nsource_bus_index={}\n",
                     insert_id, bus, bus);
      fmt::format_to(o, "source_channel_indices={},{}\nsource_kind={}\ntarget_mixer_channel_id={}\n", m.channel_l,
                     m.channel_r, m.source_kind, child_id);
      fmt::format_to(o, "target_is_stereo=true\nnormalization={}\nused_vendor_logic=false\n", m.normalization);
      fmt::format_to(o,
                     "active_output_bus bus_index={} vst3_bus_name=\"{}\" channel_count=2 speaker_arrangement=stereo "
                     "mixer_channel_id={} route_node_id={} strip_view_id={} strip_label=\"{}\" meter_source_id={} "
                     "mute_solo_target_id={}\n",
                     bus, bus_name, child_id, child_id, child_id, bus_name, child_id, child_id);
      emit(sink, c);
    }
  }

  // New children go after the parent and the insert's children that directly follow it.
  bool added = false;
  if (!children.empty()) {
    auto parent = std::find_if(tracks.begin(), tracks.end(), [&](const TrackState& t) { return t.id == parent_id; });
    std::size_t place = tracks.size();
    if (parent != tracks.end()) {
      place = static_cast<std::size_t>(parent - tracks.begin()) + 1;
      const std::string follow_prefix = fmt::format("{}{}", kChildPrefix, insert_id);
      while (place < tracks.size() && tracks[place].id.starts_with(follow_prefix)) ++place;
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
      const std::string& child_id = wanted[i];
      const bool exists =
          std::any_of(tracks.begin(), tracks.end(), [&](const TrackState& t) { return t.id == child_id; });
      if (exists) continue;
      const std::uint32_t bus = children[i];
      TrackState child;
      child.id = child_id;
      child.name = instrument_child_track_name(plugin_name, bus);
      child.kind = TrackKind::Bus;
      child.parent_id.reset();
      child.instrument.reset();
      child.input_source.reset();
      child.volume = kUnityFaderPosition;
      child.automated_volume = kUnityFaderPosition;
      child.pan = 0.0f;
      child.automation_read = true;
      child.muted = false;
      child.solo = false;
      child.armed = false;
      child.color = parent_color;
      const std::string bus_name = child.name;
      tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(place), std::move(child));
      ++place;
      added = true;

      fmt::memory_buffer b;
      auto out = std::back_inserter(b);
      fmt::format_to(out, "[MIXER MULTIOUT STRIP CREATED]\nplugin_instance_id={}\nplugin_name={}\nbus_index={}\n",
                     insert_id, plugin_name, bus);
      fmt::format_to(out, "bus_name=\"{}\"\nchannel_count=2\nmixer_channel_id={}\nroute_node_id={}\n", bus_name, child_id,
                     child_id);
      fmt::format_to(out, "parent_track_id={}\nsubscription_key={}\nmeter_source_id={}\nsolo_mute_target_id={}\n",
                     parent_id, child_id, child_id, child_id);
      fmt::format_to(out, "[CHILD MIXER INIT]\nplugin_instance_id={}\nbus_index={}\nmixer_channel_id={}\nroute_node_id={}\n",
                     insert_id, bus, child_id, child_id);
      fmt::format_to(out,
                     "initial_gain=1.000000\ninitial_pan=0.000000\ninitial_mute=false\ninitial_solo=false\n"
                     "route_enabled=true\ndefault_destination=master\nroute_to_master_exists=true\n");
      fmt::format_to(out, "meter_source_id={}\nstate_inserted_in_central_store=true\naudio_thread_route_published=false\n",
                     child_id);
      emit(sink, b);
    }
  }
  after_model_operation(state);
  return removed || added;
}

}  // namespace tovel_ui

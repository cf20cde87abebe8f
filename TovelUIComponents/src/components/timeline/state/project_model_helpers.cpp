#include "components/timeline/state/project_model_helpers.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <system_error>

#include "audio_connections/connection_names.h"
#include "common/text.h"
#include "components/timeline/state/timeline_ids.h"
#include "host_client/plugin_runtime.h"
#include "project/format/insert_records.h"
#include "theme/theme_colors.h"

namespace tovel_ui {
namespace {

constexpr std::string_view kMissingPluginFileText = "Fichier du plug-in introuvable";
constexpr std::string_view kDefaultSectionColor = "#72d7d7";

std::string trimmed(std::string_view text) { return std::string(hb::trim_unicode_ws(text)); }

std::string join_channels_one_based(const std::vector<std::uint32_t>& channels) {
  std::string out;
  for (std::size_t i = 0; i < channels.size(); ++i) {
    if (i) out += '+';
    out += fmt::format("{}", static_cast<std::uint64_t>(channels[i]) + 1);
  }
  return out;
}

std::uint32_t channel_count_of(const ChannelLayout& layout) noexcept {
  if (std::holds_alternative<channel_layout::Mono>(layout)) return 1;
  if (std::holds_alternative<channel_layout::Stereo>(layout)) return 2;
  return std::max<std::uint32_t>(std::get<channel_layout::Custom>(layout).channels, 1);
}

bool same_layout_kind(const ChannelLayout& a, const ChannelLayout& b) noexcept { return a.index() == b.index(); }

bool module_file_exists(const std::optional<std::filesystem::path>& path) {
  if (!path || path->empty()) return false;
  std::error_code ec;
  return std::filesystem::exists(*path, ec) && !ec;
}

std::string port_label_for(const std::vector<AudioPort>& ports, std::string_view device, std::uint32_t channel) {
  for (const AudioPort& p : ports) {
    if (p.direction == PortDirection::Input && p.channel == channel &&
        (p.device_name == device || p.device_id == device)) {
      return p.label;
    }
  }
  return fmt::format("Entrée {}", static_cast<std::uint64_t>(channel) + 1);
}

}  // namespace

void assign_tempo_point_ids(std::vector<TempoPoint>& points, hb::Clock& clock) {
  for (TempoPoint& p : points) {
    if (p.id.empty()) p.id = make_tempo_point_id(clock);
  }
}

void assign_time_signature_ids(std::vector<TimeSignaturePoint>& points, hb::Clock& clock) {
  for (TimeSignaturePoint& p : points) {
    if (p.id.empty()) p.id = make_time_signature_id(clock);
  }
}

Region region_from_project(std::string id, double a, double b, std::string name, std::string color,
                           hb::Clock& clock) {
  Region region;
  region.id = id.empty() ? make_region_id(clock) : std::move(id);
  // min/max taking the second value when the first is not a number.
  const double low = std::isnan(a) ? b : (b < a ? b : a);
  const double high = std::isnan(a) ? b : (b > a ? b : a);
  double start = std::isnan(low) ? 0.0 : std::max(low, 0.0);
  double end = start + 0.001;
  if (!std::isnan(high) && high > end) end = high;
  if (end < 0.0) end = 0.0;
  region.start_beat = start;
  region.end_beat = end;
  region.name = std::move(name);
  region.color = std::move(color);
  return region;
}

std::optional<SongTextEvent> song_text_event_from_project(const SongTextEvent& stored) {
  if (!std::isfinite(stored.beat)) return std::nullopt;
  if (hb::trim_unicode_ws(stored.id).empty()) return std::nullopt;
  SongTextEvent event = stored;
  event.beat = std::max(stored.beat, 0.0);
  bool empty_text = false;
  if (auto* chord = std::get_if<song_text_kind::Chord>(&event.kind)) {
    chord->text = trimmed(chord->text);
    empty_text = chord->text.empty();
  } else if (auto* section = std::get_if<song_text_kind::Section>(&event.kind)) {
    section->name = trimmed(section->name);
    section->detail = trimmed(section->detail);
    if (section->detail.empty()) section->detail = std::string(kDefaultSectionColor);
    empty_text = section->name.empty();
  } else if (auto* lyric = std::get_if<song_text_kind::Lyric>(&event.kind)) {
    lyric->text = trimmed(lyric->text);
    std::erase_if(lyric->syllables, [](const LyricSyllable& w) {
      return w.text.empty() || !std::isfinite(w.beat) || w.beat < 0.0;
    });
    empty_text = lyric->text.empty();
  }
  if (empty_text) return std::nullopt;
  return event;
}

std::vector<SongTextEvent> song_text_events_from_project(const std::vector<SongTextEvent>& stored) {
  std::vector<SongTextEvent> events;
  events.reserve(stored.size());
  for (const SongTextEvent& s : stored) {
    if (auto e = song_text_event_from_project(s)) events.push_back(std::move(*e));
  }
  return events;
}

std::optional<BuiltinInsertState> builtin_insert_of_slot(const InsertSlot& slot) {
  if (!slot.class_id || !slot.state || !tovel_plugin_host::is_host_builtin_plugin_id(*slot.class_id)) {
    return std::nullopt;
  }
  return BuiltinInsertState{*slot.class_id, slot.id, slot.state};
}

AutomationTarget parse_automation_target(std::string_view text) {
  const std::string lower = hb::ascii_lower(text);
  if (lower.find("pan") != std::string::npos) return automation_target::TrackPan{};
  if (lower.find("mute") != std::string::npos) return automation_target::TrackMute{};
  return automation_target::TrackVolume{};
}

TrackColor track_color_from_text(std::string_view text) {
  Rgba rgba;
  if (auto parsed = parse_hex_color(text)) {
    rgba = *parsed;
  } else {
    const auto palette = theme_track_palette();
    rgba = palette.empty() ? Rgba{0.0f, 0.0f, 0.0f, 1.0f} : palette.front();
  }
  return TrackColor{rgba.r, rgba.g, rgba.b, rgba.a};
}

std::string midi_input_routing_label(const TrackMidiInput& input) {
  if (std::holds_alternative<track_midi_input::None>(input)) return "None";
  if (std::holds_alternative<track_midi_input::AllInputs>(input)) return "All MIDI Inputs";
  return std::get<track_midi_input::Device>(input).name;
}

std::string input_connection_name_for_channels(const std::vector<std::uint32_t>& channels) {
  if (channels.size() == 2 && static_cast<std::uint64_t>(channels[0]) + 1 == channels[1]) {
    return fmt::format("Entrée stéréo {}-{}", static_cast<std::uint64_t>(channels[0]) + 1,
                       static_cast<std::uint64_t>(channels[1]) + 1);
  }
  return "Entrée " + join_channels_one_based(channels);
}

std::vector<InsertSlot> insert_slots_from_project(const std::vector<ProjectInsertSlot>& stored) {
  std::vector<InsertSlot> slots;
  slots.reserve(stored.size());
  for (const ProjectInsertSlot& s : stored) {
    InsertSlot slot;
    slot.id = s.id;
    if (!s.plugin) {
      slot.display_name = "Vide";
      slot.role = kInsertRoleUnspecified;
      slots.push_back(std::move(slot));
      continue;
    }
    const ProjectPluginRef& ref = *s.plugin;
    slot.display_name = ref.display_name;
    slot.class_id = ref.class_id;
    if (ref.module_path) slot.module_path = PluginModulePath{hb::path_to_text(*ref.module_path), 0};
    slot.format = ref.format;
    slot.role = s.role;
    slot.bypassed = s.bypassed;
    slot.multi_output_expanded = s.multi_output_expanded;
    slot.enabled_audio_output_channels = s.enabled_audio_output_channels;
    if (ref.info_text && !hb::trim_unicode_ws(*ref.info_text).empty()) slot.info_text = ref.info_text;
    if (!ref.state.empty()) slot.state = std::make_shared<const std::vector<std::uint8_t>>(ref.state);
    const bool builtin = tovel_plugin_host::is_host_builtin_plugin_id(ref.class_id);
    if (!builtin && ref.format != PluginFormat::Au && !module_file_exists(ref.module_path)) {
      slot.load_status = insert_load_status::Missing{std::string(kMissingPluginFileText)};
    } else {
      slot.load_status = insert_load_status::Loading{};
    }
    slots.push_back(std::move(slot));
  }
  return slots;
}

ChannelLayout input_layout_for_channel_count(std::size_t count) {
  if (count == 1) return channel_layout::Mono{};
  if (count == 2) return channel_layout::Stereo{};
  return channel_layout::Custom{static_cast<std::uint32_t>(std::min<std::size_t>(count, UINT32_MAX))};
}

AudioConnection make_input_connection(std::string_view device, const std::vector<std::uint32_t>& channels,
                                      const std::vector<AudioPort>& ports, hb::Clock& clock) {
  AudioConnection c;
  c.id = make_audio_connection_id(clock);
  c.name = input_connection_name_for_channels(channels);
  c.direction = kConnectionInput;
  c.layout = input_layout_for_channel_count(channels.size());
  c.device = std::string(device);
  for (std::size_t i = 0; i < channels.size(); ++i) {
    c.port_map.push_back(ConnectionPortMap{std::string(device), port_label_for(ports, device, channels[i]),
                                           channels[i], static_cast<std::uint64_t>(i)});
  }
  return c;
}

std::optional<std::string> find_or_create_input_connection(std::vector<AudioConnection>& connections,
                                                           std::string_view device,
                                                           const std::vector<std::uint32_t>& channels,
                                                           const std::vector<AudioPort>& ports, hb::Clock& clock) {
  if (channels.empty()) return std::nullopt;
  const ChannelLayout wanted = input_layout_for_channel_count(channels.size());
  for (const AudioConnection& c : connections) {
    if (c.direction != kConnectionInput || !c.device || *c.device != device) continue;
    if (!same_layout_kind(c.layout, wanted) || channel_count_of(c.layout) != channels.size()) continue;
    bool all = true;
    for (std::size_t i = 0; i < channels.size() && all; ++i) {
      all = std::any_of(c.port_map.begin(), c.port_map.end(), [&](const ConnectionPortMap& e) {
        return e.slot == i && e.channel == channels[i];
      });
    }
    if (all) return c.id;
  }
  AudioConnection created = make_input_connection(device, channels, ports, clock);
  created.name = unique_connection_name(connections, created.name);
  std::string id = created.id;
  connections.push_back(std::move(created));
  refresh_connection_list_states(connections, ports);
  return id;
}

std::string legacy_input_label(const LegacyInputRouting& input) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, legacy_input::None>) {
          return "None";
        } else if constexpr (std::is_same_v<T, legacy_input::AllMidiInputs>) {
          return "All Inputs";
        } else if constexpr (std::is_same_v<T, legacy_input::AudioChannel>) {
          return fmt::format("{} ch {}", v.device, static_cast<std::uint64_t>(v.channel) + 1);
        } else if constexpr (std::is_same_v<T, legacy_input::AudioChannels>) {
          return fmt::format("{} ch {}", v.device, join_channels_one_based(v.channels));
        } else {
          return "MIDI device " + v.device;
        }
      },
      input);
}

LegacyInputMigration migrate_legacy_track_input(std::string_view track_id, std::string_view track_name,
                                                const TrackMidiInput& midi_input, const LegacyInputRouting& legacy,
                                                const std::vector<AudioPort>& ports, hb::Clock& clock) {
  LegacyInputMigration out;
  auto audio = [&](const std::string& device, std::vector<std::uint32_t> channels) {
    out.connections_to_add.push_back(make_input_connection(device, channels, ports, clock));
    out.audio_device = device;
    out.audio_channels = std::move(channels);
  };
  if (const auto* one = std::get_if<legacy_input::AudioChannel>(&legacy)) {
    audio(one->device, {one->channel});
  } else if (const auto* several = std::get_if<legacy_input::AudioChannels>(&legacy)) {
    if (!several->channels.empty()) audio(several->device, several->channels);
  }
  bool differs = false;
  if (std::holds_alternative<legacy_input::AllMidiInputs>(legacy)) {
    differs = !std::holds_alternative<track_midi_input::AllInputs>(midi_input);
  } else if (const auto* dev = std::get_if<legacy_input::MidiDevice>(&legacy)) {
    const auto* dedicated = std::get_if<track_midi_input::Device>(&midi_input);
    differs = !dedicated || dedicated->name != dev->device;
  }
  if (differs) {
    out.conflicts.push_back(LegacyInputConflict{std::string(track_id), std::string(track_name),
                                                legacy_input_label(legacy), midi_input_routing_label(midi_input),
                                                kLegacyInputConflictCode});
  }
  return out;
}

}  // namespace tovel_ui

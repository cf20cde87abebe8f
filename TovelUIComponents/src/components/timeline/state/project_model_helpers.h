#pragma once
// Helpers that turn stored project values into timeline records: id giving for tempo and
// time-signature points, regions, insert slots, legacy automation targets, track colours, and the
// migration of legacy track inputs to input audio connections.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "audio_routing_compile/audio_port.h"
#include "common/ids.h"
#include "components/timeline/state/automation_records.h"
#include "components/timeline/state/timeline_records.h"
#include "components/timeline/state/track_records.h"

namespace tovel_ui {

struct ProjectInsertSlot;

// Every point with an empty id gets a "tempo-" id; the others keep theirs.
void assign_tempo_point_ids(std::vector<TempoPoint>& points, hb::Clock& clock = hb::system_clock());
// Every point with an empty id gets a "ts-" id.
void assign_time_signature_ids(std::vector<TimeSignaturePoint>& points, hb::Clock& clock = hb::system_clock());

// An empty id becomes a "region-" id; start = max(min(a, b), 0) and
// end = max(start + 0.001, max(a, b), 0), a NaN start counting as 0. Name and colour are copied.
Region region_from_project(std::string id, double a, double b, std::string name, std::string color,
                           hb::Clock& clock = hb::system_clock());

// Lower-cased text containing "pan" gives pan, else containing "mute" gives mute, else volume.
AutomationTarget parse_automation_target(std::string_view text);

// A stored song-text event cleaned for the timeline: nothing at a non-finite position or with a
// blank id or text; texts trimmed, a section without colour gets "#72d7d7", lyric words without
// text or at a negative or non-finite time removed; position at least 0.
std::optional<SongTextEvent> song_text_event_from_project(const SongTextEvent& stored);
// The survivors of the stored events, in order.
std::vector<SongTextEvent> song_text_events_from_project(const std::vector<SongTextEvent>& stored);

// (plug-in id, insert id, state) of a slot that holds a host built-in plug-in with a state block.
struct BuiltinInsertState {
  std::string plugin_id;
  std::string insert_id;
  PluginStateBlock state;
};
std::optional<BuiltinInsertState> builtin_insert_of_slot(const InsertSlot& slot);

// The colour the text names ("#" optional, 3, 6 or 8 hex digits), else the first palette colour.
TrackColor track_color_from_text(std::string_view text);

// "None", "All MIDI Inputs", or the device's name.
std::string midi_input_routing_label(const TrackMidiInput& input);

// Channels are 0-based and shown 1-based: "Entrée 3"; "Entrée stéréo 1-2" for two consecutive
// channels; "Entrée 3+6" otherwise; "Entrée " for none.
std::string input_connection_name_for_channels(const std::vector<std::uint32_t>& channels);

// One empty or plug-in slot per stored insert, in order. An empty slot is named "Vide" with the
// unspecified role. A plug-in that is not built in, is not of a format found without a file, and
// whose module file is absent or missing, is marked "Fichier du plug-in introuvable".
std::vector<InsertSlot> insert_slots_from_project(const std::vector<ProjectInsertSlot>& stored);

// The input layout of a channel count: 1 mono, 2 stereo, more custom.
ChannelLayout input_layout_for_channel_count(std::size_t count);

// A new input connection on the device's channels: a new "ac-" id, the name of the channel set,
// one port-map entry per channel (the device's port label, or "Entrée n" when the ports do not
// list it) and the layout of the count.
AudioConnection make_input_connection(std::string_view device, const std::vector<std::uint32_t>& channels,
                                      const std::vector<AudioPort>& ports, hb::Clock& clock = hb::system_clock());

// The id of the first input connection of `device` whose layout and port map match `channels`
// position by position; when none does, a new input connection (named uniquely among the list) is
// appended, all states are refreshed and its id returned. Nothing for an empty channel list.
std::optional<std::string> find_or_create_input_connection(std::vector<AudioConnection>& connections,
                                                           std::string_view device,
                                                           const std::vector<std::uint32_t>& channels,
                                                           const std::vector<AudioPort>& ports,
                                                           hb::Clock& clock = hb::system_clock());

// The single input value of older project files, which mixed audio and MIDI sources.
namespace legacy_input {
struct None {
  bool operator==(const None&) const = default;
};
struct AllMidiInputs {
  bool operator==(const AllMidiInputs&) const = default;
};
struct AudioChannel {
  std::string device;
  std::uint32_t channel = 0;  // 0-based
  bool operator==(const AudioChannel&) const = default;
};
struct MidiDevice {
  std::string device;
  bool operator==(const MidiDevice&) const = default;
};
struct AudioChannels {
  std::string device;
  std::vector<std::uint32_t> channels;  // 0-based
  bool operator==(const AudioChannels&) const = default;
};
}  // namespace legacy_input

using LegacyInputRouting = std::variant<legacy_input::None, legacy_input::AllMidiInputs, legacy_input::AudioChannel,
                                        legacy_input::MidiDevice, legacy_input::AudioChannels>;

// "None", "All Inputs", "dev ch 3", "dev ch 1+2", "MIDI device dev".
std::string legacy_input_label(const LegacyInputRouting& input);

inline constexpr std::int32_t kLegacyInputConflictCode = 33;

struct LegacyInputConflict {
  std::string track_id;
  std::string track_name;
  std::string legacy_label;
  std::string midi_input_label;
  std::int32_t code = kLegacyInputConflictCode;
  bool operator==(const LegacyInputConflict&) const = default;
};

struct LegacyInputMigration {
  // The candidate connection of an audio device input (not kept by the install, which looks it
  // up with find_or_create_input_connection).
  std::vector<AudioConnection> connections_to_add;
  std::vector<LegacyInputConflict> conflicts;
  // The audio device and channels the track's input should use.
  std::optional<std::string> audio_device;
  std::vector<std::uint32_t> audio_channels;
  std::optional<std::string> input_connection_id;
};

// Translates a legacy input: an audio device input yields a candidate input connection; a MIDI
// source that differs from the dedicated MIDI input (by kind, then device name) yields a conflict.
LegacyInputMigration migrate_legacy_track_input(std::string_view track_id, std::string_view track_name,
                                                const TrackMidiInput& midi_input, const LegacyInputRouting& legacy,
                                                const std::vector<AudioPort>& ports,
                                                hb::Clock& clock = hb::system_clock());

}  // namespace tovel_ui

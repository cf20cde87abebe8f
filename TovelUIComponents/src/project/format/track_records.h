#pragma once
// A track as stored in the project file, with the sends, takes, routings, freeze and ARA state
// that live only inside it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "components/timeline/state/track_records.h"
#include "project/format/clip_records.h"
#include "project/format/insert_records.h"
#include "project/format/instrument_records.h"
#include "project/format/payload_reader.h"
#include "project/format/project_file_error.h"

namespace tovel_ui {

// First file versions of track fields.
inline constexpr std::uint32_t kTrackRoutingSince = 3;
inline constexpr std::uint32_t kTrackHeightSince = 17;
inline constexpr std::uint32_t kTrackKeepNoteChannelsSince = 22;
inline constexpr std::uint32_t kTrackParentSince = 30;
inline constexpr std::uint32_t kTrackCollapsedSince = 31;
inline constexpr std::uint32_t kTrackAutomationReadSince = 32;
inline constexpr std::uint32_t kTrackLegacyInputUntil = 33;  // last version holding it
inline constexpr std::uint32_t kTrackAraBindingSince = 42;
inline constexpr std::uint32_t kTrackTimebaseSince = 43;
inline constexpr std::uint32_t kTrackTakesSince = 44;
inline constexpr std::uint32_t kTrackMpeSince = 46;
inline constexpr std::uint32_t kTrackFreezeSince = 47;

inline constexpr std::string_view kUnknownTrackType = "unknown track type ";
inline constexpr std::string_view kUnknownInputMonitorMode = "unknown input monitor mode ";
inline constexpr std::string_view kUnknownTrackInputRouting = "unknown track input routing ";
inline constexpr std::string_view kUnknownTrackOutputRouting = "unknown track output routing ";
inline constexpr std::string_view kUnknownTrackAudioFormat = "unknown track audio format ";
inline constexpr std::string_view kUnknownTrackMidiInputRouting = "unknown track MIDI input routing ";

enum class InputMonitorMode : std::uint8_t { Off = 0, On = 1, Auto = 2 };

// The input routing of files of versions 3 to 33, kept for the model install to convert.
// Tags 0 and 1 carry nothing, 2 a text and a number, 3 a text, 4 a text and numbers (never
// empty: a tag-4 value without numbers reads as tag 0).
struct LegacyTrackInput {
  std::uint8_t tag = 0;
  std::string text;
  std::uint32_t number = 0;
  std::vector<std::uint32_t> numbers;
  bool operator==(const LegacyTrackInput&) const = default;
};

struct ProjectSend {
  std::string id;
  std::string return_track_id;
  bool enabled = true;
  bool pre_fader = false;
  float level = 0.0f;  // decibels
  bool operator==(const ProjectSend&) const = default;
};

using ProjectTake = TrackTake;
using ProjectAraBinding = AraBinding;
using ProjectFreezeState = TrackFreezeState;

struct ProjectTrack {
  std::string id;
  std::string name;
  TrackKind kind = TrackKind::Audio;
  std::optional<std::string> parent_id;
  bool collapsed = false;
  std::string color;  // "#RRGGBB" when built from the model; kept as stored
  float volume = kUnityFaderPosition;
  float pan = 0.0f;
  bool muted = false;
  bool solo = false;
  bool armed = false;
  InputMonitorMode input_monitor = InputMonitorMode::Off;
  std::optional<LegacyTrackInput> legacy_input;  // read from versions 3..33 only; never written
  std::optional<std::string> input_source;       // audio connection id
  TrackOutput output = track_output::Master{};
  std::uint8_t audio_format = 1;  // 0 mono, 1 stereo
  TrackMidiInput midi_input = track_midi_input::None{};
  std::optional<std::uint8_t> midi_channel;  // 1..16
  bool keep_note_channels = false;
  std::vector<ProjectSend> sends;
  std::vector<ProjectInsertSlot> inserts;
  std::vector<ProjectAutomationLane> automation_lanes;
  std::vector<ProjectClip> clips;
  std::optional<float> height;
  std::optional<ProjectSoundfontSettings> soundfont;
  bool automation_read = true;
  std::optional<ProjectTrackInstrument> instrument;
  std::optional<ProjectAraBinding> ara_binding;
  std::uint8_t timebase = 0;  // 0 musical, any other value linear
  std::vector<ProjectTake> takes;
  bool takes_expanded = false;
  MpeTrackConfiguration mpe;
  std::optional<ProjectFreezeState> freeze;
  bool operator==(const ProjectTrack&) const = default;
};

// Smallest encoded size of a track (version 1, empty texts and lists), for list reservations.
inline constexpr std::size_t kMinProjectTrackBytes = 42;

ProjectResult<ProjectTrack> read_project_track(PayloadReader& reader, std::uint32_t version);

// Routing readers of the track record.
ProjectResult<InputMonitorMode> read_track_input_monitor(PayloadReader& reader);
ProjectResult<std::optional<LegacyTrackInput>> read_legacy_track_input(PayloadReader& reader);
ProjectResult<TrackOutput> read_track_output(PayloadReader& reader);
ProjectResult<std::uint8_t> read_track_audio_format(PayloadReader& reader);
ProjectResult<TrackMidiInput> read_track_midi_input(PayloadReader& reader);

// File tags of the output routing (not the model's variant order).
std::uint8_t track_output_tag(const TrackOutput& output) noexcept;

}  // namespace tovel_ui

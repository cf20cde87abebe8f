#pragma once
// Install of a decoded project document into a freshly reset timeline state: every stored value
// brought into its range, missing ids given, id counters raised past stored numeric ids, lists put
// in their canonical order, legacy fields migrated, references checked, and the notices that the
// user should see collected.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio_routing_compile/audio_port.h"
#include "components/timeline/state/project_model_helpers.h"
#include "components/timeline/state/timeline_state.h"
#include "project/format/clip_records.h"
#include "project/format/connection_records.h"
#include "project/format/insert_records.h"
#include "project/format/note_records.h"
#include "project/format/track_records.h"

namespace tovel_ui {

struct ProjectDocument;

inline constexpr std::uint8_t kNoticeMidiInputConflict = 0;
inline constexpr std::uint8_t kNoticeMissingInputConnection = 1;
inline constexpr std::uint8_t kNoticeMasterOutput = 2;
inline constexpr std::int32_t kNoticeCodeMidiInputConflict = 33;
inline constexpr std::int32_t kNoticeCodeOther = 48;

inline constexpr std::string_view kSeveralOutputsNotice =
    "Several output audio connections are available; Master was left unassigned. Choose one in Audio Connections.";
inline constexpr std::string_view kNoValidOutputNotice =
    "No valid output audio connection is available; Master has no output. Assign one in Audio Connections.";

struct ProjectLoadNotice {
  std::string message;
  std::optional<std::string> track_id;
  std::optional<std::string> track_name;
  std::int32_t code = kNoticeCodeOther;
  std::uint8_t kind = kNoticeMasterOutput;
  bool operator==(const ProjectLoadNotice&) const = default;
};

ProjectLoadNotice several_outputs_notice();
ProjectLoadNotice no_valid_output_notice();
ProjectLoadNotice midi_input_conflict_notice(std::string_view track_id, std::string_view track_name);
ProjectLoadNotice missing_input_connection_notice(std::string_view track_id, std::string_view track_name);

// Fills `state` (reset by the caller) from the document, against the ports that exist now.
// Notices: the master-output notice (at most one), then MIDI-input conflicts in track order, then
// missing input connections in track order.
std::vector<ProjectLoadNotice> timeline_state_from_project(const ProjectDocument& document, TimelineState& state);
std::vector<ProjectLoadNotice> timeline_state_from_project(const ProjectDocument& document, TimelineState& state,
                                                           const std::vector<AudioPort>& ports);

// --- the install's steps, one stored item at a time ---

// Nothing when the direction is neither "input" nor "output". The state byte is 3 (no device
// checked yet).
std::optional<AudioConnection> audio_connection_from_project(const ProjectAudioConnection& stored);

// 44100, 48000, 88200, 96000 and 192000 kept; anything else 48000.
std::uint32_t installed_sample_rate(std::uint32_t stored) noexcept;
// Above 3: 0.
std::uint8_t installed_timebase(std::uint8_t stored) noexcept;
// Above 3: 4.
std::uint8_t installed_timecode_rate(std::uint8_t stored) noexcept;
// Present heights clamped to 28..240 (NaN passes).
std::optional<float> installed_ruler_height(std::optional<float> stored) noexcept;

// Beat at least 0 (NaN: 0), bpm 20..999, curves other than 1 and 2 become 0; sorted by beat,
// empty ids filled.
std::vector<TempoPoint> tempo_points_from_project(const std::vector<TempoPoint>& stored);
// Beat at least 0, empty ids filled, sorted by beat (total order) then id.
std::vector<Marker> markers_from_project(const std::vector<Marker>& stored);
// Through region_from_project; sorted by start (total order) then id.
std::vector<Region> regions_from_project(const std::vector<Region>& stored);

// Numerator 1..64; denominator the nearest of 1, 2, 4, 8, 16, 32 (a tie to the smaller).
std::uint16_t installed_numerator(std::uint32_t stored) noexcept;
std::uint16_t installed_denominator(std::uint32_t stored) noexcept;
// The stored points cleaned and sorted; without points, one point at beat 0 with the legacy
// signature of the document.
std::vector<TimeSignaturePoint> time_signature_points_from_project(const std::vector<TimeSignaturePoint>& stored,
                                                                   std::uint32_t legacy_numerator,
                                                                   std::uint32_t legacy_denominator);

MidiNote midi_note_from_project(const ProjectNote& stored);
ControllerLane controller_lane_from_project(const ControllerLane& stored);
// Articulations outside 1..9 dropped; new ids; beats at least 0.
std::vector<ArticulationPoint> articulation_points_from_project(const std::vector<ArticulationPoint>& stored);
ClipState clip_from_project(const ProjectClip& stored, const std::vector<ProjectAudioAsset>& assets);
AutomationLane automation_lane_from_project(const ProjectAutomationLane& stored);
// The legacy input of a stored track in the helpers' form.
LegacyInputRouting legacy_input_routing(const LegacyTrackInput& stored);

}  // namespace tovel_ui

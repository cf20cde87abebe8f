#pragma once
// Clips and what they hold: notes with their expression and pitch curves, controller lanes,
// system-exclusive events, articulation points and the playback settings.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tovel_ui {

struct PitchCurvePoint {
  std::uint64_t id = 0;
  float time = 0.0f;   // beats from the note's start
  float value = 0.0f;  // cents, -2400..2400
  // 0 linear, 1 smooth, other values hold.
  std::uint8_t interpolation = 0;
  bool operator==(const PitchCurvePoint&) const = default;
};

struct ExpressionPoint {
  float position = 0.0f;  // beats from the note's start
  float value = 0.0f;
  // 0 linear, 1 step, 2 smooth, 3 bezier.
  std::uint8_t interpolation = 0;
  bool operator==(const ExpressionPoint&) const = default;
};

struct CustomExpressionLane {
  std::string name;
  std::vector<ExpressionPoint> curve;
  std::uint16_t controller = 0;
  bool operator==(const CustomExpressionLane&) const = default;
};

struct NoteExpression {
  std::vector<ExpressionPoint> pitch;
  std::vector<ExpressionPoint> pressure;
  std::vector<ExpressionPoint> timbre;
  std::vector<CustomExpressionLane> custom;
  std::optional<float> release_velocity;
  bool operator==(const NoteExpression&) const = default;
};

// Accent values written by the voice editor's accent analysis.
struct NoteParameters {
  float values[5] = {0.5f, 0.5f, 0.5f, 0.5f, 0.0f};
  bool flag = false;
  bool operator==(const NoteParameters&) const = default;
};

struct MidiNote {
  NoteExpression expression;
  std::optional<std::vector<PitchCurvePoint>> pitch_curve;
  std::optional<NoteParameters> parameters;
  std::uint64_t id = 0;
  float start_beat = 0.0f;
  float length_beats = 1.0f;
  std::optional<std::uint8_t> release_velocity;
  bool muted = false;
  std::uint8_t articulation = 0;  // 0 none, 1..9
  std::uint8_t pitch = 60;        // at most 127
  std::uint8_t velocity = 100;    // 1..127
  std::uint8_t channel = 0;       // MIDI channel minus one, 0..15
  bool operator==(const MidiNote&) const = default;
};

struct ControllerPoint {
  std::uint64_t id = 0;
  float beat = 0.0f;
  float value = 0.0f;
  bool operator==(const ControllerPoint&) const = default;
};

// Controller lane kinds.
inline constexpr std::uint8_t kControllerLaneControlChange = 0;
inline constexpr std::uint8_t kControllerLanePitchBend = 1;
inline constexpr std::uint8_t kControllerLaneChannelPressure = 2;
inline constexpr std::uint8_t kControllerLaneUnplayed = 3;

struct ControllerLane {
  std::vector<ControllerPoint> points;
  float height = 80.0f;
  std::uint8_t kind = kControllerLaneControlChange;
  std::uint8_t controller = 0;
  bool visible = true;
  bool second_flag = false;
  bool operator==(const ControllerLane&) const = default;
};

struct SysExEvent {
  std::vector<std::uint8_t> data;
  std::uint64_t tick = 0;
  float beat = 0.0f;
  std::uint8_t kind = 0;  // 0 system exclusive, 1 escape
  bool operator==(const SysExEvent&) const = default;
};

struct ArticulationPoint {
  std::uint64_t id = 0;
  float beat = 0.0f;
  std::uint8_t articulation = 0;
  bool operator==(const ArticulationPoint&) const = default;
};

struct WarpMarker {
  std::uint64_t id = 0;
  std::uint64_t source_sample = 0;
  double timeline_beat = 0.0;
  bool locked = false;
  bool operator==(const WarpMarker&) const = default;
};

// Playback settings of a clip. The numbered fields are carried as they are, in the project
// file's field order.
struct ClipSettings {
  std::optional<double> source_bpm;
  std::optional<double> target_bpm;
  std::vector<WarpMarker> warp_markers;
  std::uint64_t source_frames = 0;
  std::uint64_t source_start_frame = 0;
  std::uint64_t source_end_frame = 0;
  double setting_8 = 0.0;
  double setting_9 = 0.0;
  double time_ratio = 1.0;
  std::uint32_t sample_rate = 0;
  std::uint32_t second_sample_rate = 0;
  float pitch_semitones = 0.0f;
  float setting_17 = 0.5f;
  float fade_in_length = 0.0f;
  float fade_out_length = 0.0f;
  float setting_22 = 0.0f;
  float setting_23 = 0.0f;
  bool preserve_pitch = false;
  bool reverse = false;
  bool flag_15 = false;
  bool flag_16 = true;
  bool flag_19 = false;
  bool length_fitted = false;  // not saved
  // 0 off, 1 resample, 2 tempo sync, 3 manual, 4 warp.
  std::uint8_t stretch_mode = 0;
  std::uint8_t stretch_variant = 0;  // 0..6
  // Field by field; floats compare as numbers (NaN unequal, -0.0 equal to 0.0).
  bool operator==(const ClipSettings&) const = default;
};

namespace clip_content {
struct Audio {
  std::string asset_id;
  std::optional<std::string> media_path;
  bool operator==(const Audio&) const = default;
};
struct Midi {
  std::vector<MidiNote> notes;
  std::vector<ControllerLane> controller_lanes;
  std::vector<SysExEvent> sysex_events;
  std::vector<ArticulationPoint> articulation_points;
  bool operator==(const Midi&) const = default;
};
struct Video {
  std::string asset_id;
  std::optional<std::string> media_path;
  bool operator==(const Video&) const = default;
};
// A clip that plays nothing (kept so that such clips of a project survive a load and save).
struct Empty {
  bool operator==(const Empty&) const = default;
};
}  // namespace clip_content

using ClipContent = std::variant<clip_content::Audio, clip_content::Midi, clip_content::Video, clip_content::Empty>;

// What a raw recording read from a project file carries beyond its audio file; kept so that a
// save writes it back.
struct RecordingExtras {
  std::optional<std::string> second_path;
  std::uint64_t value_1 = 0;
  std::uint64_t value_2 = 0;
  bool operator==(const RecordingExtras&) const = default;
};

struct ClipState {
  std::string id;
  std::string name;
  ClipContent content = clip_content::Empty{};
  float start_beat = 0.0f;
  float length_beats = 0.0f;
  float offset_beats = 0.0f;
  float gain = 1.0f;
  bool muted = false;
  ClipSettings settings;
  // In memory only: a value given by the creator and a run-time status (kind, number, text).
  std::optional<double> creator_value;
  std::uint8_t run_status_kind = 0;
  std::uint32_t run_status_number = 0;
  std::string run_status_text;
  // Set on an audio clip installed from a raw recording.
  std::optional<RecordingExtras> recording_extras;
  bool operator==(const ClipState&) const = default;
};

inline bool is_midi_clip(const ClipState& clip) noexcept {
  return std::holds_alternative<clip_content::Midi>(clip.content);
}
inline clip_content::Midi* midi_content(ClipState& clip) noexcept {
  return std::get_if<clip_content::Midi>(&clip.content);
}
inline const clip_content::Midi* midi_content(const ClipState& clip) noexcept {
  return std::get_if<clip_content::Midi>(&clip.content);
}

}  // namespace tovel_ui

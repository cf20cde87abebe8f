#pragma once
// Tracks and what they hold besides clips: outputs, inputs, MPE settings, sends, takes, the
// built-in instrument and the insert chain.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "components/timeline/state/automation_records.h"
#include "components/timeline/state/clip_records.h"

namespace tovel_ui {

enum class TrackKind : std::uint8_t {
  Audio = 0,
  Midi = 1,
  Instrument = 2,
  Bus = 3,
  Return = 4,
  Group = 5,
  Master = 6,
  Video = 7,
};

// "audio", "midi", ... ; an unknown byte gives "audio".
std::string_view track_kind_text(TrackKind kind) noexcept;
// Bus, return and group tracks hold no clips.
inline bool track_kind_holds_clips(TrackKind kind) noexcept {
  return kind != TrackKind::Bus && kind != TrackKind::Return && kind != TrackKind::Group;
}

namespace track_output {
struct Master {
  bool operator==(const Master&) const = default;
};
struct ToTrack {
  std::string track_id;
  bool operator==(const ToTrack&) const = default;
};
struct ToChannel {
  std::string text;
  std::uint32_t number = 0;
  bool operator==(const ToChannel&) const = default;
};
struct ToInstrumentTrack {
  std::string track_id;
  bool operator==(const ToInstrumentTrack&) const = default;
};
struct None {
  bool operator==(const None&) const = default;
};
}  // namespace track_output

using TrackOutput = std::variant<track_output::Master, track_output::ToTrack, track_output::ToChannel,
                                 track_output::ToInstrumentTrack, track_output::None>;

namespace track_midi_input {
struct None {
  bool operator==(const None&) const = default;
};
struct AllInputs {
  bool operator==(const AllInputs&) const = default;
};
struct Device {
  std::string name;
  bool operator==(const Device&) const = default;
};
}  // namespace track_midi_input

using TrackMidiInput = std::variant<track_midi_input::None, track_midi_input::AllInputs, track_midi_input::Device>;

enum class MpeMode : std::uint8_t { Off = 0, Auto = 1, Lower = 2, Upper = 3 };

struct MpeTrackConfiguration {
  MpeMode mode = MpeMode::Auto;
  std::uint8_t member_channels = 15;
  float member_pitch_range = 2.0f;
  float manager_pitch_range = 2.0f;
  bool operator==(const MpeTrackConfiguration&) const = default;
};

// "MpeTrackConfiguration { mode: Auto, member_channels: 15, member_pitch_range: 2, manager_pitch_range: 2 }"
std::string mpe_debug_text(const MpeTrackConfiguration& mpe);
std::string_view mpe_mode_text(MpeMode mode) noexcept;

struct TrackSend {
  std::string id;
  std::string return_track_id;
  std::string return_track_name;  // in memory only
  float level = 0.0f;             // decibels
  bool enabled = true;
  bool pre_fader = false;
  bool operator==(const TrackSend&) const = default;
};

struct TrackTake {
  std::string id;
  std::string name;
  std::string clip_id;
  bool active = false;
  std::string recorded_at;
  bool operator==(const TrackTake&) const = default;
};

using SendState = TrackSend;
using TakeState = TrackTake;

struct TrackInstrumentParam {
  std::string name;
  float value = 0.0f;
  bool operator==(const TrackInstrumentParam&) const = default;
};

struct TrackInstrument {
  std::string instrument;
  std::string voice;
  std::string preset;
  std::vector<TrackInstrumentParam> params;
  std::optional<std::string> model_path;
  float bow_pressure = 0.0f;
  float vibrato = 0.0f;
  float dynamics = 0.0f;
  float expression = 0.0f;
  bool operator==(const TrackInstrument&) const = default;
};

struct TrackFreezeState {
  std::string render_path;
  std::string frozen_clip_id;
  std::vector<std::string> muted_clip_ids;
  std::vector<std::string> disabled_insert_ids;
  bool operator==(const TrackFreezeState&) const = default;
};

struct AraBinding {
  std::string text_1;
  std::string text_2;
  std::string text_3;
  bool operator==(const AraBinding&) const = default;
};

enum class PluginFormat : std::uint8_t { Vst3 = 0, Vst2 = 1, Clap = 2, Au = 3, Lv2 = 4, Unknown = 5 };

namespace insert_load_status {
struct Empty {
  bool operator==(const Empty&) const = default;
};
struct Loading {
  bool operator==(const Loading&) const = default;
};
struct Ready {
  bool operator==(const Ready&) const = default;
};
struct Missing {
  std::string text;
  bool operator==(const Missing&) const = default;
};
struct Failed {
  std::string text;
  bool operator==(const Failed&) const = default;
};
struct Disabled {
  bool operator==(const Disabled&) const = default;
};
}  // namespace insert_load_status

using InsertLoadStatus =
    std::variant<insert_load_status::Empty, insert_load_status::Loading, insert_load_status::Ready,
                 insert_load_status::Missing, insert_load_status::Failed, insert_load_status::Disabled>;

struct PluginModulePath {
  std::string path;
  std::uint8_t kind = 0;
  bool operator==(const PluginModulePath&) const = default;
};

// A plug-in parameter as last reported by the host.
struct InsertParameter {
  std::string id;
  std::string name;
  float value = 0.0f;
  float default_value = 0.0f;
  bool automatable = false;
  bool read_only = false;
  bool hidden = false;
  bool operator==(const InsertParameter&) const = default;
};

// A plug-in's saved state: read-only bytes shared between copies of the slot.
using PluginStateBlock = std::shared_ptr<const std::vector<std::uint8_t>>;

// Insert roles.
inline constexpr std::uint8_t kInsertRoleEffect = 0;
inline constexpr std::uint8_t kInsertRoleInstrument = 1;
inline constexpr std::uint8_t kInsertRoleUnspecified = 2;

struct InsertSlot {
  InsertLoadStatus load_status = insert_load_status::Empty{};
  std::string id;
  std::string display_name;
  std::optional<std::string> class_id;
  std::optional<PluginModulePath> module_path;
  PluginFormat format = PluginFormat::Vst3;
  std::uint8_t role = kInsertRoleEffect;
  bool enabled = true;
  bool bypassed = false;
  bool multi_output_expanded = false;
  std::vector<std::uint8_t> enabled_audio_output_channels;
  std::vector<std::uint8_t> bus_channel_counts;
  std::optional<std::string> info_text;
  PluginStateBlock state;
  std::vector<InsertParameter> parameters;
  // In memory only: run-time state (kind and text), a text, two values and a flag.
  std::uint8_t runtime_state_kind = 0;
  std::string runtime_state_text;
  std::string runtime_text;
  float runtime_value_1 = 0.0f;
  float runtime_value_2 = 0.0f;
  std::uint8_t runtime_flag = 0;
  // Compares the state blocks by content.
  bool operator==(const InsertSlot& other) const;
};

struct SoundfontEnvelope {
  float attack_ms = 0.0f;
  float decay_ms = 0.0f;
  float sustain = 1.0f;
  float release_ms = 0.0f;
  bool operator==(const SoundfontEnvelope&) const = default;
};

struct TrackColor {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 1.0f;  // not saved
  bool operator==(const TrackColor&) const = default;
};

// Default fader position of 0 dB and the default track row height.
inline constexpr float kUnityFaderPosition = 0.90909094f;
inline constexpr float kDefaultTrackHeight = 96.0f;

struct TrackState {
  std::string id;
  std::string name;
  std::vector<ClipState> clips;
  std::vector<AutomationLane> automation_lanes;
  std::vector<InsertSlot> inserts;
  std::vector<TrackSend> sends;
  std::vector<TrackTake> takes;
  std::optional<std::string> parent_id;
  std::optional<std::string> soundfont_path;
  std::optional<TrackInstrument> instrument;
  std::optional<std::string> input_source;
  TrackMidiInput midi_input = track_midi_input::None{};
  TrackOutput output = track_output::Master{};
  MpeTrackConfiguration mpe;
  std::optional<std::uint8_t> midi_channel;
  bool keep_note_channels = false;
  std::uint8_t audio_format = 1;
  std::uint8_t timebase = 0;
  std::optional<AraBinding> ara_binding;
  std::optional<TrackFreezeState> freeze;
  std::optional<AutomationTarget> selected_automation_target;
  TrackColor color;
  std::uint64_t soundfont_polyphony = 64;
  SoundfontEnvelope soundfont_envelope;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> soundfont_preset;
  float volume = kUnityFaderPosition;
  float automated_volume = kUnityFaderPosition;
  float pan = 0.0f;
  float soundfont_volume = 1.0f;
  bool collapsed = false;
  bool automation_read = true;
  bool muted = false;
  bool solo = false;
  bool armed = false;
  bool builtin_soundfont_player = false;
  bool soundfont_reverb_chorus = true;
  bool takes_expanded = false;
  std::uint8_t input_monitor = 0;  // 0 off, 1 on, 2 automatic
  std::uint8_t soundfont_quality = 0;
  TrackKind kind = TrackKind::Audio;
  // In memory only.
  bool automation_expanded = false;
  std::uint8_t view_flag_1 = 0;
  std::uint8_t view_flag_2 = 0;
  std::optional<std::string> view_text;
  std::uint32_t view_value = 0;
  std::uint64_t runtime_value_1 = 0;
  std::uint64_t runtime_value_2 = 0;
  bool operator==(const TrackState&) const = default;
};

// Whether the track reads an enabled volume lane that has points.
bool track_has_read_volume_lane(const TrackState& track) noexcept;

}  // namespace tovel_ui

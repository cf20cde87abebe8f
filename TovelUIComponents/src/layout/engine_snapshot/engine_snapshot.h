#pragma once
// The session as the audio engine needs it. Built from a timeline on the UI thread, handed to
// the engine by value; its JSON text is what the engine sync compares. Field names follow the
// JSON keys; the writers give the key order.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "components/timeline/state/clip_records.h"
#include "components/timeline/state/track_records.h"

namespace tovel_ui {

// ---- top level ----------------------------------------------------------------------------

inline constexpr std::string_view kEngineProjectId = "harbel-native";
inline constexpr std::uint32_t kEngineRoutingBufferSize = 256;

struct EngineTempoPoint {
  double beat = 0.0;
  double bpm = 120.0;
  std::uint8_t curve = 0;
  bool operator==(const EngineTempoPoint&) const = default;
};

struct EngineRouting {
  std::optional<std::string> master_output_device;
  std::uint32_t sample_rate = 1;
  std::uint32_t buffer_size = kEngineRoutingBufferSize;
  bool operator==(const EngineRouting&) const = default;
};

// ---- inserts ------------------------------------------------------------------------------

// One child output of a multi-output instrument insert.
struct VstiOutputChild {
  std::string track_id;  // "vsti-out:<slot id>:bus:<bus index>"
  std::string plugin_instance_id;
  std::uint32_t bus_index = 0;
  std::uint32_t channel_count = 0;
  std::uint32_t channel_l = 0;  // 1-based
  std::uint32_t channel_r = 0;  // 1-based
  std::string mixer_channel_id;
  std::string route_node_id;
  bool operator==(const VstiOutputChild&) const = default;
};

// A descriptor value: a flag, a text, an output channel list or a child output list.
using DescriptorValue = std::variant<bool, std::string, std::vector<std::uint8_t>, std::vector<VstiOutputChild>>;

struct DescriptorEntry {
  std::string key;
  DescriptorValue value;
  bool operator==(const DescriptorEntry&) const = default;
};

// The descriptor of an insert: key -> value, kept in insertion order (so the JSON text of an
// unchanged session never changes).
class InsertDescriptor {
 public:
  // Replaces the value of an existing key in place; appends a new key.
  void set(std::string_view key, DescriptorValue value);
  const DescriptorValue* find(std::string_view key) const noexcept;
  // The text under `key`, or null when absent or not a text.
  const std::string* text(std::string_view key) const noexcept;
  const std::vector<DescriptorEntry>& entries() const noexcept { return entries_; }
  std::size_t size() const noexcept { return entries_.size(); }
  void reserve(std::size_t n) { entries_.reserve(n); }
  bool operator==(const InsertDescriptor&) const = default;

 private:
  std::vector<DescriptorEntry> entries_;
};

enum class EngineInsertType : std::uint8_t { NativePlugin = 0, ExternalBridgePlugin = 1 };
// "native-plugin" or "external-bridge-plugin".
std::string_view engine_insert_type_text(EngineInsertType type) noexcept;

struct EngineInsert {
  std::string id;
  EngineInsertType type = EngineInsertType::ExternalBridgePlugin;
  bool enabled = true;
  InsertDescriptor params;
  // Present only in the native form with plug-in state included; shared read-only with the
  // timeline's slot.
  PluginStateBlock state;
  bool operator==(const EngineInsert&) const = default;
};

// ---- sends, automation, built-in instrument -----------------------------------------------

struct EngineSend {
  std::string id;
  std::string return_track_id;
  float level = 1.0f;  // linear gain
  bool enabled = true;
  bool pre_fader = false;
  bool operator==(const EngineSend&) const = default;
};

struct EngineAutomationTarget {
  // 0 TrackVolume, 1 TrackPan, 2 TrackMute, 3 PluginParameter, 4 Send.
  std::uint8_t tag = 0;
  std::string insert_id;
  std::string parameter_id;
  std::string parameter_name;
  std::string send_id;
  bool operator==(const EngineAutomationTarget&) const = default;
};

struct EngineAutomationPoint {
  double beat = 0.0;
  float value = 0.0f;
  std::uint8_t curve = 0;
  float tension = 0.0f;
  bool operator==(const EngineAutomationPoint&) const = default;
};

struct EngineAutomationLane {
  std::string id;
  std::string name;
  EngineAutomationTarget target;
  bool enabled = true;
  std::vector<EngineAutomationPoint> points;
  bool operator==(const EngineAutomationLane&) const = default;
};

// Settings of the built-in voice and bowed-string instrument.
struct EngineVesprinSettings {
  std::optional<std::string> model_path;
  std::string instrument;
  std::string voice;
  std::string preset;
  float bow_pressure = 0.0f;
  float vibrato = 0.0f;
  float dynamics = 0.0f;
  float expression = 0.0f;
  bool operator==(const EngineVesprinSettings&) const = default;
};

// ---- tracks -------------------------------------------------------------------------------

struct EngineInputSource {
  std::optional<std::string> device_id;
  std::vector<std::uint32_t> channels;
  bool operator==(const EngineInputSource&) const = default;
};

struct EngineTrack {
  std::string id;
  TrackKind type = TrackKind::Audio;
  float volume = 1.0f;  // linear gain
  float pan = 0.0f;
  bool muted = false;
  bool solo = false;
  bool armed = false;
  bool input_monitor = false;
  EngineInputSource input_source;
  std::string preview_mode = "stereo";
  std::optional<std::string> output_track_id;
  std::vector<EngineInsert> inserts;
  std::vector<EngineSend> sends;
  std::vector<EngineAutomationLane> automation_lanes;
  bool builtin_soundfont_player = false;
  std::optional<std::string> soundfont_path;
  std::optional<std::int32_t> soundfont_preset_bank;
  std::optional<std::int32_t> soundfont_preset_patch;
  float soundfont_volume = 1.0f;
  bool soundfont_reverb_chorus = true;
  std::uint64_t soundfont_polyphony = 64;
  SoundfontEnvelope soundfont_envelope;
  std::uint8_t soundfont_quality = 0;  // 0 "Standard", 1 "High", 2 "Ultra"
  std::optional<EngineVesprinSettings> vesprin_engine;
  bool operator==(const EngineTrack&) const = default;
};

// "Standard", "High", "Ultra"; another byte gives "Standard".
std::string_view soundfont_quality_text(std::uint8_t quality) noexcept;

// ---- audio clips --------------------------------------------------------------------------

struct EngineFades {
  double in_duration = 0.0;   // seconds
  double out_duration = 0.0;  // seconds
  std::string in_curve = "equal_power";
  std::string out_curve = "equal_power";
  bool operator==(const EngineFades&) const = default;
};

enum class StretchModeName : std::uint8_t { Off, Manual, TempoSync, Warp };
enum class StretchAlgorithm : std::uint8_t { Off, RePitch, PreservePitch };
std::string_view stretch_mode_name_text(StretchModeName mode) noexcept;
std::string_view stretch_algorithm_text(StretchAlgorithm algorithm) noexcept;

struct EngineStretch {
  StretchModeName mode = StretchModeName::Off;
  StretchAlgorithm algorithm = StretchAlgorithm::Off;
  float time_ratio = 1.0f;
  float pitch_ratio = 1.0f;
  std::optional<float> source_bpm;
  float target_bpm = 120.0f;
  bool preserve_pitch = false;
  float quality = 0.75f;
  bool operator==(const EngineStretch&) const = default;
};

struct EngineWarpMarker {
  std::uint64_t id = 0;
  std::uint64_t source_sample = 0;
  double timeline_beat = 0.0;
  bool locked = false;
  bool operator==(const EngineWarpMarker&) const = default;
};

struct EngineAudioProcess {
  double speed_ratio = 1.0;
  double effective_time_ratio = 1.0;
  double pitch_ratio = 1.0;
  double pitch_semitones = 0.0;
  bool preserve_pitch = false;
  std::uint8_t mode = 0;     // the clip's stretch mode, written as text
  std::uint8_t quality = 0;  // the clip's stretch variant, written as text
  std::uint64_t source_start_samples = 0;
  std::uint64_t source_end_samples = 0;
  std::vector<EngineWarpMarker> warp_markers;
  bool reverse = false;
  bool operator==(const EngineAudioProcess&) const = default;
};

// "off", "resample", "temposync", "manual", "warp"; another byte gives "off".
std::string_view stretch_mode_text(std::uint8_t mode) noexcept;
// "Auto", "Élastique", ..., "Resample Only"; another byte gives "Auto".
std::string_view stretch_variant_text(std::uint8_t variant) noexcept;

struct EngineAudioClip {
  std::string id;
  std::string track_id;
  std::string asset_id;
  std::string media_path;
  double start_beat = 0.0;
  double duration_beats = 0.0;
  double offset_seconds = 0.0;
  float gain = 1.0f;
  bool muted = false;
  bool ara_rendered = false;
  std::optional<EngineFades> fades;
  EngineStretch stretch;
  EngineAudioProcess audio_process;
  bool operator==(const EngineAudioClip&) const = default;
};

// ---- MIDI clips ---------------------------------------------------------------------------

struct EnginePitchPoint {
  double beat = 0.0;
  float hz = 0.0f;
  bool operator==(const EnginePitchPoint&) const = default;
};

struct EngineMidiNote {
  // The note's expression, normalised.
  NoteExpression expression;
  std::vector<EnginePitchPoint> pitch_points;
  std::uint64_t id = 0;
  double beat = 0.0;  // written under "startBeat"
  double length_beats = 0.0;
  std::uint16_t has_articulation = 0;  // 0 or 1
  std::uint16_t articulation = 0;      // engine class; written only when has_articulation
  std::uint8_t pitch = 0;
  std::uint8_t velocity = 0;
  std::uint8_t channel = 0;
  bool operator==(const EngineMidiNote&) const = default;
};

struct EngineControllerPoint {
  double beat = 0.0;
  float value = 0.0f;
  bool operator==(const EngineControllerPoint&) const = default;
};

struct EngineMidiController {
  std::uint16_t controller = 0;  // CC number, 129 pitch bend, 128 channel pressure
  std::uint8_t channel = 0;
  std::vector<EngineControllerPoint> points;
  bool operator==(const EngineMidiController&) const = default;
};

struct EngineMidiClip {
  std::string id;
  std::string track_id;
  double start_beat = 0.0;
  double length_beats = 0.0;
  std::vector<EngineMidiNote> notes;
  std::vector<EngineMidiController> controllers;
  MpeTrackConfiguration mpe;
  bool operator==(const EngineMidiClip&) const = default;
};

// "linear", "step", "smooth", "bezier"; another byte gives "linear".
std::string_view expression_interpolation_text(std::uint8_t interpolation) noexcept;

// ---- the snapshot -------------------------------------------------------------------------

struct EngineProjectSnapshot {
  std::string project_id = std::string(kEngineProjectId);
  std::optional<std::string> project_root;
  std::optional<std::string> preferred_input_device;
  std::vector<EngineTempoPoint> tempo_points;
  std::array<std::uint32_t, 2> time_signature = {4, 4};
  std::uint32_t sample_rate = 1;
  std::vector<EngineTrack> tracks;  // the master entry last
  std::vector<EngineAudioClip> clips;
  std::vector<EngineMidiClip> midi_clips;
  bool pdc_enabled = true;
  std::uint64_t latency_graph_version = 0;
  EngineRouting routing;
  // Not written in the JSON text.
  double bpm = 120.0;
  bool include_plugin_state = false;
  bool operator==(const EngineProjectSnapshot&) const = default;
};

}  // namespace tovel_ui

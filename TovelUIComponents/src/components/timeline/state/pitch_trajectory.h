#pragma once
// Articulations, monophonic pitch lines (voices) with glides, and the notes of MIDI clips as the
// engine receives them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "components/timeline/state/clip_records.h"
#include "components/timeline/state/track_records.h"
#include "layout/engine_snapshot/engine_snapshot.h"

namespace tovel_ui {

struct TimelineState;

struct ArticulationInfo {
  std::uint8_t value;
  std::string_view name;
  std::string_view short_label;
  float length_factor;
  float legato_overlap;  // beats
  int velocity_offset;
  std::uint16_t engine_class;
  bool is_legato() const noexcept { return legato_overlap > 0.0f; }
};

// The row of articulation 1..9; nullptr for 0 (none) and unknown values.
const ArticulationInfo* articulation_info(std::uint8_t articulation) noexcept;

// The articulation that applies to a note: its own, else the clip's change with the greatest beat
// not above start + 0.0001 (the later one at equal beats). 0 when none applies.
std::uint8_t articulation_in_effect(const MidiNote& note, std::span<const ArticulationPoint> changes) noexcept;

struct NoteOnset {
  float beat = 0.0f;
  std::uint8_t key = 0;
  bool operator==(const NoteOnset&) const = default;
};
// Per MIDI channel 0..15, the onsets of the clip's unmuted notes, sorted by beat (stable).
using ChannelOnsets = std::array<std::vector<NoteOnset>, 16>;

// The track's 0-based channel: midi_channel (absent = 1) minus one, at most 15.
std::uint8_t track_note_channel(const TrackState& track) noexcept;
// The channel a note plays on: the fixed channel, or the note's own clamped to 15.
std::uint8_t note_play_channel(const MidiNote& note, bool use_fixed_channel, std::uint8_t fixed_channel) noexcept;

ChannelOnsets notes_by_channel(std::span<const MidiNote> notes, bool use_fixed_channel, std::uint8_t fixed_channel);

struct VelocityAndLength {
  std::uint8_t velocity = 1;
  float length = 0.0f;
  bool operator==(const VelocityAndLength&) const = default;
};
VelocityAndLength note_effective_velocity_and_length(const MidiNote& note, std::span<const ArticulationPoint> changes,
                                                     std::uint8_t channel, const ChannelOnsets& onsets);

namespace trajectory_segment {
struct Note {
  float start = 0.0f;
  float end = 0.0f;
  std::uint64_t note = 0;  // index into the voice's `notes`
  bool operator==(const Note&) const = default;
};
struct Glide {
  float start = 0.0f;
  float end = 0.0f;
  float from = 0.0f;  // semitones on the key scale
  float to = 0.0f;
  bool operator==(const Glide&) const = default;
};
}  // namespace trajectory_segment
using TrajectorySegment = std::variant<trajectory_segment::Note, trajectory_segment::Glide>;

struct PitchVoice {
  std::vector<std::size_t> notes;  // positions in the clip's note list, ascending start
  std::vector<TrajectorySegment> segments;
  bool operator==(const PitchVoice&) const = default;
};

std::vector<PitchVoice> build_pitch_voices(std::span<const MidiNote> notes, std::span<const ArticulationPoint> changes);

// `count` pitches (semitones) of one voice at start + i * step; absent where no segment has begun.
std::vector<std::optional<float>> sample_pitch_voice(std::span<const PitchVoice> voices, std::size_t voice_index,
                                                     std::span<const MidiNote> notes, float start, float step,
                                                     std::size_t count);

// What build_engine_midi_note needs of the clip around the note.
struct EngineNoteContext {
  std::span<const MidiNote> notes;  // the clip's whole note list
  bool use_fixed_channel = true;
  std::uint8_t fixed_channel = 0;
  std::span<const ArticulationPoint> changes;
  const ChannelOnsets* onsets = nullptr;
  std::span<const PitchVoice> voices;
  std::span<const std::optional<std::size_t>> note_voice;  // per note position
  double project_bpm = 120.0;
};

// The 5 ms pitch samples of a note (time from the note start, semitones) and which of them the
// thinning keeps. Empty when the note does not bend.
struct PitchSample {
  double time = 0.0;
  float pitch = 0.0f;
};
struct NotePitchTrace {
  std::vector<PitchSample> samples;
  std::vector<std::size_t> kept;
};
inline constexpr std::size_t kMaxPitchSteps = 65536;
NotePitchTrace trace_note_pitch(const MidiNote& note, std::size_t position, float effective_length,
                                const EngineNoteContext& context);

// Hz of a fractional key: 440 * 2^((pitch - 69) / 12).
float pitch_to_hz(float pitch) noexcept;

EngineMidiNote build_engine_midi_note(const MidiNote& note, std::size_t position, const EngineNoteContext& context);

// The engine clips of a track, in clip order: unmuted MIDI clips, attributed to `report_track_id`.
std::vector<EngineMidiClip> build_engine_midi_clips(const TrackState& track, std::string_view report_track_id,
                                                    const TimelineState& state);

}  // namespace tovel_ui

#pragma once
// Standard MIDI File reader: formats 0 and 1 with a ticks-per-quarter-note division, turned into
// one import clip per track chunk (or per MIDI channel of a track whose notes use several).
// Positions are beats computed from ticks alone; tempo and signature events are read past.
#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "components/timeline/state/clip_records.h"

namespace tovel_ui {

struct MidiFileMarker {
  std::string text;  // trimmed, may be empty
  std::uint64_t tick = 0;
  float position = 0.0f;  // beats
  bool operator==(const MidiFileMarker&) const = default;
};

struct MidiImportClip {
  std::vector<MidiNote> notes;               // by start, pitch, id
  std::vector<ControllerLane> controller_lanes;  // non-empty; by kind, then controller number
  std::vector<SysExEvent> sysex_messages;    // file order
  std::vector<MidiFileMarker> markers;       // file order
  float length = 0.0f;                       // beats
  std::optional<std::string> name;
  bool has_channel = false;
  std::uint8_t channel = 0;  // 0..15; 0 when has_channel is false
  bool operator==(const MidiImportClip&) const = default;
};

enum class MidiFileErrorKind : std::uint8_t { Truncated, InvalidHeader, SmpteTiming, UnsupportedFormat };

struct MidiFileError {
  MidiFileErrorKind kind = MidiFileErrorKind::InvalidHeader;
  std::uint16_t format = 0;  // with UnsupportedFormat
  // "truncated MIDI chunk", "invalid MIDI header", ...
  std::string text() const;
  bool operator==(const MidiFileError&) const = default;
};

// Working state of one track chunk.
struct MidiTrackWork {
  struct PendingNote {
    std::uint64_t start_tick = 0;
    std::uint8_t velocity = 0;
  };
  std::uint64_t tick = 0;
  std::uint64_t end_tick = 0;
  std::optional<std::uint8_t> running_status;
  // Note-ons waiting for their note-off, last in first out, per channel * 128 + key.
  std::array<std::vector<PendingNote>, 16 * 128> pending;
  std::array<std::vector<ControllerLane>, 16> channel_lanes;
  std::vector<MidiNote> notes;
  std::vector<SysExEvent> sysex_messages;
  std::vector<MidiFileMarker> markers;
  std::optional<std::string> name;
};

// The whole file held in memory, parsed; a file is read whole or not at all.
std::expected<std::vector<MidiImportClip>, MidiFileError> parse_midi_bytes(std::span<const std::uint8_t> bytes);

// Reads and parses the file. A read failure or a refused file is written to standard error
// ("[MidiImport] read failed ..." / "[MidiImport] parse failed ...") and gives nothing.
std::optional<std::vector<MidiImportClip>> parse_midi_file(const std::filesystem::path& path);

// Reads one track chunk's events into `work`.
std::expected<void, MidiFileError> parse_midi_track_events(std::span<const std::uint8_t> track,
                                                           std::uint32_t ticks_per_quarter, MidiTrackWork& work);

// The track's clips: one per note channel (ascending), else one holding everything.
std::vector<MidiImportClip> split_track_by_channel(MidiTrackWork& work, float track_end_beats);

// Sorts notes and lanes, drops empty lanes and sets the length.
void finish_midi_import_clip(MidiImportClip& clip, float track_end_beats);

// Adds a point (or overwrites the value of one within 0.001 beat) on the lane of the kind and
// number, creating the lane when needed. Kinds 1 and 2 ignore the number.
void add_controller_point(std::vector<ControllerLane>& lanes, std::uint8_t kind, std::uint8_t number, float position,
                          float value);

// Adds every point of `other` through add_controller_point.
void merge_controller_lanes(std::vector<ControllerLane>& lanes, const std::vector<ControllerLane>& other);

// What a drop counts in a parsed file.
struct MidiImportSummary {
  std::uint64_t track_count = 0;
  std::uint64_t note_count = 0;
  std::uint64_t marker_count = 0;
  std::uint64_t controller_lane_count = 0;
  std::uint64_t controller_point_count = 0;
  std::uint64_t sysex_count = 0;
  bool operator==(const MidiImportSummary&) const = default;
};

// Track count = number of clips.
MidiImportSummary summarize_midi_import(const std::vector<MidiImportClip>& clips);

}  // namespace tovel_ui

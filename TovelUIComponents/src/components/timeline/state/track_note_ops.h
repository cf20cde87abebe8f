#pragma once
// Small model operations of the views: the instrument a MIDI track plays through, moving a track
// into a group, note lookups and note velocity/level writes, time-signature changes and the
// registry state of an asset's peaks.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "components/timeline/state/timeline_state.h"
#include "components/timeline/waveform_cache/peak_data.h"

namespace tovel_ui {

// An instrument track's own id; for a MIDI track routed to an existing instrument track, that
// track's id; none otherwise.
std::optional<std::string> instrument_track_id(std::span<const TrackState> tracks, std::string_view track_id);

// Makes the track the last child of the group track. True when its place or parent changed.
bool set_track_parent_folder(TimelineState& timeline, std::string_view track_id, std::string_view group_id);

// A copy of the note of the first MIDI clip with the id.
std::optional<MidiNote> find_midi_note(std::span<const TrackState> tracks, std::string_view clip_id,
                                       std::uint64_t note_id);

// 0 is written as 1, values above 127 as 127. Bumps the note edit counter.
void set_notes_velocity(std::vector<TrackState>& tracks, std::string_view clip_id, std::span<const std::uint64_t> note_ids,
                        std::uint8_t velocity);

// Writes the level block: first value = level (0..1), the next three moved by the same amount,
// the fifth 0, the flag set. Bumps the note edit counter.
void set_notes_level(std::vector<TrackState>& tracks, std::string_view clip_id, std::span<const std::uint64_t> note_ids,
                     float level);

// Nearest of 1, 2, 4, 8, 16, 32 (the smaller at a tie).
std::uint16_t snap_time_signature_denominator(std::uint32_t denominator) noexcept;

// Sets the point's signature (numerator 0 -> 1, at most 64; denominator snapped) and its default
// grouping, bumps the time-signature revision and keeps the signature at beat 0 in step.
// False when no point has the id.
bool set_time_signature(TimelineState& timeline, std::string_view point_id, std::uint32_t numerator,
                        std::uint32_t denominator);

namespace peak_state {
struct Absent {
  bool operator==(const Absent&) const = default;
};
struct Building {
  SharedPeakData peaks;  // what the entry holds so far (may be empty)
  std::uint64_t loaded = 0;
  std::uint64_t expected = 1;  // at least 1
};
struct Ready {
  SharedPeakData peaks;
};
struct Failed {
  std::string message;
};
}  // namespace peak_state
using PeakState = std::variant<peak_state::Absent, peak_state::Building, peak_state::Ready, peak_state::Failed>;

// The waveform cache registry's state of the asset's peaks, read under the registry's lock.
PeakState peak_state_of_asset(std::string_view asset_id);

}  // namespace tovel_ui

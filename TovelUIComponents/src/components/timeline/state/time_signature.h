#pragma once
// Ordering of tempo points, the time signature in force at a beat, and the install of a song-text
// list into the timeline.
#include <string_view>
#include <utility>
#include <vector>

#include "components/timeline/state/timeline_records.h"

namespace tovel_ui {

struct TimelineState;

// The point in force at `beat` (negative counts as 0): the last point whose beat is at most
// beat + 0.000001, the first point when none is, or the implied 4/4 at beat 0 ("implicit-4-4")
// when there are no points. `points` are sorted by beat.
TimeSignaturePoint time_signature_at_beat(const std::vector<TimeSignaturePoint>& points, double beat);

// Stable sort by beat, ascending. A point moves before another only when that one's beat is
// greater, so a NaN beat keeps its place and no point crosses it.
void sort_tempo_points_by_beat(std::vector<TempoPoint>& points);

// The text an event shows: chord text, lyric text or section title.
std::string_view song_text_event_text(const SongTextEvent& event) noexcept;

// Rank of an event's kind at equal positions: section 0, chord 1, lyric line 2.
int song_text_kind_rank(const SongTextEvent& event) noexcept;

// Stable sort by position (total order of floating-point values), kind rank, then id (bytes).
void sort_song_text_events(std::vector<SongTextEvent>& events);

// Drops events at a negative or non-finite position or with a blank text, renames repeated ids
// to id + ":duplicate-" + n (n = 2, 3, ... not yet seen), sorts, installs the list with its
// per-kind index lists, counts one song-text revision and keeps only the selected ids that
// still name an event.
void install_song_text_events(TimelineState& state, std::vector<SongTextEvent> events);

// The song-text editors' name for the same install.
inline void set_song_text_events(TimelineState& state, std::vector<SongTextEvent> events) {
  install_song_text_events(state, std::move(events));
}

}  // namespace tovel_ui

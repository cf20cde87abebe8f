#pragma once
// Song text events of the project payload, with the older cue form of versions 24 to 26.
#include <cstdint>
#include <string>
#include <vector>

#include "components/timeline/state/timeline_records.h"
#include "project/format/payload_reader.h"

namespace tovel_ui {

struct LegacySongTextCue {
  std::string id;
  double beat = 0.0;
  std::string chord;
  std::string lyric;
  bool operator==(const LegacySongTextCue&) const = default;
};

inline constexpr std::uint32_t kSongTextSince = 24;
inline constexpr std::uint32_t kSongTextEventsSince = 27;

ProjectResult<SongTextEvent> read_song_text_event(PayloadReader& reader);
ProjectResult<LegacySongTextCue> read_legacy_song_text_cue(PayloadReader& reader);
// Appends the chord and/or lyric event a cue becomes (none when both texts are blank).
void split_legacy_song_text_cue(const LegacySongTextCue& cue, std::vector<SongTextEvent>& events);
// The document's song-text list: cues for versions 24 to 26, events from 27, nothing before 24.
ProjectResult<std::vector<SongTextEvent>> read_song_text_events(PayloadReader& reader, std::uint32_t version);

}  // namespace tovel_ui

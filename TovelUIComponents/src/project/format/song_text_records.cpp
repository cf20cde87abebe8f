#include "project/format/song_text_records.h"

#include <utility>

#include "common/text.h"

namespace tovel_ui {

namespace {

ProjectResult<LyricSyllable> read_syllable(PayloadReader& r) {
  LyricSyllable s;
  TOVEL_TRY_READ(s.text, r.take_string());
  TOVEL_TRY_READ(s.beat, r.take_f64());
  TOVEL_TRY_READ(s.length, r.take_option_f64());
  return s;
}

bool is_blank(std::string_view text) { return hb::trim_unicode_ws(text).empty(); }

song_text_kind::Lyric plain_lyric(std::string text) {
  song_text_kind::Lyric lyric;
  lyric.text = std::move(text);
  return lyric;
}

}  // namespace

ProjectResult<SongTextEvent> read_song_text_event(PayloadReader& reader) {
  SongTextEvent e;
  TOVEL_TRY_READ(e.id, reader.take_string());
  TOVEL_TRY_READ(e.beat, reader.take_f64());
  std::uint8_t tag = 0;
  TOVEL_TRY_READ(tag, reader.take_u8());
  switch (tag) {
    case 0: {
      song_text_kind::Chord chord;
      TOVEL_TRY_READ(chord.text, reader.take_string());
      e.kind = std::move(chord);
      break;
    }
    case 1: {
      song_text_kind::Lyric lyric;
      TOVEL_TRY_READ(lyric.text, reader.take_string());
      TOVEL_TRY_READ(lyric.syllable_mode, reader.take_u8());
      if (lyric.syllable_mode >= 2) {
        return std::unexpected(ProjectFileError::bad_tag("bad lyric syllable mode tag ", lyric.syllable_mode));
      }
      TOVEL_TRY_READ(lyric.lyric_flag, reader.take_bool());
      TOVEL_TRY_READ(lyric.length, reader.take_option_f64());
      std::uint32_t count = 0;
      TOVEL_TRY_READ(count, reader.take_count({100000, 13, "invalid Song Text syllable count"}));
      TOVEL_TRY_READ(lyric.syllables, reader.take_items(count, 13, read_syllable));
      e.kind = std::move(lyric);
      break;
    }
    case 2: {
      song_text_kind::Section section;
      TOVEL_TRY_READ(section.name, reader.take_string());
      TOVEL_TRY_READ(section.section_type, reader.take_u8());
      if (section.section_type >= 8) {
        return std::unexpected(ProjectFileError::bad_tag("bad song section type tag ", section.section_type));
      }
      TOVEL_TRY_READ(section.detail, reader.take_string());
      e.kind = std::move(section);
      break;
    }
    default:
      return std::unexpected(ProjectFileError::bad_tag("bad song text event kind tag ", tag));
  }
  return e;
}

ProjectResult<LegacySongTextCue> read_legacy_song_text_cue(PayloadReader& reader) {
  LegacySongTextCue cue;
  TOVEL_TRY_READ(cue.id, reader.take_string());
  TOVEL_TRY_READ(cue.beat, reader.take_f64());
  TOVEL_TRY_READ(cue.chord, reader.take_string());
  TOVEL_TRY_READ(cue.lyric, reader.take_string());
  return cue;
}

void split_legacy_song_text_cue(const LegacySongTextCue& cue, std::vector<SongTextEvent>& events) {
  const bool chord = !is_blank(cue.chord);
  const bool lyric = !is_blank(cue.lyric);
  if (chord && lyric) {
    events.push_back({cue.id + ":chord", cue.beat, song_text_kind::Chord{cue.chord}});
    events.push_back({cue.id + ":lyric", cue.beat, plain_lyric(cue.lyric)});
  } else if (chord) {
    events.push_back({cue.id, cue.beat, song_text_kind::Chord{cue.chord}});
  } else if (lyric) {
    events.push_back({cue.id, cue.beat, plain_lyric(cue.lyric)});
  }
}

ProjectResult<std::vector<SongTextEvent>> read_song_text_events(PayloadReader& reader, std::uint32_t version) {
  std::vector<SongTextEvent> events;
  if (version < kSongTextSince) return events;
  if (version < kSongTextEventsSince) {
    std::uint32_t count = 0;
    TOVEL_TRY_READ(count, reader.take_count({1000000, 20, "invalid legacy Song Text cue count"}));
    events.reserve(reader.reservable(count, 20));
    for (std::uint32_t i = 0; i < count; ++i) {
      LegacySongTextCue cue;
      TOVEL_TRY_READ(cue, read_legacy_song_text_cue(reader));
      split_legacy_song_text_cue(cue, events);
    }
    return events;
  }
  std::uint32_t count = 0;
  TOVEL_TRY_READ(count, reader.take_count({1000000, 17, "invalid Song Text event count"}));
  TOVEL_TRY_READ(events, reader.take_items(count, 17, read_song_text_event));
  return events;
}

}  // namespace tovel_ui

#include "project/io/song_text_record_writer.h"

#include <variant>

namespace tovel_ui {

void write_song_text_event(PayloadWriter& writer, const SongTextEvent& event) {
  writer.write_string(event.id);
  writer.write_f64(event.beat);
  if (const auto* chord = std::get_if<song_text_kind::Chord>(&event.kind)) {
    writer.write_u8(0);
    writer.write_string(chord->text);
  } else if (const auto* lyric = std::get_if<song_text_kind::Lyric>(&event.kind)) {
    writer.write_u8(1);
    writer.write_string(lyric->text);
    writer.write_u8(lyric->syllable_mode);
    writer.write_bool(lyric->lyric_flag);
    writer.write_option_f64(lyric->length);
    writer.write_list(lyric->syllables, [](PayloadWriter& w, const LyricSyllable& s) {
      w.write_string(s.text);
      w.write_f64(s.beat);
      w.write_option_f64(s.length);
    });
  } else {
    const auto& section = std::get<song_text_kind::Section>(event.kind);
    writer.write_u8(2);
    writer.write_string(section.name);
    writer.write_u8(section.section_type);
    writer.write_string(section.detail);
  }
}

void write_song_text_events(PayloadWriter& writer, const std::vector<SongTextEvent>& events) {
  writer.write_list(events, write_song_text_event);
}

void write_audio_connection(PayloadWriter& writer, const ProjectAudioConnection& c) {
  writer.write_string(c.id);
  writer.write_string(c.name);
  writer.write_string(c.direction);
  writer.write_string(c.channel_layout);
  writer.write_u32(c.channel_count);
  writer.write_option_string(c.device);
  writer.write_bool(c.enabled);
  writer.write_list(c.port_map, [](PayloadWriter& w, const ProjectConnectionPortMap& m) {
    w.write_u32(m.slot);
    w.write_string(m.device_id);
    w.write_string(m.label);
    w.write_u32(m.channel);
  });
}

void write_audio_connections(PayloadWriter& writer, const std::vector<ProjectAudioConnection>& connections) {
  writer.write_list(connections, write_audio_connection);
}

}  // namespace tovel_ui

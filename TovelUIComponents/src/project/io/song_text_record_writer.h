#pragma once
// Writers of the song-text events and the audio connections, fields as held.
#include <vector>

#include "components/timeline/state/timeline_records.h"
#include "project/format/connection_records.h"
#include "project/io/payload_writer.h"

namespace tovel_ui {

void write_song_text_event(PayloadWriter& writer, const SongTextEvent& event);
// u32 count, then the events.
void write_song_text_events(PayloadWriter& writer, const std::vector<SongTextEvent>& events);
void write_audio_connection(PayloadWriter& writer, const ProjectAudioConnection& connection);
// u32 count, then the connections.
void write_audio_connections(PayloadWriter& writer, const std::vector<ProjectAudioConnection>& connections);

}  // namespace tovel_ui

#include "components/timeline/midi_import/midi_file_json.h"

#include "common/json_writer.h"

namespace tovel_ui {

namespace {
// The f32 value printed exactly as its double.
void write_f32(hb::JsonWriter& w, std::string_view key, float v) { w.field(key, static_cast<double>(v)); }
}  // namespace

std::string midi_import_clips_json(const std::vector<MidiImportClip>& clips) {
  std::string out;
  hb::JsonWriter w(out);
  w.begin_object().key("clips").begin_array();
  for (const auto& clip : clips) {
    w.begin_object();
    if (clip.name) {
      w.field("name", *clip.name);
    } else {
      w.null_field("name");
    }
    w.field("hasChannel", clip.has_channel);
    w.field("channel", static_cast<unsigned>(clip.channel));
    write_f32(w, "length", clip.length);
    w.key("notes").begin_array();
    for (const auto& n : clip.notes) {
      w.begin_object();
      write_f32(w, "start", n.start_beat);
      write_f32(w, "length", n.length_beats);
      w.field("pitch", static_cast<unsigned>(n.pitch));
      w.field("velocity", static_cast<unsigned>(n.velocity));
      w.field("channel", static_cast<unsigned>(n.channel));
      w.end_object();
    }
    w.end_array();
    w.key("controllerLanes").begin_array();
    for (const auto& lane : clip.controller_lanes) {
      w.begin_object();
      w.field("kind", static_cast<unsigned>(lane.kind));
      w.field("number", static_cast<unsigned>(lane.controller));
      write_f32(w, "height", lane.height);
      w.key("points").begin_array();
      for (const auto& p : lane.points) {
        w.begin_object();
        write_f32(w, "position", p.beat);
        write_f32(w, "value", p.value);
        w.end_object();
      }
      w.end_array();
      w.end_object();
    }
    w.end_array();
    w.key("sysex").begin_array();
    for (const auto& s : clip.sysex_messages) {
      w.begin_object();
      w.field("tick", s.tick);
      write_f32(w, "position", s.beat);
      w.field("escape", s.kind == 1);
      w.key("data").begin_array();
      for (auto b : s.data) w.value(static_cast<unsigned>(b));
      w.end_array();
      w.end_object();
    }
    w.end_array();
    w.key("markers").begin_array();
    for (const auto& m : clip.markers) {
      w.begin_object();
      w.field("text", m.text);
      w.field("tick", m.tick);
      write_f32(w, "position", m.position);
      w.end_object();
    }
    w.end_array();
    w.end_object();
  }
  w.end_array().end_object();
  return out;
}

std::string midi_file_error_json(const MidiFileError& error) {
  std::string out;
  hb::JsonWriter w(out);
  w.begin_object().field("error", error.text()).end_object();
  return out;
}

}  // namespace tovel_ui

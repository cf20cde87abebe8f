#include "project/io/clip_records.h"

#include "project/io/note_record_writer.h"

namespace tovel_ui {
namespace {

template <class Media>
void write_media_content(PayloadWriter& w, const Media& media) {
  w.write_string(media.asset_id);
  w.write_option_path(media.media_path);
}

struct ContentWriter {
  PayloadWriter& w;
  void operator()(const project_clip_content::Empty&) const {}
  void operator()(const project_clip_content::Audio& audio) const { write_media_content(w, audio); }
  void operator()(const project_clip_content::Video& video) const { write_media_content(w, video); }
  void operator()(const project_clip_content::Midi& midi) const {
    w.write_list(midi.notes, write_project_note);
    w.write_list(midi.controller_lanes, write_controller_lane);
    w.write_list(midi.sysex_events, write_sysex_event);
    w.write_list(midi.articulation_points, [](PayloadWriter& pw, const ArticulationPoint& p) {
      pw.write_f32(p.beat);
      pw.write_u8(p.articulation);
    });
  }
  void operator()(const project_clip_content::Recording& rec) const {
    w.write_string(rec.asset_id);
    w.write_path(rec.path);
    w.write_option_path(rec.second_path);
    w.write_string(rec.sample_format);
    w.write_u32(rec.sample_rate);
    w.write_u32(rec.channels);
    w.write_u64(rec.value_1);
    w.write_u64(rec.value_2);
  }
};

}  // namespace

void write_clip_settings(PayloadWriter& w, const ClipSettings& s) {
  w.write_u8(s.stretch_mode);
  w.write_u8(s.stretch_variant);
  w.write_u32(s.sample_rate);
  w.write_u32(s.second_sample_rate);
  w.write_u64(s.source_frames);
  w.write_u64(s.source_start_frame);
  w.write_u64(s.source_end_frame);
  w.write_f64(s.setting_8);
  w.write_f64(s.setting_9);
  w.write_f64(s.time_ratio);
  w.write_option_f64(s.source_bpm);
  w.write_option_f64(s.target_bpm);
  w.write_bool(s.preserve_pitch);
  w.write_f32(s.pitch_semitones);
  w.write_bool(s.flag_15);
  w.write_bool(s.flag_16);
  w.write_f32(s.setting_17);
  w.write_bool(s.reverse);
  w.write_bool(s.flag_19);
  w.write_f32(s.fade_in_length);
  w.write_f32(s.fade_out_length);
  w.write_f32(s.setting_22);
  w.write_f32(s.setting_23);
  w.write_list(s.warp_markers, [](PayloadWriter& pw, const WarpMarker& m) {
    pw.write_u64(m.id);
    pw.write_u64(m.source_sample);
    pw.write_f64(m.timeline_beat);
    pw.write_bool(m.locked);
  });
}

void write_project_clip(PayloadWriter& w, const ProjectClip& clip) {
  w.write_string(clip.id);
  w.write_string(clip.name);
  w.write_f64(clip.start_beat);
  w.write_f64(clip.length_beats);
  w.write_f32(clip.offset_beats);
  w.write_f32(clip.gain);
  w.write_bool(clip.muted);
  w.write_u8(static_cast<std::uint8_t>(clip.content.index()));
  std::visit(ContentWriter{w}, clip.content);
  write_clip_settings(w, clip.settings);
}

void write_project_automation_lane(PayloadWriter& w, const ProjectAutomationLane& lane) {
  w.write_string(lane.id);
  w.write_string(lane.name);
  w.write_bool(lane.visible);
  w.write_u8(lane.target_kind);
  w.write_string(lane.insert_id);
  w.write_string(lane.parameter_id);
  w.write_string(lane.parameter_name);
  w.write_string(lane.send_id);
  w.write_bool(lane.enabled);
  w.write_list(lane.points, [](PayloadWriter& pw, const ProjectAutomationPoint& p) {
    pw.write_f32(p.beat);
    pw.write_f32(p.value);
    pw.write_u8(p.curve);
    pw.write_f32(p.tension);
  });
}

}  // namespace tovel_ui

#include "project/io/track_records.h"

#include "components/timeline/state/track_clip_ops.h"
#include "project/format/note_records.h"
#include "project/io/clip_records.h"
#include "project/io/insert_record_writer.h"
#include "project/io/instrument_records.h"

namespace tovel_ui {
namespace {

struct OutputPayloadWriter {
  PayloadWriter& w;
  void operator()(const track_output::Master&) const {}
  void operator()(const track_output::None&) const {}
  void operator()(const track_output::ToTrack& out) const { w.write_string(out.track_id); }
  void operator()(const track_output::ToInstrumentTrack& out) const { w.write_string(out.track_id); }
  void operator()(const track_output::ToChannel& out) const {
    w.write_string(out.text);
    w.write_u32(out.number);
  }
};

void write_midi_input(PayloadWriter& w, const TrackMidiInput& input) {
  if (const auto* device = std::get_if<track_midi_input::Device>(&input)) {
    w.write_u8(2);
    w.write_string(device->name);
  } else {
    w.write_u8(std::holds_alternative<track_midi_input::AllInputs>(input) ? 1 : 0);
  }
}

void write_text_list(PayloadWriter& w, const std::vector<std::string>& texts) {
  w.write_list(texts, [](PayloadWriter& pw, const std::string& text) { pw.write_string(text); });
}

}  // namespace

void write_project_track(PayloadWriter& w, const ProjectTrack& track) {
  w.write_string(track.id);
  w.write_string(track.name);
  w.write_u8(static_cast<std::uint8_t>(track.kind));
  w.write_option_string(track.parent_id);
  w.write_bool(track.collapsed);
  w.write_string(track.color);
  w.write_f32(track.volume);
  w.write_f32(track.pan);
  w.write_bool(track.muted);
  w.write_bool(track.solo);
  w.write_bool(track.armed);
  w.write_u8(static_cast<std::uint8_t>(track.input_monitor));
  w.write_option_string(track.input_source);
  w.write_u8(track_output_tag(track.output));
  std::visit(OutputPayloadWriter{w}, track.output);
  w.write_u8(track.audio_format);
  write_midi_input(w, track.midi_input);
  std::optional<std::uint8_t> channel = track.midi_channel;
  if (channel) *channel = clamp_stored_note_channel(*channel);
  w.write_option_u8(channel);
  w.write_bool(track.keep_note_channels);
  const auto* to_track = std::get_if<track_output::ToTrack>(&track.output);
  w.write_option_string(to_track ? std::optional<std::string>(to_track->track_id) : std::nullopt);
  w.write_list(track.sends, [](PayloadWriter& pw, const ProjectSend& send) {
    pw.write_string(send.id);
    pw.write_string(send.return_track_id);
    pw.write_bool(send.enabled);
    pw.write_bool(send.pre_fader);
    pw.write_f32(send.level);
  });
  w.write_list(track.inserts, write_insert_slot);
  w.write_list(track.automation_lanes, write_project_automation_lane);
  w.write_list(track.clips, write_project_clip);
  w.write_option_f32(track.height);
  write_soundfont_settings(w, track.soundfont);
  w.write_bool(track.automation_read);
  write_track_instrument(w, track.instrument);
  w.write_option(track.ara_binding, [](PayloadWriter& pw, const ProjectAraBinding& ara) {
    pw.write_string(ara.text_1);
    pw.write_string(ara.text_2);
    pw.write_string(ara.text_3);
  });
  w.write_u8(track.timebase);
  w.write_list(track.takes, [](PayloadWriter& pw, const ProjectTake& take) {
    pw.write_string(take.id);
    pw.write_string(take.name);
    pw.write_string(take.clip_id);
    pw.write_bool(take.active);
    pw.write_string(take.recorded_at);
  });
  w.write_bool(track.takes_expanded);
  const MpeTrackConfiguration mpe = normalize_mpe_configuration(track.mpe);
  w.write_u8(static_cast<std::uint8_t>(track.mpe.mode));
  w.write_u8(mpe.member_channels);
  w.write_f32(mpe.member_pitch_range);
  w.write_f32(mpe.manager_pitch_range);
  w.write_option(track.freeze, [](PayloadWriter& pw, const ProjectFreezeState& freeze) {
    pw.write_string(freeze.render_path);
    pw.write_string(freeze.frozen_clip_id);
    write_text_list(pw, freeze.muted_clip_ids);
    write_text_list(pw, freeze.disabled_insert_ids);
  });
}

}  // namespace tovel_ui

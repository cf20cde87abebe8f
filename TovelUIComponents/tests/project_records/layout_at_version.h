#pragma once
// A second encoder of the clip, lane and track records, written from the file tables, that lays
// a record out as a file of any version 1..48 would; and the value such a file reads back as
// (every field the version lacks at its default). Nested records whose own layout changes
// between versions (notes, insert slots) are written only where the newest layout applies.
#include <cstdint>
#include <variant>

#include "project/format/track_records.h"
#include "project/io/clip_records.h"
#include "project/io/insert_record_writer.h"
#include "project/io/instrument_records.h"
#include "project/io/note_record_writer.h"
#include "project/io/payload_writer.h"
#include "project/io/track_records.h"

namespace tovel_ui::record_test {

inline constexpr std::uint32_t kInsertLayoutStable = 36;

inline bool content_stored_at(const ProjectClipContent& content, std::uint32_t v) {
  if (std::holds_alternative<project_clip_content::Recording>(content)) return v >= kClipRecordingSince;
  if (std::holds_alternative<project_clip_content::Video>(content)) return v >= kClipVideoSince;
  return true;
}

inline ProjectClip clip_at(std::uint32_t v, ProjectClip clip) {
  if (auto* midi = std::get_if<project_clip_content::Midi>(&clip.content)) {
    if (v < kProjectFormatVersion) midi->notes.clear();
    if (v < kMidiControllerLanesSince) midi->controller_lanes.clear();
    if (v < kControllerPointIdSince) {
      for (auto& lane : midi->controller_lanes) lane.points.clear();
    }
    if (v < kMidiSysExSince) midi->sysex_events.clear();
    if (v < kMidiArticulationsSince) midi->articulation_points.clear();
    for (auto& p : midi->articulation_points) p.id = 0;
  }
  if (v < kClipSettingsSince) clip.settings = ClipSettings{};
  clip.settings.length_fitted = false;
  return clip;
}

inline void write_clip_at(PayloadWriter& w, std::uint32_t v, const ProjectClip& clip) {
  w.write_string(clip.id);
  w.write_string(clip.name);
  w.write_f64(clip.start_beat);
  w.write_f64(clip.length_beats);
  w.write_f32(clip.offset_beats);
  w.write_f32(clip.gain);
  w.write_bool(clip.muted);
  w.write_u8(static_cast<std::uint8_t>(clip.content.index()));
  if (const auto* midi = std::get_if<project_clip_content::Midi>(&clip.content)) {
    w.write_list(midi->notes, write_project_note);
    if (v >= kMidiControllerLanesSince) w.write_list(midi->controller_lanes, write_controller_lane);
    if (v >= kMidiSysExSince) w.write_list(midi->sysex_events, write_sysex_event);
    if (v >= kMidiArticulationsSince) {
      w.write_list(midi->articulation_points, [](PayloadWriter& pw, const ArticulationPoint& p) {
        pw.write_f32(p.beat);
        pw.write_u8(p.articulation);
      });
    }
  } else {
    // The other payloads have one layout; the newest writer lays them out.
    PayloadWriter whole;
    ProjectClip bare = clip;
    bare.id.clear();
    bare.name.clear();
    write_project_clip(whole, bare);
    PayloadWriter settings;
    write_clip_settings(settings, clip.settings);
    const auto& b = whole.bytes();
    const std::size_t head = 4 + 4 + 8 + 8 + 4 + 4 + 1 + 1;
    for (std::size_t i = head; i < b.size() - settings.size(); ++i) w.write_u8(b[i]);
  }
  if (v >= kClipSettingsSince) write_clip_settings(w, clip.settings);
}

inline ProjectAutomationLane lane_at(std::uint32_t v, ProjectAutomationLane lane) {
  if (v < kAutomationTargetSince) {
    const bool visible = lane.visible;
    auto points = lane.points;
    ProjectAutomationLane fresh;
    fresh.id = lane.id;
    fresh.name = lane.name;
    lane = fresh;
    lane.visible = visible;
    lane.points = points;
    for (auto& p : lane.points) p.curve = 0;
  }
  if (v < kAutomationTensionSince) {
    for (auto& p : lane.points) p.tension = 0.0f;
  }
  return lane;
}

inline void write_lane_at(PayloadWriter& w, std::uint32_t v, const ProjectAutomationLane& lane) {
  w.write_string(lane.id);
  w.write_string(lane.name);
  w.write_bool(lane.visible);
  if (v >= kAutomationTargetSince) {
    w.write_u8(lane.target_kind);
    w.write_string(lane.insert_id);
    w.write_string(lane.parameter_id);
    w.write_string(lane.parameter_name);
    w.write_string(lane.send_id);
    w.write_bool(lane.enabled);
  }
  w.write_list(lane.points, [v](PayloadWriter& pw, const ProjectAutomationPoint& p) {
    pw.write_f32(p.beat);
    pw.write_f32(p.value);
    if (v >= kAutomationTargetSince) pw.write_u8(p.curve);
    if (v >= kAutomationTensionSince) pw.write_f32(p.tension);
  });
}

// Routing of files before version 3, by kind.
inline void kind_routing(ProjectTrack& t) {
  const bool midi = t.kind == TrackKind::Midi;
  t.output = midi ? TrackOutput{track_output::None{}} : TrackOutput{track_output::Master{}};
  t.midi_input = (midi || t.kind == TrackKind::Instrument) ? TrackMidiInput{track_midi_input::AllInputs{}}
                                                           : TrackMidiInput{track_midi_input::None{}};
}

inline ProjectTrack track_at(std::uint32_t v, ProjectTrack t) {
  const ProjectTrack defaults;
  if (v < kTrackParentSince) t.parent_id.reset();
  if (v < kTrackCollapsedSince) t.collapsed = false;
  if (v < kTrackRoutingSince) {
    const auto* to_track = std::get_if<track_output::ToTrack>(&t.output);
    const std::optional<TrackOutput> kept = to_track ? std::optional<TrackOutput>(*to_track) : std::nullopt;
    kind_routing(t);
    if (kept) t.output = *kept;
    t.audio_format = 1;
    t.midi_channel.reset();
    t.legacy_input.reset();
    t.input_source.reset();
  } else if (v <= kTrackLegacyInputUntil) {
    if (!t.legacy_input) t.legacy_input = LegacyTrackInput{};
    t.input_source.reset();
  } else {
    t.legacy_input.reset();
  }
  if (v < kTrackKeepNoteChannelsSince) t.keep_note_channels = false;
  if (v < kInsertLayoutStable) t.inserts.clear();
  std::erase_if(t.clips, [v](const ProjectClip& c) { return !content_stored_at(c.content, v); });
  for (auto& c : t.clips) c = clip_at(v, c);
  for (auto& l : t.automation_lanes) l = lane_at(v, l);
  if (v < kTrackHeightSince) t.height.reset();
  if (v < kSoundfontSettingsSince) {
    t.soundfont.reset();
  } else if (v < kSoundfontEnvelopeSince && t.soundfont) {
    t.soundfont->envelope = SoundfontEnvelope{};
    t.soundfont->quality = SoundfontQuality::Standard;
  }
  if (v < kTrackAutomationReadSince) t.automation_read = true;
  if (v < kTrackInstrumentSince) {
    t.instrument.reset();
  } else if (v < kInstrumentParamsSince && t.instrument) {
    t.instrument->params = default_track_instrument_record().params;
  }
  if (v < kTrackAraBindingSince) t.ara_binding.reset();
  if (v < kTrackTimebaseSince) t.timebase = 0;
  if (v < kTrackTakesSince) {
    t.takes.clear();
    t.takes_expanded = false;
  }
  if (v < kTrackMpeSince) t.mpe = defaults.mpe;
  if (v < kTrackFreezeSince) t.freeze.reset();
  return t;
}

inline void write_track_at(PayloadWriter& w, std::uint32_t v, const ProjectTrack& t) {
  w.write_string(t.id);
  w.write_string(t.name);
  w.write_u8(static_cast<std::uint8_t>(t.kind));
  if (v >= kTrackParentSince) w.write_option_string(t.parent_id);
  if (v >= kTrackCollapsedSince) w.write_bool(t.collapsed);
  w.write_string(t.color);
  w.write_f32(t.volume);
  w.write_f32(t.pan);
  w.write_bool(t.muted);
  w.write_bool(t.solo);
  w.write_bool(t.armed);
  w.write_u8(static_cast<std::uint8_t>(t.input_monitor));
  const auto* to_track = std::get_if<track_output::ToTrack>(&t.output);
  if (v >= kTrackRoutingSince) {
    if (v <= kTrackLegacyInputUntil) {
      const LegacyTrackInput in = t.legacy_input.value_or(LegacyTrackInput{});
      w.write_u8(in.tag);
      if (in.tag >= 2) w.write_string(in.text);
      if (in.tag == 2) w.write_u32(in.number);
      if (in.tag == 4) w.write_list(in.numbers, [](PayloadWriter& pw, std::uint32_t n) { pw.write_u32(n); });
    } else {
      w.write_option_string(t.input_source);
    }
    // The newest writer lays out output, audio format, MIDI input and channel.
    PayloadWriter whole;
    ProjectTrack bare;
    bare.output = t.output;
    bare.audio_format = t.audio_format;
    bare.midi_input = t.midi_input;
    bare.midi_channel = t.midi_channel;
    write_project_track(whole, bare);
    const auto& b = whole.bytes();
    const std::size_t start = 4 + 4 + 1 + 1 + 1 + 4 + 4 + 4 + 3 + 1 + 1;
    std::size_t end = start + 1;
    if (to_track) end += 4 + to_track->track_id.size();
    if (const auto* ch = std::get_if<track_output::ToChannel>(&t.output)) end += 4 + ch->text.size() + 4;
    if (const auto* it = std::get_if<track_output::ToInstrumentTrack>(&t.output)) end += 4 + it->track_id.size();
    end += 1 + 1;
    if (const auto* d = std::get_if<track_midi_input::Device>(&t.midi_input)) end += 4 + d->name.size();
    end += t.midi_channel ? 2 : 1;
    for (std::size_t i = start; i < end; ++i) w.write_u8(b[i]);
    if (v >= kTrackKeepNoteChannelsSince) w.write_bool(t.keep_note_channels);
    // From version 3 on the legacy output name is read and dropped: older layouts carry a text
    // that must not matter, the newest one what the writer writes.
    if (v < kProjectFormatVersion) {
      w.write_option_string(std::optional<std::string>("ignored"));
    } else {
      w.write_option_string(to_track ? std::optional<std::string>(to_track->track_id) : std::nullopt);
    }
  } else {
    w.write_option_string(to_track ? std::optional<std::string>(to_track->track_id) : std::nullopt);
  }
  w.write_list(t.sends, [](PayloadWriter& pw, const ProjectSend& s) {
    pw.write_string(s.id);
    pw.write_string(s.return_track_id);
    pw.write_bool(s.enabled);
    pw.write_bool(s.pre_fader);
    pw.write_f32(s.level);
  });
  w.write_list(t.inserts, write_insert_slot);
  w.write_list(t.automation_lanes, [v](PayloadWriter& pw, const ProjectAutomationLane& l) { write_lane_at(pw, v, l); });
  w.write_list(t.clips, [v](PayloadWriter& pw, const ProjectClip& c) { write_clip_at(pw, v, c); });
  if (v >= kTrackHeightSince) w.write_option_f32(t.height);
  if (v >= kSoundfontEnvelopeSince) {
    write_soundfont_settings(w, t.soundfont);
  } else if (v >= kSoundfontSettingsSince) {
    PayloadWriter full;
    write_soundfont_settings(full, t.soundfont);
    const auto& b = full.bytes();
    const std::size_t tail = t.soundfont ? 16 + 4 + soundfont_quality_name(t.soundfont->quality).size() : 0;
    for (std::size_t i = 0; i < b.size() - tail; ++i) w.write_u8(b[i]);
  }
  if (v >= kTrackAutomationReadSince) w.write_bool(t.automation_read);
  if (v >= kInstrumentParamsSince) {
    write_track_instrument(w, t.instrument);
  } else if (v >= kTrackInstrumentSince) {
    PayloadWriter full;
    write_track_instrument(full, t.instrument);
    std::size_t tail = 0;
    if (t.instrument) {
      tail = 4;
      for (const auto& p : t.instrument->params) tail += 4 + p.name.size() + 4;
    }
    const auto& b = full.bytes();
    for (std::size_t i = 0; i < b.size() - tail; ++i) w.write_u8(b[i]);
  }
  if (v >= kTrackAraBindingSince) {
    w.write_option(t.ara_binding, [](PayloadWriter& pw, const ProjectAraBinding& a) {
      pw.write_string(a.text_1);
      pw.write_string(a.text_2);
      pw.write_string(a.text_3);
    });
  }
  if (v >= kTrackTimebaseSince) w.write_u8(t.timebase);
  if (v >= kTrackTakesSince) {
    w.write_list(t.takes, [](PayloadWriter& pw, const ProjectTake& k) {
      pw.write_string(k.id);
      pw.write_string(k.name);
      pw.write_string(k.clip_id);
      pw.write_bool(k.active);
      pw.write_string(k.recorded_at);
    });
    w.write_bool(t.takes_expanded);
  }
  if (v >= kTrackMpeSince) {
    w.write_u8(static_cast<std::uint8_t>(t.mpe.mode));
    w.write_u8(t.mpe.member_channels);
    w.write_f32(t.mpe.member_pitch_range);
    w.write_f32(t.mpe.manager_pitch_range);
  }
  if (v >= kTrackFreezeSince) {
    w.write_option(t.freeze, [](PayloadWriter& pw, const ProjectFreezeState& f) {
      pw.write_string(f.render_path);
      pw.write_string(f.frozen_clip_id);
      for (const auto* ids : {&f.muted_clip_ids, &f.disabled_insert_ids}) {
        pw.write_list(*ids, [](PayloadWriter& ppw, const std::string& s) { ppw.write_string(s); });
      }
    });
  }
}

}  // namespace tovel_ui::record_test

#include "project/format/project_document_json.h"

#include "common/json_writer.h"
#include "common/text.h"

namespace tovel_ui {

namespace {

using hb::JsonWriter;

std::string hex(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (auto b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

template <class T, class F>
void list(JsonWriter& w, std::string_view key, const std::vector<T>& items, F&& each) {
  w.key(key).begin_array();
  for (const auto& item : items) each(w, item);
  w.end_array();
}

template <class T>
void opt(JsonWriter& w, std::string_view key, const std::optional<T>& v) {
  w.key(key);
  if (v) {
    w.value(*v);
  } else {
    w.null();
  }
}

void opt_path(JsonWriter& w, std::string_view key, const std::optional<std::filesystem::path>& v) {
  w.key(key);
  if (v) {
    w.value(hb::path_to_text(*v));
  } else {
    w.null();
  }
}

void u8(JsonWriter& w, std::string_view key, std::uint8_t v) { w.field(key, static_cast<unsigned>(v)); }

void strings(JsonWriter& w, std::string_view key, const std::vector<std::string>& items) {
  list(w, key, items, [](JsonWriter& jw, const std::string& s) { jw.value(s); });
}

void points(JsonWriter& w, std::string_view key, const std::vector<ExpressionPoint>& items) {
  list(w, key, items, [](JsonWriter& jw, const ExpressionPoint& p) {
    jw.begin_object().field("position", p.position).field("value", p.value);
    u8(jw, "interpolation", p.interpolation);
    jw.end_object();
  });
}

void insert_slot(JsonWriter& w, const ProjectInsertSlot& s) {
  w.begin_object().field("id", s.id).field("position", s.position).field("bypassed", s.bypassed);
  list(w, "enabled_audio_output_channels", s.enabled_audio_output_channels,
       [](JsonWriter& jw, std::uint8_t c) { jw.value(static_cast<unsigned>(c)); });
  w.field("multi_output_expanded", s.multi_output_expanded);
  u8(w, "role", insert_role_tag(s.role));
  w.key("plugin");
  if (!s.plugin) {
    w.null();
  } else {
    const auto& p = *s.plugin;
    w.begin_object().field("instance_id", p.instance_id);
    u8(w, "format", plugin_format_code(p.format));
    opt_path(w, "module_path", p.module_path);
    w.field("class_id", p.class_id).field("display_name", p.display_name).field("class_id_copy", p.class_id_copy);
    w.key("format_copy");
    if (p.format_copy) {
      w.value(static_cast<unsigned>(plugin_format_code(*p.format_copy)));
    } else {
      w.null();
    }
    w.field("state", hex(p.state));
    opt(w, "info_text", p.info_text);
    opt(w, "display_name_copy", p.display_name_copy);
    opt(w, "reserved_text", p.reserved_text);
    w.end_object();
  }
  w.end_object();
}

void note(JsonWriter& w, const ProjectNote& n) {
  w.begin_object();
  u8(w, "pitch", n.pitch);
  w.field("start_beat", n.start_beat).field("length_beats", n.length_beats);
  u8(w, "velocity", n.velocity);
  w.field("muted", n.muted);
  u8(w, "channel", n.channel);
  u8(w, "articulation", n.articulation);
  w.field("id", n.id);
  u8(w, "release_velocity", n.release_velocity);
  list(w, "pitch_curve", n.pitch_curve, [](JsonWriter& jw, const PitchCurvePoint& p) {
    jw.begin_object().field("id", p.id).field("time", p.time).field("value", p.value);
    u8(jw, "interpolation", p.interpolation);
    jw.end_object();
  });
  w.key("parameters");
  if (n.parameters) {
    w.begin_object().key("values").begin_array();
    for (float v : n.parameters->values) w.value(v);
    w.end_array().field("flag", n.parameters->flag).end_object();
  } else {
    w.null();
  }
  const auto& e = n.expression;
  w.key("expression").begin_object();
  points(w, "pitch", e.pitch);
  points(w, "pressure", e.pressure);
  points(w, "timbre", e.timbre);
  opt(w, "release_velocity", e.release_velocity);
  list(w, "custom", e.custom, [](JsonWriter& jw, const CustomExpressionLane& l) {
    jw.begin_object().field("controller", static_cast<unsigned>(l.controller)).field("name", l.name);
    points(jw, "curve", l.curve);
    jw.end_object();
  });
  w.end_object();
  w.end_object();
}

void clip_settings(JsonWriter& w, const ClipSettings& s) {
  w.key("settings").begin_object();
  u8(w, "stretch_mode", s.stretch_mode);
  u8(w, "stretch_variant", s.stretch_variant);
  w.field("sample_rate", s.sample_rate)
      .field("second_sample_rate", s.second_sample_rate)
      .field("source_frames", s.source_frames)
      .field("source_start_frame", s.source_start_frame)
      .field("source_end_frame", s.source_end_frame)
      .field("setting_8", s.setting_8)
      .field("setting_9", s.setting_9)
      .field("time_ratio", s.time_ratio);
  opt(w, "source_bpm", s.source_bpm);
  opt(w, "target_bpm", s.target_bpm);
  w.field("preserve_pitch", s.preserve_pitch)
      .field("pitch_semitones", s.pitch_semitones)
      .field("flag_15", s.flag_15)
      .field("flag_16", s.flag_16)
      .field("setting_17", s.setting_17)
      .field("reverse", s.reverse)
      .field("flag_19", s.flag_19)
      .field("fade_in_length", s.fade_in_length)
      .field("fade_out_length", s.fade_out_length)
      .field("setting_22", s.setting_22)
      .field("setting_23", s.setting_23);
  list(w, "warp_markers", s.warp_markers, [](JsonWriter& jw, const WarpMarker& m) {
    jw.begin_object()
        .field("id", m.id)
        .field("source_sample", m.source_sample)
        .field("timeline_beat", m.timeline_beat)
        .field("locked", m.locked)
        .end_object();
  });
  w.end_object();
}

void clip(JsonWriter& w, const ProjectClip& c) {
  w.begin_object()
      .field("id", c.id)
      .field("name", c.name)
      .field("start_beat", c.start_beat)
      .field("length_beats", c.length_beats)
      .field("offset_beats", c.offset_beats)
      .field("gain", c.gain)
      .field("muted", c.muted);
  w.key("content").begin_object().field("tag", static_cast<unsigned>(c.content.index()));
  if (const auto* a = std::get_if<project_clip_content::Audio>(&c.content)) {
    w.field("asset_id", a->asset_id);
    opt_path(w, "media_path", a->media_path);
  } else if (const auto* v = std::get_if<project_clip_content::Video>(&c.content)) {
    w.field("asset_id", v->asset_id);
    opt_path(w, "media_path", v->media_path);
  } else if (const auto* r = std::get_if<project_clip_content::Recording>(&c.content)) {
    w.field("asset_id", r->asset_id).field("path", hb::path_to_text(r->path));
    opt_path(w, "second_path", r->second_path);
    w.field("sample_format", r->sample_format)
        .field("sample_rate", r->sample_rate)
        .field("channels", static_cast<unsigned>(r->channels))
        .field("value_1", r->value_1)
        .field("value_2", r->value_2);
  } else if (const auto* m = std::get_if<project_clip_content::Midi>(&c.content)) {
    list(w, "notes", m->notes, note);
    list(w, "controller_lanes", m->controller_lanes, [](JsonWriter& jw, const ControllerLane& l) {
      jw.begin_object();
      u8(jw, "kind", l.kind);
      u8(jw, "controller", l.controller);
      jw.field("visible", l.visible).field("height", l.height).field("second_flag", l.second_flag);
      list(jw, "points", l.points, [](JsonWriter& pw, const ControllerPoint& p) {
        pw.begin_object().field("beat", p.beat).field("value", p.value).field("id", p.id).end_object();
      });
      jw.end_object();
    });
    list(w, "sysex_events", m->sysex_events, [](JsonWriter& jw, const SysExEvent& e) {
      jw.begin_object();
      u8(jw, "kind", e.kind);
      jw.field("tick", e.tick).field("beat", e.beat).field("data", hex(e.data)).end_object();
    });
    list(w, "articulation_points", m->articulation_points, [](JsonWriter& jw, const ArticulationPoint& a) {
      jw.begin_object().field("beat", a.beat);
      u8(jw, "articulation", a.articulation);
      jw.end_object();
    });
  }
  w.end_object();
  clip_settings(w, c.settings);
  w.end_object();
}

void track(JsonWriter& w, const ProjectTrack& t) {
  w.begin_object().field("id", t.id).field("name", t.name);
  u8(w, "kind", static_cast<std::uint8_t>(t.kind));
  opt(w, "parent_id", t.parent_id);
  w.field("collapsed", t.collapsed)
      .field("color", t.color)
      .field("volume", t.volume)
      .field("pan", t.pan)
      .field("muted", t.muted)
      .field("solo", t.solo)
      .field("armed", t.armed);
  u8(w, "input_monitor", static_cast<std::uint8_t>(t.input_monitor));
  w.key("legacy_input");
  if (t.legacy_input) {
    w.begin_object().field("tag", static_cast<unsigned>(t.legacy_input->tag)).field("text", t.legacy_input->text);
    w.field("number", t.legacy_input->number);
    list(w, "numbers", t.legacy_input->numbers, [](JsonWriter& jw, std::uint32_t n) { jw.value(n); });
    w.end_object();
  } else {
    w.null();
  }
  opt(w, "input_source", t.input_source);
  w.key("output").begin_object().field("tag", static_cast<unsigned>(track_output_tag(t.output)));
  if (const auto* to = std::get_if<track_output::ToTrack>(&t.output)) w.field("track_id", to->track_id);
  if (const auto* to = std::get_if<track_output::ToInstrumentTrack>(&t.output)) w.field("track_id", to->track_id);
  if (const auto* ch = std::get_if<track_output::ToChannel>(&t.output)) {
    w.field("text", ch->text).field("number", ch->number);
  }
  w.end_object();
  u8(w, "audio_format", t.audio_format);
  w.key("midi_input").begin_object().field("tag", static_cast<unsigned>(t.midi_input.index()));
  if (const auto* dev = std::get_if<track_midi_input::Device>(&t.midi_input)) w.field("name", dev->name);
  w.end_object();
  w.key("midi_channel");
  if (t.midi_channel) {
    w.value(static_cast<unsigned>(*t.midi_channel));
  } else {
    w.null();
  }
  w.field("keep_note_channels", t.keep_note_channels);
  list(w, "sends", t.sends, [](JsonWriter& jw, const ProjectSend& s) {
    jw.begin_object()
        .field("id", s.id)
        .field("return_track_id", s.return_track_id)
        .field("enabled", s.enabled)
        .field("pre_fader", s.pre_fader)
        .field("level", s.level)
        .end_object();
  });
  list(w, "inserts", t.inserts, insert_slot);
  list(w, "automation_lanes", t.automation_lanes, [](JsonWriter& jw, const ProjectAutomationLane& l) {
    jw.begin_object().field("id", l.id).field("name", l.name).field("visible", l.visible);
    u8(jw, "target_kind", l.target_kind);
    jw.field("insert_id", l.insert_id)
        .field("parameter_id", l.parameter_id)
        .field("parameter_name", l.parameter_name)
        .field("send_id", l.send_id)
        .field("enabled", l.enabled);
    list(jw, "points", l.points, [](JsonWriter& pw, const ProjectAutomationPoint& p) {
      pw.begin_object().field("beat", p.beat).field("value", p.value);
      u8(pw, "curve", p.curve);
      pw.field("tension", p.tension).end_object();
    });
    jw.end_object();
  });
  list(w, "clips", t.clips, clip);
  opt(w, "height", t.height);
  w.key("soundfont");
  if (t.soundfont) {
    const auto& s = *t.soundfont;
    w.begin_object();
    opt_path(w, "path", s.path);
    opt(w, "bank", s.bank);
    opt(w, "patch", s.patch);
    w.field("volume", s.volume).field("reverb_chorus", s.reverb_chorus).field("polyphony", s.polyphony);
    w.key("envelope")
        .begin_object()
        .field("attack", s.envelope.attack_ms)
        .field("decay", s.envelope.decay_ms)
        .field("sustain", s.envelope.sustain)
        .field("release", s.envelope.release_ms)
        .end_object();
    w.field("quality", soundfont_quality_name(s.quality)).end_object();
  } else {
    w.null();
  }
  w.field("automation_read", t.automation_read);
  w.key("instrument");
  if (t.instrument) {
    const auto& i = *t.instrument;
    w.begin_object();
    opt(w, "model_path", i.model_path);
    w.field("instrument", i.instrument)
        .field("voice", i.voice)
        .field("preset", i.preset)
        .field("bow_pressure", i.bow_pressure)
        .field("vibrato", i.vibrato)
        .field("dynamics", i.dynamics)
        .field("expression", i.expression);
    list(w, "params", i.params, [](JsonWriter& jw, const TrackInstrumentParam& p) {
      jw.begin_object().field("name", p.name).field("value", p.value).end_object();
    });
    w.end_object();
  } else {
    w.null();
  }
  w.key("ara_binding");
  if (t.ara_binding) {
    w.begin_object()
        .field("text_1", t.ara_binding->text_1)
        .field("text_2", t.ara_binding->text_2)
        .field("text_3", t.ara_binding->text_3)
        .end_object();
  } else {
    w.null();
  }
  u8(w, "timebase", t.timebase);
  list(w, "takes", t.takes, [](JsonWriter& jw, const ProjectTake& k) {
    jw.begin_object()
        .field("id", k.id)
        .field("name", k.name)
        .field("clip_id", k.clip_id)
        .field("active", k.active)
        .field("recorded_at", k.recorded_at)
        .end_object();
  });
  w.field("takes_expanded", t.takes_expanded);
  w.key("mpe").begin_object();
  u8(w, "mode", static_cast<std::uint8_t>(t.mpe.mode));
  u8(w, "member_channels", t.mpe.member_channels);
  w.field("member_pitch_range", t.mpe.member_pitch_range)
      .field("manager_pitch_range", t.mpe.manager_pitch_range)
      .end_object();
  w.key("freeze");
  if (t.freeze) {
    w.begin_object()
        .field("render_path", t.freeze->render_path)
        .field("frozen_clip_id", t.freeze->frozen_clip_id);
    strings(w, "muted_clip_ids", t.freeze->muted_clip_ids);
    strings(w, "disabled_insert_ids", t.freeze->disabled_insert_ids);
    w.end_object();
  } else {
    w.null();
  }
  w.end_object();
}

void song_text_event(JsonWriter& w, const SongTextEvent& e) {
  w.begin_object().field("id", e.id).field("beat", e.beat);
  w.key("kind").begin_object().field("tag", static_cast<unsigned>(e.kind.index()));
  if (const auto* c = std::get_if<song_text_kind::Chord>(&e.kind)) {
    w.field("text", c->text);
  } else if (const auto* l = std::get_if<song_text_kind::Lyric>(&e.kind)) {
    w.field("text", l->text);
    u8(w, "syllable_mode", l->syllable_mode);
    w.field("lyric_flag", l->lyric_flag);
    opt(w, "length", l->length);
    list(w, "syllables", l->syllables, [](JsonWriter& jw, const LyricSyllable& s) {
      jw.begin_object().field("text", s.text).field("beat", s.beat);
      opt(jw, "length", s.length);
      jw.end_object();
    });
  } else if (const auto* s = std::get_if<song_text_kind::Section>(&e.kind)) {
    w.field("name", s->name);
    u8(w, "section_type", s->section_type);
    w.field("detail", s->detail);
  }
  w.end_object().end_object();
}

}  // namespace

std::string project_document_json(const ProjectDocument& d, std::uint32_t version) {
  std::string out;
  JsonWriter w(out);
  w.begin_object()
      .field("version", version)
      .field("project_id", d.project_id)
      .field("project_name", d.project_name)
      .field("created_at", d.created_at)
      .field("modified_at", d.modified_at)
      .field("bpm", d.bpm)
      .field("time_signature_numerator", d.time_signature_numerator)
      .field("time_signature_denominator", d.time_signature_denominator)
      .field("sample_rate", d.sample_rate)
      .field("bit_depth", d.bit_depth)
      .field("master_volume", d.master_volume);
  list(w, "master_inserts", d.master_inserts, insert_slot);
  list(w, "tracks", d.tracks, track);
  list(w, "audio_assets", d.audio_assets, [](JsonWriter& jw, const ProjectAudioAsset& a) {
    jw.begin_object().field("id", a.id).field("name", a.name);
    opt(jw, "path", a.path);
    opt_path(jw, "source_path", a.source_path);
    opt(jw, "duration_seconds", a.duration_seconds);
    opt(jw, "sample_rate", a.sample_rate);
    jw.key("channels");
    if (a.channels) {
      jw.value(static_cast<unsigned>(*a.channels));
    } else {
      jw.null();
    }
    opt(jw, "content_key", a.content_key);
    opt(jw, "peak_cache_file", a.peak_cache_file);
    opt(jw, "frame_total", a.frame_total);
    jw.end_object();
  });
  list(w, "tempo_points", d.tempo_points, [](JsonWriter& jw, const TempoPoint& p) {
    jw.begin_object().field("id", p.id).field("beat", p.beat).field("bpm", p.bpm);
    u8(jw, "curve", p.curve);
    jw.end_object();
  });
  list(w, "time_signature_points", d.time_signature_points, [](JsonWriter& jw, const TimeSignaturePoint& p) {
    jw.begin_object()
        .field("id", p.id)
        .field("beat", p.beat)
        .field("numerator", static_cast<unsigned>(p.numerator))
        .field("denominator", static_cast<unsigned>(p.denominator));
    list(jw, "beat_grouping", p.beat_grouping, [](JsonWriter& gw, std::uint16_t g) {
      gw.value(static_cast<unsigned>(g));
    });
    jw.end_object();
  });
  list(w, "markers", d.markers, [](JsonWriter& jw, const Marker& m) {
    jw.begin_object().field("id", m.id).field("beat", m.beat).field("name", m.name).field("color", m.color);
    jw.end_object();
  });
  list(w, "regions", d.regions, [](JsonWriter& jw, const Region& g) {
    jw.begin_object()
        .field("id", g.id)
        .field("start_beat", g.start_beat)
        .field("end_beat", g.end_beat)
        .field("name", g.name)
        .field("color", g.color)
        .end_object();
  });
  strings(w, "id_set_1", d.id_set_1);
  strings(w, "id_set_2", d.id_set_2);
  strings(w, "id_set_3", d.id_set_3);
  list(w, "song_text", d.song_text, song_text_event);
  list(w, "audio_connections", d.audio_connections, [](JsonWriter& jw, const ProjectAudioConnection& c) {
    jw.begin_object()
        .field("id", c.id)
        .field("name", c.name)
        .field("direction", c.direction)
        .field("channel_layout", c.channel_layout)
        .field("channel_count", c.channel_count);
    opt(jw, "device", c.device);
    jw.field("enabled", c.enabled);
    list(jw, "port_map", c.port_map, [](JsonWriter& pw, const ProjectConnectionPortMap& m) {
      pw.begin_object()
          .field("slot", m.slot)
          .field("device_id", m.device_id)
          .field("label", m.label)
          .field("channel", m.channel)
          .end_object();
    });
    jw.end_object();
  });
  opt(w, "master_output_connection", d.master_output_connection);
  opt(w, "monitor_output_connection", d.monitor_output_connection);
  w.field("master_output_settled", d.master_output_settled)
      .field("regions_ruler_collapsed", d.regions_ruler_collapsed)
      .field("markers_ruler_collapsed", d.markers_ruler_collapsed)
      .field("tempo_ruler_collapsed", d.tempo_ruler_collapsed)
      .field("time_signature_ruler_collapsed", d.time_signature_ruler_collapsed);
  opt(w, "regions_ruler_height", d.regions_ruler_height);
  opt(w, "markers_ruler_height", d.markers_ruler_height);
  opt(w, "tempo_ruler_height", d.tempo_ruler_height);
  opt(w, "time_signature_ruler_height", d.time_signature_ruler_height);
  opt(w, "text_ruler_height", d.text_ruler_height);
  list(w, "ara_documents", d.ara_documents, [](JsonWriter& jw, const ProjectAraDocument& a) {
    jw.begin_object()
        .field("session_key", a.session_key)
        .field("session_text_1", a.session_text_1)
        .field("session_text_2", a.session_text_2)
        .field("archive", hex(a.archive))
        .end_object();
  });
  u8(w, "display_timebase", d.display_timebase);
  u8(w, "timecode_rate", d.timecode_rate);
  w.end_object();
  return out;
}

}  // namespace tovel_ui

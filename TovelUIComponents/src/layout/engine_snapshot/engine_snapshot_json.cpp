#include "layout/engine_snapshot/engine_snapshot_json.h"

#include "common/json_writer.h"

namespace tovel_ui {
namespace {

using hb::JsonWriter;

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

void write_optional_text(JsonWriter& w, std::string_view key, const std::optional<std::string>& text) {
  w.key(key);
  if (text) {
    w.value(*text);
  } else {
    w.null();
  }
}

template <class T>
void write_optional_number(JsonWriter& w, std::string_view key, const std::optional<T>& number) {
  w.key(key);
  if (number) {
    w.value(*number);
  } else {
    w.null();
  }
}

// Small unsigned integers go out through the 64-bit overload.
template <class U>
void write_unsigned(JsonWriter& w, std::string_view key, U value) {
  w.key(key).value(static_cast<std::uint64_t>(value));
}

void write_tempo_point(JsonWriter& w, const EngineTempoPoint& p) {
  w.begin_object();
  w.field("beat", p.beat);
  w.field("bpm", p.bpm);
  write_unsigned(w, "curve", p.curve);
  w.end_object();
}

void write_routing(JsonWriter& w, const EngineRouting& r) {
  w.begin_object();
  write_optional_text(w, "masterOutputDevice", r.master_output_device);
  write_unsigned(w, "sampleRate", r.sample_rate);
  write_unsigned(w, "bufferSize", r.buffer_size);
  w.end_object();
}

void write_child(JsonWriter& w, const VstiOutputChild& c) {
  w.begin_object();
  w.field("trackId", c.track_id);
  w.field("pluginInstanceId", c.plugin_instance_id);
  write_unsigned(w, "busIndex", c.bus_index);
  write_unsigned(w, "channelCount", c.channel_count);
  write_unsigned(w, "channelL", c.channel_l);
  write_unsigned(w, "channelR", c.channel_r);
  w.field("mixerChannelId", c.mixer_channel_id);
  w.field("routeNodeId", c.route_node_id);
  w.end_object();
}

void write_descriptor_value(JsonWriter& w, const DescriptorValue& value) {
  std::visit(Overload{[&](bool b) { w.value(b); }, [&](const std::string& s) { w.value(s); },
                      [&](const std::vector<std::uint8_t>& channels) {
                        w.begin_array();
                        for (auto c : channels) w.value(static_cast<std::uint64_t>(c));
                        w.end_array();
                      },
                      [&](const std::vector<VstiOutputChild>& children) {
                        w.begin_array();
                        for (const auto& c : children) write_child(w, c);
                        w.end_array();
                      }},
             value);
}

void write_insert(JsonWriter& w, const EngineInsert& insert) {
  w.begin_object();
  w.field("id", insert.id);
  w.field("type", engine_insert_type_text(insert.type));
  w.field("enabled", insert.enabled);
  w.key("params").begin_object();
  for (const auto& entry : insert.params.entries()) {
    w.key(entry.key);
    write_descriptor_value(w, entry.value);
  }
  w.end_object();
  if (insert.state) {
    w.key("state").begin_array();
    for (auto byte : *insert.state) w.value(static_cast<std::uint64_t>(byte));
    w.end_array();
  }
  w.end_object();
}

void write_send(JsonWriter& w, const EngineSend& s) {
  w.begin_object();
  w.field("id", s.id);
  w.field("returnTrackId", s.return_track_id);
  w.field("level", s.level);
  w.field("enabled", s.enabled);
  w.field("preFader", s.pre_fader);
  w.end_object();
}

void write_lane(JsonWriter& w, const EngineAutomationLane& lane) {
  w.begin_object();
  w.field("id", lane.id);
  w.field("name", lane.name);
  w.key("target").begin_object();
  write_unsigned(w, "tag", lane.target.tag);
  w.field("insertId", lane.target.insert_id);
  w.field("parameterId", lane.target.parameter_id);
  w.field("parameterName", lane.target.parameter_name);
  w.field("sendId", lane.target.send_id);
  w.end_object();
  w.field("enabled", lane.enabled);
  w.key("points").begin_array();
  for (const auto& p : lane.points) {
    w.begin_object();
    w.field("beat", p.beat);
    w.field("value", p.value);
    write_unsigned(w, "curve", p.curve);
    w.field("tension", p.tension);
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

void write_vesprin(JsonWriter& w, const std::optional<EngineVesprinSettings>& v) {
  w.key("vesprinEngine");
  if (!v) {
    w.null();
    return;
  }
  w.begin_object();
  write_optional_text(w, "modelPath", v->model_path);
  w.field("instrument", v->instrument);
  w.field("voice", v->voice);
  w.field("preset", v->preset);
  w.field("bowPressure", v->bow_pressure);
  w.field("vibrato", v->vibrato);
  w.field("dynamics", v->dynamics);
  w.field("expression", v->expression);
  w.end_object();
}

void write_track(JsonWriter& w, const EngineTrack& t) {
  w.begin_object();
  w.field("id", t.id);
  w.field("type", track_kind_text(t.type));
  w.field("volume", t.volume);
  w.field("pan", t.pan);
  w.field("muted", t.muted);
  w.field("solo", t.solo);
  w.field("armed", t.armed);
  w.field("inputMonitor", t.input_monitor);
  w.key("inputSource").begin_object();
  write_optional_text(w, "deviceId", t.input_source.device_id);
  w.key("channels").begin_array();
  for (auto c : t.input_source.channels) w.value(static_cast<std::uint64_t>(c));
  w.end_array();
  w.end_object();
  w.field("previewMode", t.preview_mode);
  write_optional_text(w, "outputTrackId", t.output_track_id);
  w.key("inserts").begin_array();
  for (const auto& insert : t.inserts) write_insert(w, insert);
  w.end_array();
  w.key("sends").begin_array();
  for (const auto& send : t.sends) write_send(w, send);
  w.end_array();
  w.key("automationLanes").begin_array();
  for (const auto& lane : t.automation_lanes) write_lane(w, lane);
  w.end_array();
  w.field("builtinSoundfontPlayer", t.builtin_soundfont_player);
  write_optional_text(w, "soundfontPath", t.soundfont_path);
  write_optional_number(w, "soundfontPresetBank", t.soundfont_preset_bank);
  write_optional_number(w, "soundfontPresetPatch", t.soundfont_preset_patch);
  w.field("soundfontVolume", t.soundfont_volume);
  w.field("soundfontReverbChorus", t.soundfont_reverb_chorus);
  write_unsigned(w, "soundfontPolyphony", t.soundfont_polyphony);
  w.key("soundfontEnvelope").begin_object();
  w.field("attack_ms", t.soundfont_envelope.attack_ms);
  w.field("decay_ms", t.soundfont_envelope.decay_ms);
  w.field("sustain", t.soundfont_envelope.sustain);
  w.field("release_ms", t.soundfont_envelope.release_ms);
  w.end_object();
  w.field("soundfontQuality", soundfont_quality_text(t.soundfont_quality));
  write_vesprin(w, t.vesprin_engine);
  w.end_object();
}

void write_audio_clip(JsonWriter& w, const EngineAudioClip& c) {
  w.begin_object();
  w.field("id", c.id);
  w.field("trackId", c.track_id);
  w.field("assetId", c.asset_id);
  w.field("mediaPath", c.media_path);
  w.field("startBeat", c.start_beat);
  w.field("durationBeats", c.duration_beats);
  w.field("offsetSeconds", c.offset_seconds);
  w.field("gain", c.gain);
  w.field("muted", c.muted);
  w.field("araRendered", c.ara_rendered);
  w.key("fades");
  if (c.fades) {
    w.begin_object();
    w.field("inDuration", c.fades->in_duration);
    w.field("outDuration", c.fades->out_duration);
    w.field("inCurve", c.fades->in_curve);
    w.field("outCurve", c.fades->out_curve);
    w.end_object();
  } else {
    w.null();
  }
  const EngineStretch& s = c.stretch;
  w.key("stretch").begin_object();
  w.field("mode", stretch_mode_name_text(s.mode));
  w.field("algorithm", stretch_algorithm_text(s.algorithm));
  w.field("time_ratio", s.time_ratio);
  w.field("pitch_ratio", s.pitch_ratio);
  write_optional_number(w, "source_bpm", s.source_bpm);
  w.field("target_bpm", s.target_bpm);
  w.field("preserve_pitch", s.preserve_pitch);
  w.field("quality", s.quality);
  w.end_object();
  const EngineAudioProcess& p = c.audio_process;
  w.key("audioProcess").begin_object();
  w.field("speedRatio", p.speed_ratio);
  w.field("effectiveTimeRatio", p.effective_time_ratio);
  w.field("pitchRatio", p.pitch_ratio);
  w.field("pitchSemitones", p.pitch_semitones);
  w.field("preservePitch", p.preserve_pitch);
  w.field("mode", stretch_mode_text(p.mode));
  w.field("quality", stretch_variant_text(p.quality));
  write_unsigned(w, "sourceStartSamples", p.source_start_samples);
  write_unsigned(w, "sourceEndSamples", p.source_end_samples);
  w.key("warpMarkers").begin_array();
  for (const auto& m : p.warp_markers) {
    w.begin_object();
    write_unsigned(w, "id", m.id);
    write_unsigned(w, "sourceSample", m.source_sample);
    w.field("timelineBeat", m.timeline_beat);
    w.field("locked", m.locked);
    w.end_object();
  }
  w.end_array();
  w.field("reverse", p.reverse);
  w.end_object();
  w.end_object();
}

void write_curve(JsonWriter& w, const std::vector<ExpressionPoint>& points) {
  w.begin_object();
  w.key("points").begin_array();
  for (const auto& p : points) {
    w.begin_object();
    w.field("position", p.position);
    w.field("value", p.value);
    w.field("interpolation", expression_interpolation_text(p.interpolation));
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

void write_note(JsonWriter& w, const EngineMidiNote& n) {
  w.begin_object();
  write_unsigned(w, "id", n.id);
  write_unsigned(w, "pitch", n.pitch);
  w.field("startBeat", n.beat);
  w.field("lengthBeats", n.length_beats);
  write_unsigned(w, "velocity", n.velocity);
  write_unsigned(w, "channel", n.channel);
  const NoteExpression& e = n.expression;
  w.key("expression").begin_object();
  w.key("pitch");
  write_curve(w, e.pitch);
  w.key("pressure");
  write_curve(w, e.pressure);
  w.key("timbre");
  write_curve(w, e.timbre);
  // Written as null when absent or not finite.
  write_optional_number(w, "release_velocity", e.release_velocity);
  w.key("custom").begin_array();
  for (const auto& lane : e.custom) {
    w.begin_object();
    write_unsigned(w, "controller", lane.controller);
    w.field("name", lane.name);
    w.key("curve");
    write_curve(w, lane.curve);
    w.end_object();
  }
  w.end_array();
  w.end_object();
  w.key("articulation");
  if (n.has_articulation != 0) {
    w.value(static_cast<std::uint64_t>(n.articulation));
  } else {
    w.null();
  }
  w.key("pitchPoints").begin_array();
  for (const auto& p : n.pitch_points) {
    w.begin_object();
    w.field("beat", p.beat);
    w.field("hz", p.hz);
    w.end_object();
  }
  w.end_array();
  w.end_object();
}

void write_midi_clip(JsonWriter& w, const EngineMidiClip& c) {
  w.begin_object();
  w.field("id", c.id);
  w.field("trackId", c.track_id);
  w.field("startBeat", c.start_beat);
  w.field("lengthBeats", c.length_beats);
  w.key("notes").begin_array();
  for (const auto& n : c.notes) write_note(w, n);
  w.end_array();
  w.key("controllers").begin_array();
  for (const auto& ctl : c.controllers) {
    w.begin_object();
    write_unsigned(w, "controller", ctl.controller);
    write_unsigned(w, "channel", ctl.channel);
    w.key("points").begin_array();
    for (const auto& p : ctl.points) {
      w.begin_object();
      w.field("beat", p.beat);
      w.field("value", p.value);
      w.end_object();
    }
    w.end_array();
    w.end_object();
  }
  w.end_array();
  w.key("mpe").begin_object();
  w.field("mode", engine_mpe_mode_text(c.mpe.mode));
  write_unsigned(w, "memberChannels", c.mpe.member_channels);
  w.field("memberPitchRange", c.mpe.member_pitch_range);
  w.field("managerPitchRange", c.mpe.manager_pitch_range);
  w.end_object();
  w.end_object();
}

void write_tracks(JsonWriter& w, const std::vector<EngineTrack>& tracks) {
  w.begin_array();
  for (const auto& t : tracks) write_track(w, t);
  w.end_array();
}

}  // namespace

std::string_view engine_mpe_mode_text(MpeMode mode) noexcept {
  switch (mode) {
    case MpeMode::Auto: return "auto";
    case MpeMode::Lower: return "lower";
    case MpeMode::Upper: return "upper";
    default: return "off";
  }
}

void append_engine_snapshot_json(const EngineProjectSnapshot& s, std::string& out) {
  JsonWriter w(out);
  w.begin_object();
  w.field("projectId", s.project_id);
  write_optional_text(w, "projectRoot", s.project_root);
  write_optional_text(w, "preferredInputDevice", s.preferred_input_device);
  w.key("tempoPoints").begin_array();
  for (const auto& p : s.tempo_points) write_tempo_point(w, p);
  w.end_array();
  w.key("timeSignature").begin_array();
  w.value(static_cast<std::uint64_t>(s.time_signature[0]));
  w.value(static_cast<std::uint64_t>(s.time_signature[1]));
  w.end_array();
  write_unsigned(w, "sampleRate", s.sample_rate);
  w.key("tracks");
  write_tracks(w, s.tracks);
  w.key("clips").begin_array();
  for (const auto& c : s.clips) write_audio_clip(w, c);
  w.end_array();
  w.key("midiClips").begin_array();
  for (const auto& c : s.midi_clips) write_midi_clip(w, c);
  w.end_array();
  w.field("pdcEnabled", s.pdc_enabled);
  write_unsigned(w, "latencyGraphVersion", s.latency_graph_version);
  w.key("routing");
  write_routing(w, s.routing);
  w.end_object();
}

std::string engine_snapshot_json(const EngineProjectSnapshot& snapshot) {
  std::string out;
  append_engine_snapshot_json(snapshot, out);
  return out;
}

void append_engine_snapshot_tracks_routing_json(const EngineProjectSnapshot& s, std::string& out) {
  JsonWriter w(out);
  w.begin_array();
  write_tracks(w, s.tracks);
  write_routing(w, s.routing);
  w.end_array();
}

std::string engine_snapshot_tracks_routing_json(const EngineProjectSnapshot& snapshot) {
  std::string out;
  append_engine_snapshot_tracks_routing_json(snapshot, out);
  return out;
}

}  // namespace tovel_ui

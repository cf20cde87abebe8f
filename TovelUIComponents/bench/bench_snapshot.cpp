// Engine snapshot build plus its JSON text, for a session of 100 tracks, 2,000 clips and 50,000
// notes, against building an nlohmann-json tree of the same finished snapshot and dump().
// Figure: time ratio ours / reference, target <= 0.5.
#include <benchmark/benchmark.h>

#include "harbel_bench/bench_support.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "layout/engine_snapshot/engine_snapshot_json.h"
#include "layout/engine_snapshot/snapshot_builder.h"

namespace {

using namespace tovel_ui;
using Json = nlohmann::ordered_json;

constexpr int kTracks = 100;
constexpr int kClipsPerTrack = 20;
constexpr int kNotesPerMidiClip = 50;

TimelineState make_session() {
  std::mt19937_64 rng(0x5EED);
  auto unit = [&] { return static_cast<float>(rng() >> 40) * 0x1.0p-24f; };
  TimelineState t;
  t.bpm = 124.0f;
  t.tempo_points = {{"tempo-1", 0.0, 124.0, 0}, {"tempo-2", 64.0, 132.5, 1}};
  for (int i = 0; i < 2; ++i) {
    InsertSlot slot;
    slot.id = "insert-master-" + std::to_string(i);
    slot.class_id = i == 0 ? "builtin:peakwall" : "com.vendor.limiter";
    slot.display_name = "Master FX " + std::to_string(i);
    slot.module_path = PluginModulePath{"/usr/lib/vst3/limiter.vst3", 0};
    t.master_inserts.push_back(slot);
  }
  for (int k = 0; k < kTracks; ++k) {
    TrackState tr;
    const bool midi = k % 2 == 0;
    tr.id = "track-" + std::to_string(k + 1);
    tr.name = (midi ? "Keys é " : "Vox \"take\" ") + std::to_string(k);
    tr.kind = midi ? TrackKind::Instrument : TrackKind::Audio;
    tr.volume = unit();
    tr.automated_volume = tr.volume;
    tr.pan = unit() * 2 - 1;
    tr.midi_channel = static_cast<std::uint8_t>(1 + k % 16);
    for (int i = 0; i < 2; ++i) {
      InsertSlot slot;
      slot.id = "insert-" + tr.id + "-" + std::to_string(i);
      slot.class_id = midi && i == 0 ? "com.vendor.synth" : "com.vendor.eq";
      slot.display_name = midi && i == 0 ? "Synth" : "EQ";
      slot.module_path = PluginModulePath{"/usr/lib/vst3/plugin-" + std::to_string(i) + ".vst3", 0};
      slot.role = midi && i == 0 ? kInsertRoleInstrument : kInsertRoleEffect;
      if (midi && i == 0) {
        slot.enabled_audio_output_channels = {1, 2, 3, 4};
        slot.bus_channel_counts = {2, 2, 2, 2};
      }
      tr.inserts.push_back(slot);
    }
    tr.sends.push_back({"send-" + tr.id + "-1", "track-100", "", -6.0f, true, false});
    AutomationLane lane;
    lane.id = "lane-" + tr.id;
    lane.name = "Volume";
    lane.target = automation_target::TrackVolume{};
    for (int p = 0; p < 16; ++p) lane.points.push_back({static_cast<std::uint64_t>(p + 1), p * 4.0f, unit(), 0.0f, 0, false});
    tr.automation_lanes.push_back(lane);
    for (int c = 0; c < kClipsPerTrack; ++c) {
      ClipState clip;
      clip.id = "clip-" + std::to_string(k * kClipsPerTrack + c + 1);
      clip.name = "Clip " + std::to_string(c);
      clip.start_beat = c * 8.0f;
      clip.length_beats = 8.0f;
      if (midi) {
        clip_content::Midi m;
        for (int n = 0; n < kNotesPerMidiClip; ++n) {
          MidiNote note;
          note.id = static_cast<std::uint64_t>(n + 1);
          note.pitch = static_cast<std::uint8_t>(36 + rng() % 48);
          note.velocity = static_cast<std::uint8_t>(1 + rng() % 127);
          note.start_beat = n * 0.15f;
          note.length_beats = 0.1f;
          note.articulation = n % 10 == 0 ? 2 : 0;
          if (n % 25 == 0) note.expression.pressure = {{0.0f, 0.2f, 0}, {0.05f, 0.8f, 2}};
          if (n % 50 == 7) note.pitch_curve = std::vector<PitchCurvePoint>{{1, 0.0f, 0.0f, 1}, {2, 0.08f, 100.0f, 1}};
          m.notes.push_back(std::move(note));
        }
        ControllerLane cc;
        cc.kind = kControllerLaneControlChange;
        cc.controller = 1;
        for (int p = 0; p < 8; ++p) cc.points.push_back({static_cast<std::uint64_t>(p + 1), p * 1.0f, unit()});
        m.controller_lanes.push_back(std::move(cc));
        clip.content = std::move(m);
      } else {
        clip.content = clip_content::Audio{"asset-" + clip.id, "/session/Assets/Audio/take-" + clip.id + ".wav"};
        clip.settings.fade_in_length = 10.0f;
        clip.settings.stretch_mode = static_cast<std::uint8_t>(c % 5);
        clip.settings.warp_markers = {{1, 0, 0.0, true}, {2, 48000, 1.0, false}};
      }
      tr.clips.push_back(std::move(clip));
    }
    t.tracks.push_back(std::move(tr));
  }
  return t;
}

const TimelineState& session() {
  static const TimelineState t = make_session();
  return t;
}

SnapshotOptions options() {
  SnapshotOptions o;
  o.sample_rate = 48000;
  o.project_root = "/session";
  return o;
}

// ---- the reference: the same finished record as an nlohmann-json tree ----------------------

Json opt_text(const std::optional<std::string>& t) { return t ? Json(*t) : Json(nullptr); }
template <class T>
Json opt_num(const std::optional<T>& v) {
  return v ? Json(*v) : Json(nullptr);
}

Json curve_json(const std::vector<ExpressionPoint>& points) {
  Json arr = Json::array();
  for (const auto& p : points) {
    arr.push_back({{"position", p.position}, {"value", p.value},
                   {"interpolation", std::string(expression_interpolation_text(p.interpolation))}});
  }
  return {{"points", std::move(arr)}};
}

Json descriptor_json(const InsertDescriptor& d) {
  Json params = Json::object();
  for (const auto& e : d.entries()) {
    if (const auto* b = std::get_if<bool>(&e.value)) {
      params[e.key] = *b;
    } else if (const auto* s = std::get_if<std::string>(&e.value)) {
      params[e.key] = *s;
    } else if (const auto* ch = std::get_if<std::vector<std::uint8_t>>(&e.value)) {
      Json arr = Json::array();
      for (auto c : *ch) arr.push_back(c);
      params[e.key] = std::move(arr);
    } else {
      Json arr = Json::array();
      for (const auto& c : std::get<std::vector<VstiOutputChild>>(e.value)) {
        arr.push_back({{"trackId", c.track_id}, {"pluginInstanceId", c.plugin_instance_id}, {"busIndex", c.bus_index},
                       {"channelCount", c.channel_count}, {"channelL", c.channel_l}, {"channelR", c.channel_r},
                       {"mixerChannelId", c.mixer_channel_id}, {"routeNodeId", c.route_node_id}});
      }
      params[e.key] = std::move(arr);
    }
  }
  return params;
}

Json track_json(const EngineTrack& t) {
  Json inserts = Json::array();
  for (const auto& i : t.inserts) {
    Json e = {{"id", i.id}, {"type", std::string(engine_insert_type_text(i.type))}, {"enabled", i.enabled},
              {"params", descriptor_json(i.params)}};
    if (i.state) e["state"] = *i.state;
    inserts.push_back(std::move(e));
  }
  Json sends = Json::array();
  for (const auto& s : t.sends) {
    sends.push_back({{"id", s.id}, {"returnTrackId", s.return_track_id}, {"level", s.level}, {"enabled", s.enabled},
                     {"preFader", s.pre_fader}});
  }
  Json lanes = Json::array();
  for (const auto& l : t.automation_lanes) {
    Json points = Json::array();
    for (const auto& p : l.points) points.push_back({{"beat", p.beat}, {"value", p.value}, {"curve", p.curve}, {"tension", p.tension}});
    lanes.push_back({{"id", l.id}, {"name", l.name},
                     {"target", {{"tag", l.target.tag}, {"insertId", l.target.insert_id},
                                 {"parameterId", l.target.parameter_id}, {"parameterName", l.target.parameter_name},
                                 {"sendId", l.target.send_id}}},
                     {"enabled", l.enabled}, {"points", std::move(points)}});
  }
  Json vesprin = nullptr;
  if (t.vesprin_engine) {
    const auto& v = *t.vesprin_engine;
    vesprin = {{"modelPath", opt_text(v.model_path)}, {"instrument", v.instrument}, {"voice", v.voice},
               {"preset", v.preset}, {"bowPressure", v.bow_pressure}, {"vibrato", v.vibrato},
               {"dynamics", v.dynamics}, {"expression", v.expression}};
  }
  return {{"id", t.id}, {"type", std::string(track_kind_text(t.type))}, {"volume", t.volume}, {"pan", t.pan},
          {"muted", t.muted}, {"solo", t.solo}, {"armed", t.armed}, {"inputMonitor", t.input_monitor},
          {"inputSource", {{"deviceId", opt_text(t.input_source.device_id)}, {"channels", t.input_source.channels}}},
          {"previewMode", t.preview_mode}, {"outputTrackId", opt_text(t.output_track_id)},
          {"inserts", std::move(inserts)}, {"sends", std::move(sends)}, {"automationLanes", std::move(lanes)},
          {"builtinSoundfontPlayer", t.builtin_soundfont_player}, {"soundfontPath", opt_text(t.soundfont_path)},
          {"soundfontPresetBank", opt_num(t.soundfont_preset_bank)},
          {"soundfontPresetPatch", opt_num(t.soundfont_preset_patch)}, {"soundfontVolume", t.soundfont_volume},
          {"soundfontReverbChorus", t.soundfont_reverb_chorus}, {"soundfontPolyphony", t.soundfont_polyphony},
          {"soundfontEnvelope", {{"attack_ms", t.soundfont_envelope.attack_ms}, {"decay_ms", t.soundfont_envelope.decay_ms},
                                 {"sustain", t.soundfont_envelope.sustain}, {"release_ms", t.soundfont_envelope.release_ms}}},
          {"soundfontQuality", std::string(soundfont_quality_text(t.soundfont_quality))},
          {"vesprinEngine", std::move(vesprin)}};
}

Json audio_clip_json(const EngineAudioClip& c) {
  Json fades = nullptr;
  if (c.fades) {
    fades = {{"inDuration", c.fades->in_duration}, {"outDuration", c.fades->out_duration},
             {"inCurve", c.fades->in_curve}, {"outCurve", c.fades->out_curve}};
  }
  Json warps = Json::array();
  for (const auto& m : c.audio_process.warp_markers) {
    warps.push_back({{"id", m.id}, {"sourceSample", m.source_sample}, {"timelineBeat", m.timeline_beat}, {"locked", m.locked}});
  }
  const auto& s = c.stretch;
  const auto& p = c.audio_process;
  return {{"id", c.id}, {"trackId", c.track_id}, {"assetId", c.asset_id}, {"mediaPath", c.media_path},
          {"startBeat", c.start_beat}, {"durationBeats", c.duration_beats}, {"offsetSeconds", c.offset_seconds},
          {"gain", c.gain}, {"muted", c.muted}, {"araRendered", c.ara_rendered}, {"fades", std::move(fades)},
          {"stretch", {{"mode", std::string(stretch_mode_name_text(s.mode))},
                       {"algorithm", std::string(stretch_algorithm_text(s.algorithm))}, {"time_ratio", s.time_ratio},
                       {"pitch_ratio", s.pitch_ratio}, {"source_bpm", opt_num(s.source_bpm)},
                       {"target_bpm", s.target_bpm}, {"preserve_pitch", s.preserve_pitch}, {"quality", s.quality}}},
          {"audioProcess", {{"speedRatio", p.speed_ratio}, {"effectiveTimeRatio", p.effective_time_ratio},
                            {"pitchRatio", p.pitch_ratio}, {"pitchSemitones", p.pitch_semitones},
                            {"preservePitch", p.preserve_pitch}, {"mode", std::string(stretch_mode_text(p.mode))},
                            {"quality", std::string(stretch_variant_text(p.quality))},
                            {"sourceStartSamples", p.source_start_samples}, {"sourceEndSamples", p.source_end_samples},
                            {"warpMarkers", std::move(warps)}, {"reverse", p.reverse}}}};
}

Json midi_clip_json(const EngineMidiClip& c) {
  Json notes = Json::array();
  for (const auto& n : c.notes) {
    Json custom = Json::array();
    for (const auto& lane : n.expression.custom) {
      custom.push_back({{"controller", lane.controller}, {"name", lane.name}, {"curve", curve_json(lane.curve)}});
    }
    Json points = Json::array();
    for (const auto& p : n.pitch_points) points.push_back({{"beat", p.beat}, {"hz", p.hz}});
    notes.push_back({{"id", n.id}, {"pitch", n.pitch}, {"startBeat", n.beat}, {"lengthBeats", n.length_beats},
                     {"velocity", n.velocity}, {"channel", n.channel},
                     {"expression", {{"pitch", curve_json(n.expression.pitch)}, {"pressure", curve_json(n.expression.pressure)},
                                     {"timbre", curve_json(n.expression.timbre)},
                                     {"release_velocity", opt_num(n.expression.release_velocity)},
                                     {"custom", std::move(custom)}}},
                     {"articulation", n.has_articulation ? Json(n.articulation) : Json(nullptr)},
                     {"pitchPoints", std::move(points)}});
  }
  Json controllers = Json::array();
  for (const auto& ctl : c.controllers) {
    Json points = Json::array();
    for (const auto& p : ctl.points) points.push_back({{"beat", p.beat}, {"value", p.value}});
    controllers.push_back({{"controller", ctl.controller}, {"channel", ctl.channel}, {"points", std::move(points)}});
  }
  return {{"id", c.id}, {"trackId", c.track_id}, {"startBeat", c.start_beat}, {"lengthBeats", c.length_beats},
          {"notes", std::move(notes)}, {"controllers", std::move(controllers)},
          {"mpe", {{"mode", std::string(engine_mpe_mode_text(c.mpe.mode))}, {"memberChannels", c.mpe.member_channels},
                   {"memberPitchRange", c.mpe.member_pitch_range}, {"managerPitchRange", c.mpe.manager_pitch_range}}}};
}

Json snapshot_json(const EngineProjectSnapshot& s) {
  Json tempo = Json::array();
  for (const auto& p : s.tempo_points) tempo.push_back({{"beat", p.beat}, {"bpm", p.bpm}, {"curve", p.curve}});
  Json tracks = Json::array();
  for (const auto& t : s.tracks) tracks.push_back(track_json(t));
  Json clips = Json::array();
  for (const auto& c : s.clips) clips.push_back(audio_clip_json(c));
  Json midi = Json::array();
  for (const auto& c : s.midi_clips) midi.push_back(midi_clip_json(c));
  return {{"projectId", s.project_id}, {"projectRoot", opt_text(s.project_root)},
          {"preferredInputDevice", opt_text(s.preferred_input_device)}, {"tempoPoints", std::move(tempo)},
          {"timeSignature", {s.time_signature[0], s.time_signature[1]}}, {"sampleRate", s.sample_rate},
          {"tracks", std::move(tracks)}, {"clips", std::move(clips)}, {"midiClips", std::move(midi)},
          {"pdcEnabled", s.pdc_enabled}, {"latencyGraphVersion", s.latency_graph_version},
          {"routing", {{"masterOutputDevice", opt_text(s.routing.master_output_device)},
                       {"sampleRate", s.routing.sample_rate}, {"bufferSize", s.routing.buffer_size}}}};
}

const EngineProjectSnapshot& finished_snapshot() {
  static const EngineProjectSnapshot s = build_engine_project_snapshot(session(), options(), {});
  return s;
}

void BM_SnapshotBuildAndText(benchmark::State& state) {
  const auto& t = session();
  const auto o = options();
  std::size_t size = 0;
  for (auto _ : state) {
    const auto snapshot = build_engine_project_snapshot(t, o, {});
    std::string text = engine_snapshot_json(snapshot);
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_SnapshotBuildAndText)->Unit(benchmark::kMillisecond);

void BM_SnapshotTextOnly(benchmark::State& state) {
  const auto& s = finished_snapshot();
  for (auto _ : state) {
    std::string text = engine_snapshot_json(s);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_SnapshotTextOnly)->Unit(benchmark::kMillisecond);

void BM_NlohmannTreeAndDump(benchmark::State& state) {
  const auto& s = finished_snapshot();
  std::size_t size = 0;
  for (auto _ : state) {
    const Json tree = snapshot_json(s);
    std::string text = tree.dump();
    size = text.size();
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_NlohmannTreeAndDump)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
  if (!hb::bench::initialize_repeated(argc, argv, 6)) return 1;

  const auto& s = finished_snapshot();
  std::size_t notes = 0;
  for (const auto& c : s.midi_clips) notes += c.notes.size();
  std::printf("session: %zu tracks, %zu audio clips, %zu MIDI clips, %zu notes; text %zu bytes\n",
              session().tracks.size(), s.clips.size(), s.midi_clips.size(), notes, engine_snapshot_json(s).size());
  hb::bench::MedianTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double value = reporter.time("BM_SnapshotBuildAndText");
  const double reference = reporter.time("BM_NlohmannTreeAndDump");
  hb::bench::print_figure("snapshot build + text", "ms", value, "nlohmann-json tree + dump()", reference,
                          value / reference, hb::bench::Goal::AtMost, 0.5);
  benchmark::Shutdown();
  return 0;
}

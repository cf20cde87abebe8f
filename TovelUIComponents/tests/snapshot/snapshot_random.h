#pragma once
// Random sessions for the snapshot tests: every record kind the snapshot reads, with damaged
// numbers (NaN, infinities, -0, extremes), text with control and non-ASCII characters and
// invalid UTF-8, and inserts with many descriptor entries.
#include <cstdint>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "audio_routing_compile/audio_port.h"
#include "components/timeline/state/timeline_state.h"
#include "layout/engine_snapshot/snapshot_builder.h"

namespace tovel_ui::snapshot_test {

struct RandomSession {
  TimelineState timeline;
  SnapshotOptions options;
  std::vector<AudioPort> ports;
  // Texts the options point into.
  std::string project_root;
  std::string preferred_input;
};

struct SessionShape {
  int max_tracks = 6;
  int max_clips = 4;
  int max_notes = 5;
  bool damaged = true;
};

namespace random_detail {

class Gen {
 public:
  Gen(std::mt19937_64& rng, bool damaged) : rng_(rng), damaged_(damaged) {}

  std::uint64_t u64() { return rng_(); }
  int below(int n) { return static_cast<int>(rng_() % static_cast<std::uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  bool flip() { return chance(50); }

  float f32(float lo, float hi) {
    if (damaged_ && chance(15)) {
      switch (below(10)) {
        case 0: return std::numeric_limits<float>::quiet_NaN();
        case 1: return -std::numeric_limits<float>::quiet_NaN();
        case 2: return std::numeric_limits<float>::infinity();
        case 3: return -std::numeric_limits<float>::infinity();
        case 4: return -0.0f;
        case 5: return std::numeric_limits<float>::denorm_min();
        case 6: return std::numeric_limits<float>::max();
        case 7: return -std::numeric_limits<float>::min();
        case 8: return std::bit_cast<float>(static_cast<std::uint32_t>(u64()));
        default: return 1e-7f;
      }
    }
    std::uniform_real_distribution<float> d(lo, hi);
    return d(rng_);
  }

  double f64(double lo, double hi) {
    if (damaged_ && chance(15)) {
      switch (below(8)) {
        case 0: return std::numeric_limits<double>::quiet_NaN();
        case 1: return std::numeric_limits<double>::infinity();
        case 2: return -std::numeric_limits<double>::infinity();
        case 3: return -0.0;
        case 4: return std::numeric_limits<double>::denorm_min();
        case 5: return 1e16;
        case 6: return std::bit_cast<double>(u64());
        default: return 0.1 + 0.2;
      }
    }
    std::uniform_real_distribution<double> d(lo, hi);
    return d(rng_);
  }

  std::string text(int max_len = 10) {
    static const char* const pieces[] = {
        "a", "Z", "7", " ", "-", "\"", "\\", "/", "\n", "\t", "\r", "\b", "\f", "\x01", "\x1f", "\x7f",
        "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xE2\x80\xA8", "\xC2\xB7", "\xFF", "\xC3", "\xED\xA0\x80",
        "{", "}", "[", ":", ",", "null"};
    std::string out;
    const int n = below(max_len + 1);
    for (int i = 0; i < n; ++i) {
      const int count = damaged_ ? static_cast<int>(std::size(pieces)) : 6;
      out += pieces[below(count)];
    }
    return out;
  }

  std::string id(const char* prefix) { return chance(80) ? prefix + std::to_string(below(20)) : text(6); }

  std::optional<std::string> maybe_text() { return flip() ? std::optional<std::string>(text()) : std::nullopt; }

  std::uint8_t byte(int below_value) { return static_cast<std::uint8_t>(below(below_value)); }

 private:
  std::mt19937_64& rng_;
  bool damaged_;
};

inline std::vector<ExpressionPoint> random_curve(Gen& g) {
  std::vector<ExpressionPoint> curve(g.below(4));
  for (auto& p : curve) p = {g.f32(-1.0f, 4.0f), g.f32(-2.0f, 2.0f), g.byte(5)};
  return curve;
}

inline MidiNote random_note(Gen& g, std::uint64_t id) {
  MidiNote n;
  n.id = g.chance(90) ? id : g.u64();
  n.pitch = g.byte(g.chance(95) ? 128 : 256);
  n.velocity = g.byte(128);
  n.channel = g.byte(g.chance(95) ? 16 : 256);
  n.start_beat = g.f32(-1.0f, 16.0f);
  n.length_beats = g.f32(0.0f, 4.0f);
  n.muted = g.chance(10);
  n.articulation = g.byte(11);
  if (g.chance(30)) n.release_velocity = g.byte(128);
  if (g.chance(30)) {
    std::vector<PitchCurvePoint> curve(1 + g.below(3));
    for (auto& p : curve) p = {g.u64(), g.f32(0.0f, 2.0f), g.f32(-300.0f, 300.0f), g.byte(3)};
    n.pitch_curve = std::move(curve);
  }
  n.expression.pitch = random_curve(g);
  n.expression.pressure = random_curve(g);
  n.expression.timbre = random_curve(g);
  if (g.flip()) n.expression.release_velocity = g.f32(-0.5f, 1.5f);
  for (int i = g.below(3); i > 0; --i) {
    n.expression.custom.push_back({g.text(), random_curve(g), static_cast<std::uint16_t>(g.u64())});
  }
  return n;
}

inline ClipState random_clip(Gen& g, int max_notes) {
  ClipState c;
  c.id = g.id("clip-");
  c.name = g.text();
  c.start_beat = g.f32(-2.0f, 32.0f);
  c.length_beats = g.f32(0.0f, 8.0f);
  c.offset_beats = g.f32(-1.0f, 4.0f);
  c.gain = g.f32(-1.0f, 6.0f);
  c.muted = g.chance(10);
  ClipSettings& s = c.settings;
  if (g.flip()) s.source_bpm = g.f64(-10.0, 300.0);
  if (g.flip()) s.target_bpm = g.f64(-10.0, 300.0);
  for (int i = g.below(4); i > 0; --i) s.warp_markers.push_back({g.u64(), g.u64(), g.f64(-4.0, 64.0), g.flip()});
  s.source_start_frame = g.chance(50) ? 0 : g.u64() >> g.below(64);
  s.source_end_frame = g.u64();
  s.time_ratio = g.f64(-1.0, 200.0);
  s.sample_rate = static_cast<std::uint32_t>(g.chance(70) ? 44100 + g.below(4) * 4000 : g.u64());
  s.second_sample_rate = static_cast<std::uint32_t>(g.chance(70) ? 0 : g.u64());
  s.pitch_semitones = g.f32(-48.0f, 48.0f);
  s.fade_in_length = g.chance(50) ? 0.0f : g.f32(-100.0f, 2000.0f);
  s.fade_out_length = g.chance(50) ? 0.0f : g.f32(-100.0f, 2000.0f);
  s.preserve_pitch = g.flip();
  s.reverse = g.chance(10);
  s.stretch_mode = g.byte(6);
  s.stretch_variant = g.byte(8);
  switch (g.below(10)) {
    case 0: c.content = clip_content::Empty{}; break;
    case 1: c.content = clip_content::Video{g.text(), g.maybe_text()}; break;
    case 2:
    case 3:
    case 4: {
      clip_content::Midi midi;
      for (int i = g.below(max_notes + 1); i > 0; --i) midi.notes.push_back(random_note(g, 1 + midi.notes.size()));
      for (int i = g.below(4); i > 0; --i) {
        ControllerLane lane;
        lane.kind = g.byte(4);
        lane.controller = g.byte(128);
        for (int k = g.below(3); k > 0; --k) lane.points.push_back({g.u64(), g.f32(-1.0f, 8.0f), g.f32(-0.5f, 1.5f)});
        midi.controller_lanes.push_back(std::move(lane));
      }
      for (int i = g.below(3); i > 0; --i) midi.articulation_points.push_back({g.u64(), g.f32(-1.0f, 8.0f), g.byte(11)});
      c.content = std::move(midi);
      break;
    }
    default: {
      std::optional<std::string> path;
      if (g.chance(85)) path = g.chance(80) ? "/audio/" + g.text(6) + ".wav" : g.text(3);
      c.content = clip_content::Audio{g.text(), path};
    }
  }
  return c;
}

inline InsertSlot random_insert(Gen& g) {
  static const char* const class_ids[] = {"com.vendor.x", "harbel.stub.gain", "builtin:hallroom", "tessamp",
                                          "dynacomp", "builtin:purrsynth", "foldsynth", "builtin:"};
  InsertSlot s;
  s.id = g.id("insert-");
  s.display_name = g.text();
  const int pick = g.below(10);
  if (pick < 8) s.class_id = class_ids[pick];
  if (pick == 9) s.class_id = g.text();
  if (g.chance(80)) s.module_path = PluginModulePath{g.chance(80) ? "/plugins/" + g.text(5) : g.text(2), g.byte(3)};
  s.format = static_cast<PluginFormat>(g.byte(g.chance(90) ? 6 : 256));
  s.role = g.byte(4);
  s.enabled = g.chance(85);
  s.bypassed = g.chance(15);
  for (int i = g.below(6); i > 0; --i) s.enabled_audio_output_channels.push_back(g.byte(41));
  for (int i = g.below(5); i > 0; --i) s.bus_channel_counts.push_back(g.byte(g.chance(80) ? 9 : 256));
  if (g.chance(40)) {
    std::vector<std::uint8_t> bytes(g.below(12));
    for (auto& b : bytes) b = g.byte(256);
    s.state = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
  }
  return s;
}

inline AutomationTarget random_target(Gen& g) {
  switch (g.below(5)) {
    case 0: return automation_target::TrackVolume{};
    case 1: return automation_target::TrackPan{};
    case 2: return automation_target::TrackMute{};
    case 3: return automation_target::PluginParameter{g.text(), g.text(), g.text()};
    default: return automation_target::Send{g.text()};
  }
}

inline TrackOutput random_output(Gen& g, const std::vector<std::string>& ids) {
  const std::string target = ids.empty() || g.chance(20) ? g.text() : ids[g.below(static_cast<int>(ids.size()))];
  switch (g.below(5)) {
    case 0: return track_output::Master{};
    case 1: return track_output::ToTrack{target};
    case 2: return track_output::ToChannel{g.text(), static_cast<std::uint32_t>(g.u64())};
    case 3: return track_output::ToInstrumentTrack{target};
    default: return track_output::None{};
  }
}

}  // namespace random_detail

// Fills `session` (its options point into it, so it must not move afterwards).
inline void make_random_session(std::mt19937_64& rng, const SessionShape& shape, RandomSession& session) {
  using namespace random_detail;
  Gen g(rng, shape.damaged);
  TimelineState& t = session.timeline;
  t.bpm = g.f32(-10.0f, 300.0f);
  t.time_signature = {static_cast<std::uint32_t>(g.chance(80) ? 3 + g.below(5) : g.u64()),
                      static_cast<std::uint32_t>(g.chance(80) ? 4 : g.u64())};
  for (int i = g.below(4); i > 0; --i) t.tempo_points.push_back({g.id("tempo-"), g.f64(-2.0, 64.0), g.f64(0.0, 400.0), g.byte(5)});
  t.master_volume = g.f32(-0.5f, 1.5f);
  if (g.chance(20)) t.master_volume_override = g.f32(0.0f, 1.0f);
  for (int i = g.below(4); i > 0; --i) t.master_inserts.push_back(random_insert(g));

  append_device_ports(session.ports, "dev-in", "Card", 8, PortDirection::Input);
  for (int i = g.below(4); i > 0; --i) {
    AudioConnection c;
    c.id = "ac-" + std::to_string(i);
    c.name = g.text();
    c.direction = g.byte(g.chance(90) ? 2 : 256);
    c.state = g.chance(70) ? 0 : g.byte(6);
    c.device = g.chance(80) ? std::optional<std::string>("dev-in") : g.maybe_text();
    switch (g.below(3)) {
      case 0: c.layout = channel_layout::Mono{}; break;
      case 1: c.layout = channel_layout::Stereo{}; break;
      default: c.layout = channel_layout::Custom{static_cast<std::uint32_t>(g.below(5))};
    }
    for (std::uint64_t slot = 0; slot < 4; ++slot) {
      if (g.chance(85)) c.port_map.push_back({"dev-in", g.chance(30) ? "Entrée " + std::to_string(1 + g.below(9)) : "",
                                              static_cast<std::uint32_t>(g.below(10)), slot});
    }
    t.audio_connections.push_back(std::move(c));
  }

  std::vector<std::string> ids;
  const int tracks = g.below(shape.max_tracks + 1);
  for (int i = 0; i < tracks; ++i) ids.push_back(g.chance(90) ? "track-" + std::to_string(i + 1) : g.text(4));
  for (int i = 0; i < tracks; ++i) {
    TrackState tr;
    tr.id = ids[i];
    tr.name = g.text();
    tr.kind = static_cast<TrackKind>(g.byte(g.chance(95) ? 8 : 256));
    tr.output = random_output(g, ids);
    tr.volume = g.f32(-0.5f, 1.5f);
    tr.automated_volume = g.f32(0.0f, 1.0f);
    tr.pan = g.f32(-2.0f, 2.0f);
    tr.muted = g.chance(20);
    tr.solo = g.chance(20);
    tr.armed = g.chance(30);
    tr.automation_read = g.chance(80);
    tr.input_monitor = g.byte(4);
    if (g.chance(60)) tr.input_source = g.chance(85) ? "ac-" + std::to_string(1 + g.below(4)) : g.text();
    if (g.flip()) tr.midi_channel = g.byte(g.chance(90) ? 17 : 256);
    tr.keep_note_channels = g.chance(30);
    tr.mpe = {static_cast<MpeMode>(g.byte(g.chance(90) ? 4 : 256)), g.byte(16), g.f32(1.0f, 96.0f), g.f32(1.0f, 96.0f)};
    tr.builtin_soundfont_player = g.chance(20);
    tr.soundfont_path = g.maybe_text();
    if (g.chance(30)) tr.soundfont_preset = std::pair<std::uint32_t, std::uint32_t>{static_cast<std::uint32_t>(g.u64()),
                                                                                     static_cast<std::uint32_t>(g.below(128))};
    tr.soundfont_volume = g.f32(0.0f, 2.0f);
    tr.soundfont_reverb_chorus = g.flip();
    tr.soundfont_polyphony = g.chance(80) ? 64 : g.u64();
    tr.soundfont_envelope = {g.f32(0.0f, 100.0f), g.f32(0.0f, 100.0f), g.f32(0.0f, 1.0f), g.f32(0.0f, 500.0f)};
    tr.soundfont_quality = g.byte(4);
    if (g.chance(20)) tr.ara_binding = AraBinding{g.text(), g.text(), g.text()};
    if (g.chance(25)) {
      tr.instrument = TrackInstrument{g.text(), g.text(), g.text(), {{g.text(), g.f32(0, 1)}}, g.maybe_text(),
                                      g.f32(0, 1), g.f32(0, 1), g.f32(0, 1), g.f32(0, 1)};
    }
    for (int k = g.below(5); k > 0; --k) tr.inserts.push_back(random_insert(g));
    for (int k = g.below(4); k > 0; --k) {
      tr.sends.push_back({g.id("send-"), g.chance(80) ? ids[g.below(tracks)] : g.text(2), g.text(), g.f32(-120.0f, 24.0f),
                          g.flip(), g.flip()});
    }
    for (int k = g.below(4); k > 0; --k) {
      AutomationLane lane;
      lane.id = g.id("lane-");
      lane.name = g.text();
      lane.target = random_target(g);
      lane.enabled = g.chance(80);
      for (int p = g.below(4); p > 0; --p) lane.points.push_back({g.u64(), g.f32(-2.0f, 32.0f), g.f32(-0.5f, 1.5f),
                                                                  g.f32(-3.0f, 3.0f), g.byte(4), g.flip()});
      tr.automation_lanes.push_back(std::move(lane));
    }
    for (int k = g.below(shape.max_clips + 1); k > 0; --k) tr.clips.push_back(random_clip(g, shape.max_notes));
    t.tracks.push_back(std::move(tr));
  }

  if (g.chance(30)) t.track_volume_overrides[ids.empty() ? "x" : ids[0]] = g.f32(0.0f, 1.0f);

  SnapshotOptions& o = session.options;
  o.sample_rate = g.chance(80) ? 48000 : static_cast<std::uint32_t>(g.chance(50) ? 0 : g.u64());
  if (g.flip()) {
    session.project_root = g.text();
    o.project_root = session.project_root;
  }
  if (g.flip()) {
    session.preferred_input = g.chance(30) ? std::string("  \t") : g.text();
    o.preferred_input_device = session.preferred_input;
  }
  o.include_plugin_state = g.flip();
  o.pdc_enabled = g.flip();
  o.latency_graph_version = g.chance(50) ? 0 : g.u64();
}

}  // namespace tovel_ui::snapshot_test

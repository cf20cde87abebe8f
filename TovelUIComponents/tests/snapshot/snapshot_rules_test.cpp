#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <memory>

#include "audio_routing_compile/routable_track_sources.h"
#include "common_testing/subprocess.h"
#include "engine_fake.h"
#include "layout/engine_snapshot/engine_audio_clips.h"
#include "layout/engine_snapshot/engine_inserts.h"
#include "layout/engine_snapshot/engine_tracks.h"
#include "layout/session_hooks.h"
#include "snapshot_fixture.h"

namespace tovel_ui::snapshot_test {
namespace {

using nlohmann::ordered_json;

// ---- top level and tracks ------------------------------------------------------------------

TEST(SnapshotTopLevel, EmptySessionHasOnlyTheMasterEntry) {
  TimelineState timeline;
  timeline.tempo_points.push_back({"tempo-1", 0.0, 96.5, 1});
  const auto j = parsed(build(timeline));
  ASSERT_EQ(j["tracks"].size(), 1u);
  EXPECT_EQ(j["tracks"][0]["id"], "master");
  EXPECT_EQ(j["clips"], ordered_json::array());
  EXPECT_EQ(j["midiClips"], ordered_json::array());
  EXPECT_EQ(j["tempoPoints"].dump(), R"([{"beat":0.0,"bpm":96.5,"curve":1}])");
  EXPECT_EQ(j["projectId"], "harbel-native");
  EXPECT_EQ(j["routing"].dump(), R"({"masterOutputDevice":null,"sampleRate":48000,"bufferSize":256})");
}

TEST(SnapshotTopLevel, CallerArgumentsAndDamagedTempo) {
  TimelineState timeline;
  timeline.tempo_points.push_back({"tempo-1", 0.0, std::nan(""), 0});
  timeline.bpm = 0.25f;
  timeline.tracks.push_back(make_track("master", TrackKind::Audio));
  timeline.tracks.push_back(make_track("a", TrackKind::Bus));

  SnapshotOptions options;
  options.sample_rate = 0;
  options.preferred_input_device = "  \t ";
  options.pdc_enabled = false;
  options.latency_graph_version = 18446744073709551615ull;
  auto s = build(timeline, options);
  auto j = parsed(s);
  EXPECT_EQ(j["sampleRate"], 1);
  EXPECT_EQ(j["routing"]["sampleRate"], 1);
  EXPECT_TRUE(j["preferredInputDevice"].is_null());
  EXPECT_TRUE(j["projectRoot"].is_null());
  EXPECT_TRUE(j["tempoPoints"][0]["bpm"].is_null());
  EXPECT_EQ(j["pdcEnabled"], false);
  EXPECT_EQ(engine_snapshot_json(s).find("\"latencyGraphVersion\":18446744073709551615,") != std::string::npos, true);
  EXPECT_EQ(s.bpm, 1.0);
  // The master entry is last even when a track is called "master".
  ASSERT_EQ(j["tracks"].size(), 3u);
  EXPECT_EQ(j["tracks"][0]["type"], "audio");
  EXPECT_EQ(j["tracks"][2]["type"], "master");

  options.preferred_input_device = " Mic 1 ";
  options.project_root = "/s/é";
  j = parsed(build(timeline, options));
  EXPECT_EQ(j["preferredInputDevice"], " Mic 1 ");
  EXPECT_EQ(j["projectRoot"], "/s/é");
}

TEST(SnapshotTracks, FaderPositionToGain) {
  struct Case {
    float position;
    float gain;
  };
  const Case cases[] = {
      {0.0f, 0.0f},  {0.001f, 0.0f}, {0.0007f, 0.0f}, {-3.0f, 0.0f}, {1.0f, std::pow(10.0f, 6.0f / 20.0f)},
      {7.0f, std::pow(10.0f, 6.0f / 20.0f)}, {kUnityFaderPosition, 1.0f}, {0.0015f, 0.0010114631f},
  };
  for (const auto& c : cases) EXPECT_NEAR(fader_position_to_gain(c.position), c.gain, 1e-6f) << c.position;
  EXPECT_GT(fader_position_to_gain(0.002f), 0.0f);
  EXPECT_TRUE(std::isnan(fader_position_to_gain(kNaN)));
}

TEST(SnapshotTracks, VolumeComesFromOverrideThenReadAutomationThenFader) {
  TimelineState timeline;
  TrackState t = make_track("t", TrackKind::Audio);
  t.volume = 0.5f;
  t.automated_volume = 1.0f;
  AutomationLane lane;
  lane.target = automation_target::TrackVolume{};
  lane.points.push_back({1, 0.0f, 1.0f, 0.0f, 0, false});
  t.automation_lanes.push_back(lane);
  EXPECT_EQ(track_volume_lookup(timeline, t), 1.0f);
  t.automation_read = false;
  EXPECT_EQ(track_volume_lookup(timeline, t), 0.5f);
  t.automation_read = true;
  t.automation_lanes[0].enabled = false;
  EXPECT_EQ(track_volume_lookup(timeline, t), 0.5f);
  timeline.track_volume_overrides["t"] = 0.25f;
  EXPECT_EQ(track_volume_lookup(timeline, t), 0.25f);

  timeline.master_volume = 0.0f;
  timeline.master_volume_override = 1.0f;
  EXPECT_NEAR(build_engine_master_track(timeline, false).volume, 1.9952623f, 1e-6f);
}

TEST(SnapshotTracks, FieldsAndInputSource) {
  TimelineState timeline;
  AudioConnection input;
  input.id = "ac-in";
  input.device = "dev-1";
  input.direction = kConnectionInput;
  input.state = 0;
  input.layout = channel_layout::Stereo{};
  input.port_map = {{"dev-1", "", 2, 0}, {"dev-1", "", 3, 1}};
  timeline.audio_connections.push_back(input);
  std::vector<AudioPort> ports;
  append_device_ports(ports, "dev-1", "Card", 4, PortDirection::Input);

  TrackState t = make_track("t", TrackKind::Instrument);
  t.input_source = "ac-in";
  t.input_monitor = 2;
  t.armed = true;
  t.pan = -4.0f;
  t.output = track_output::ToTrack{"bus-1"};
  t.soundfont_preset = std::pair<std::uint32_t, std::uint32_t>{4294967295u, 7};
  t.soundfont_quality = 2;
  t.instrument = TrackInstrument{"cello", "v", "p", {{"x", 1.0f}}, std::nullopt, 0.5f, 0.25f, 1.0f, 0.0f};
  timeline.tracks.push_back(t);

  auto j = parsed(build(timeline, {}, ports))["tracks"][0];
  EXPECT_EQ(j["inputSource"].dump(), R"({"deviceId":"dev-1","channels":[2,3]})");
  EXPECT_EQ(j["inputMonitor"], true);
  EXPECT_EQ(j["pan"], -1.0);
  EXPECT_EQ(j["outputTrackId"], "bus-1");
  EXPECT_EQ(j["soundfontPresetBank"], -1);
  EXPECT_EQ(j["soundfontPresetPatch"], 7);
  EXPECT_EQ(j["soundfontQuality"], "Ultra");
  EXPECT_EQ(j["vesprinEngine"].dump(),
            R"({"modelPath":null,"instrument":"cello","voice":"v","preset":"p","bowPressure":0.5,"vibrato":0.25,"dynamics":1.0,"expression":0.0})");

  // An unresolved connection (state not 0), or a missing one, gives no input.
  timeline.audio_connections[0].state = 1;
  timeline.tracks[0].armed = false;
  j = parsed(build(timeline, {}, ports))["tracks"][0];
  EXPECT_EQ(j["inputSource"].dump(), R"({"deviceId":null,"channels":[]})");
  EXPECT_EQ(j["inputMonitor"], false);
  timeline.audio_connections[0].state = 0;
  timeline.tracks[0].input_source = "nothing";
  EXPECT_EQ(parsed(build(timeline, {}, ports))["tracks"][0]["inputSource"]["channels"], ordered_json::array());
}

TEST(SnapshotTracks, InputFromAnotherTrackResolvesAgainstTheSessionPorts) {
  store_routable_track_sources({{"t1", "Lead"}});
  TimelineState timeline;
  AudioConnection from_track;
  from_track.id = "ac-trk";
  from_track.direction = kConnectionInput;
  from_track.state = 0;
  from_track.port_map = {{"trk:t1", "R", 0, 0}, {"trk:t1", "", 0, 1}};
  timeline.audio_connections.push_back(from_track);
  TrackState t = make_track("t2", TrackKind::Audio);
  t.input_source = "ac-trk";
  timeline.tracks.push_back(t);
  const auto s = build_engine_project_snapshot(timeline, 44100, std::nullopt, std::nullopt, false, true, 0);
  // The first slot names its port by label ("R", channel 1), the second by channel.
  EXPECT_EQ(s.tracks[0].input_source.channels, (std::vector<std::uint32_t>{1, 0}));
  EXPECT_FALSE(s.tracks[0].input_source.device_id.has_value());
  EXPECT_EQ(s.routing.sample_rate, 44100u);
}

TEST(SnapshotTracks, MasterEntryIsFixed) {
  TimelineState timeline;
  const std::string text = engine_snapshot_tracks_routing_json(build(timeline));
  EXPECT_EQ(text,
            R"([[{"id":"master","type":"master","volume":1.0,"pan":0.0,"muted":false,"solo":false,"armed":false,)"
            R"("inputMonitor":false,"inputSource":{"deviceId":null,"channels":[]},"previewMode":"stereo",)"
            R"("outputTrackId":null,"inserts":[],"sends":[],"automationLanes":[],"builtinSoundfontPlayer":false,)"
            R"("soundfontPath":null,"soundfontPresetBank":null,"soundfontPresetPatch":null,"soundfontVolume":1.0,)"
            R"("soundfontReverbChorus":true,"soundfontPolyphony":64,)"
            R"("soundfontEnvelope":{"attack_ms":0.0,"decay_ms":0.0,"sustain":1.0,"release_ms":0.0},)"
            R"("soundfontQuality":"Standard","vesprinEngine":null}],)"
            R"({"masterOutputDevice":null,"sampleRate":48000,"bufferSize":256}])");
}

// ---- sends and automation lanes ------------------------------------------------------------

TEST(SnapshotSends, BlankReturnsSkippedAndLevelsConverted) {
  TrackState t = make_track("t", TrackKind::Audio);
  t.sends = {{"s1", "", "", 0.0f, true, false},      {"s2", "bus", "", 0.0f, true, false},
             {"s3", " \t", "", 0.0f, true, false},   {"s4", "bus", "", -100.0f, false, true},
             {"s5", "bus", "", 12.0f, true, false},  {"s6", "bus", "", -60.0f, true, false}};
  const auto sends = build_engine_sends(t);
  ASSERT_EQ(sends.size(), 4u);
  EXPECT_EQ(sends[0].id, "s2");
  EXPECT_EQ(sends[0].level, 1.0f);
  EXPECT_NEAR(sends[1].level, 0.001f, 1e-9f);
  EXPECT_TRUE(sends[1].pre_fader);
  EXPECT_NEAR(sends[2].level, 1.9952623f, 1e-6f);
  EXPECT_NEAR(sends[3].level, 0.001f, 1e-9f);
}

TEST(SnapshotLanes, TargetsEnabledFlagsAndPointClamps) {
  TrackState t = make_track("t", TrackKind::Audio);
  t.automation_read = false;
  AutomationLane volume;
  volume.id = "l1";
  volume.target = automation_target::TrackVolume{};
  volume.points.push_back({1, -2.0f, 1.5f, -3.0f, 2, false});
  AutomationLane pan;
  pan.target = automation_target::TrackPan{};
  AutomationLane plugin;
  plugin.target = automation_target::PluginParameter{"ins", "p7", "Cutoff"};
  AutomationLane send;
  send.target = automation_target::Send{"send-t-1"};
  send.enabled = false;
  t.automation_lanes = {volume, pan, plugin, send};

  const auto lanes = build_engine_automation_lanes(t);
  ASSERT_EQ(lanes.size(), 4u);
  EXPECT_FALSE(lanes[0].enabled);
  EXPECT_TRUE(lanes[1].enabled);
  EXPECT_FALSE(lanes[3].enabled);
  EXPECT_EQ(lanes[0].points[0], (EngineAutomationPoint{0.0, 1.0f, 2, -1.0f}));
  EXPECT_EQ(lanes[2].target, (EngineAutomationTarget{3, "ins", "p7", "Cutoff", ""}));
  EXPECT_EQ(lanes[3].target, (EngineAutomationTarget{4, "", "", "", "send-t-1"}));
  EXPECT_EQ(lanes[1].target.tag, 1);
  t.automation_read = true;
  EXPECT_TRUE(build_engine_automation_lanes(t)[0].enabled);
}

// ---- inserts ----------------------------------------------------------------------------------

class SnapshotInserts : public ::testing::Test {
 protected:
  void TearDown() override {
    unsetenv("HARBEL_PLUGIN_LEGACY_IN_PROCESS");
    unsetenv("HARBEL_VST3_EDITOR_BACKEND");
  }
  static std::vector<InsertSlot> chain() {
    InsertSlot empty;
    empty.id = "e";
    return {
        empty,
        plugin_slot("stub", "harbel.stub.gain", PluginFormat::Vst3, "/p.vst3"),
        plugin_slot("lv2", "x", PluginFormat::Lv2, "/p.lv2"),
        plugin_slot("blank", "x", PluginFormat::Vst3, "  "),
        plugin_slot("synth", "com.x", PluginFormat::Vst3, "/synth.vst3"),
        plugin_slot("hall", "builtin:hallroom", PluginFormat::Clap, ""),
        plugin_slot("au", "aufx", PluginFormat::Au, ""),
    };
  }
};

TEST_F(SnapshotInserts, BridgeFormSkipsUnrunnableSlotsAndCountsTheirPositions) {
  auto slots = chain();
  for (auto& s : slots) s.role = kInsertRoleUnspecified;
  auto entries = build_track_inserts("t", TrackKind::Instrument, slots, true, false);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].id, "synth");
  // Position 4, not 0, so the unspecified role reads as an effect.
  EXPECT_EQ(*entries[0].params.text("role"), "effect");
  EXPECT_EQ(*entries[1].params.text("format"), "BuiltIn");
  EXPECT_EQ(*entries[1].params.text("modulePath"), "");
  EXPECT_EQ(*entries[1].params.text("path"), "");
  EXPECT_EQ(*entries[2].params.text("format"), "AU");
  for (const auto& e : entries) {
    EXPECT_EQ(e.type, EngineInsertType::ExternalBridgePlugin);
    EXPECT_FALSE(e.state);
    ASSERT_EQ(e.params.size(), 11u);
    for (std::size_t k = 0; k < 11; ++k) EXPECT_EQ(e.params.entries()[k].key, kDescriptorKeys[k]);
  }
}

TEST_F(SnapshotInserts, RoleRule) {
  struct Case {
    TrackKind kind;
    std::uint8_t role;
    std::size_t position;
    bool builtin_instrument;
    const char* want;
  };
  const Case cases[] = {
      {TrackKind::Instrument, 2, 0, false, "instrument"}, {TrackKind::Instrument, 2, 1, false, "effect"},
      {TrackKind::Midi, 1, 3, false, "instrument"},       {TrackKind::Midi, 0, 0, false, "effect"},
      {TrackKind::Instrument, 1, 0, true, "effect"},      {TrackKind::Audio, 1, 0, false, "effect"},
      {TrackKind::Audio, 2, 0, false, "effect"},          {TrackKind::Master, 1, 0, false, "effect"},
  };
  for (const auto& c : cases) {
    auto slot = plugin_slot("s", "com.x", PluginFormat::Vst3, "/x.vst3");
    slot.role = c.role;
    auto entry = bridge_insert_from_slot("t", c.kind, slot, c.position, c.builtin_instrument);
    ASSERT_TRUE(entry);
    EXPECT_EQ(*entry->params.text("role"), c.want) << static_cast<int>(c.kind) << " " << int(c.role) << " " << c.position;
  }
}

TEST_F(SnapshotInserts, NativeFormUnderEitherSwitchCarriesStateOnlyWhenAsked) {
  auto slots = chain();
  slots[4].state = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>{1, 2, 255});
  slots[4].bypassed = true;
  for (const char* var : {"HARBEL_PLUGIN_LEGACY_IN_PROCESS", "HARBEL_VST3_EDITOR_BACKEND"}) {
    setenv(var, std::string(var) == "HARBEL_VST3_EDITOR_BACKEND" ? " Disabled" : "yes", 1);
    auto entries = build_track_inserts("t", TrackKind::Audio, slots, true, false);
    // The built-in and AU slots have no module path: the native form cannot run them.
    ASSERT_EQ(entries.size(), 1u) << var;
    EXPECT_EQ(entries[0].type, EngineInsertType::NativePlugin);
    EXPECT_FALSE(entries[0].enabled);
    EXPECT_EQ(entries[0].params.size(), 9u);
    EXPECT_EQ(entries[0].state, slots[4].state);
    EXPECT_FALSE(build_track_inserts("t", TrackKind::Audio, slots, false, false)[0].state);
    unsetenv(var);
  }
  TimelineState timeline;
  TrackState t = make_track("t", TrackKind::Audio);
  t.inserts = slots;
  timeline.tracks.push_back(t);
  setenv("HARBEL_PLUGIN_LEGACY_IN_PROCESS", "1", 1);
  SnapshotOptions options;
  options.include_plugin_state = true;
  EXPECT_EQ(parsed(build(timeline, options))["tracks"][0]["inserts"][0]["state"].dump(), "[1,2,255]");
}

TEST_F(SnapshotInserts, EnabledFlagAndOutputChannels) {
  auto slot = plugin_slot("s", "com.x", PluginFormat::Vst3, "/x.vst3");
  struct Case {
    bool enabled;
    bool bypassed;
    bool want;
  };
  for (const Case c : {Case{true, false, true}, Case{true, true, false}, Case{false, false, false}}) {
    slot.enabled = c.enabled;
    slot.bypassed = c.bypassed;
    EXPECT_EQ(bridge_insert_from_slot("t", TrackKind::Audio, slot, 0, false)->enabled, c.want);
  }
  slot.enabled_audio_output_channels = {5, 3, 40, 3};
  auto entry = bridge_insert_from_slot("t", TrackKind::Audio, slot, 0, false);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(*entry->params.find("enabledAudioOutputChannels")),
            (std::vector<std::uint8_t>{1, 2, 3, 5}));
  slot.enabled_audio_output_channels = {};
  entry = bridge_insert_from_slot("t", TrackKind::Audio, slot, 0, false);
  EXPECT_EQ(std::get<std::vector<std::uint8_t>>(*entry->params.find("enabledAudioOutputChannels")),
            (std::vector<std::uint8_t>{1, 2}));
}

TEST(SnapshotInsertChildren, ChildOutputsPerBusLayout) {
  struct Case {
    std::vector<std::uint8_t> buses;
    std::vector<std::uint8_t> enabled;
    // (bus index, left, right, count) per child
    std::vector<std::array<std::uint32_t, 4>> want;
  };
  const Case cases[] = {
      {{8}, {1, 2, 3}, {{0, 1, 2, 2}, {1, 3, 4, 2}, {2, 5, 6, 2}, {3, 7, 8, 2}}},
      {{8}, {1, 2}, {}},
      {{2, 2, 1}, {3}, {{0, 1, 2, 2}, {1, 3, 4, 2}, {2, 5, 5, 1}}},
      {{3}, {4}, {{0, 1, 2, 2}, {1, 3, 3, 1}}},
      {{2}, {3}, {}},
      {{}, {3}, {}},
      {{32}, {3}, {{0, 1, 2, 2}, {1, 3, 4, 2}, {2, 5, 6, 2}, {3, 7, 8, 2}, {4, 9, 10, 2}, {5, 11, 12, 2},
                   {6, 13, 14, 2}, {7, 15, 16, 2}}},
      // Buses whose first channel is 17 or above, and empty buses, give no child.
      {{8, 0, 8, 2}, {3}, {{0, 1, 2, 8}, {2, 9, 10, 8}}},
      {{200, 200, 2}, {3}, {{0, 1, 2, 200}}},
  };
  for (const auto& c : cases) {
    InsertSlot slot = plugin_slot("ins-1", "com.x", PluginFormat::Vst3, "/x.vst3");
    slot.bus_channel_counts = c.buses;
    slot.enabled_audio_output_channels = c.enabled;
    const auto children = vsti_output_children(slot);
    ASSERT_EQ(children.size(), c.want.size()) << ::testing::PrintToString(c.buses);
    for (std::size_t i = 0; i < children.size(); ++i) {
      const auto& ch = children[i];
      EXPECT_EQ((std::array<std::uint32_t, 4>{ch.bus_index, ch.channel_l, ch.channel_r, ch.channel_count}), c.want[i]);
      const std::string id = "vsti-out:ins-1:bus:" + std::to_string(ch.bus_index);
      EXPECT_EQ(ch.track_id, id);
      EXPECT_EQ(ch.mixer_channel_id, id);
      EXPECT_EQ(ch.route_node_id, id);
      EXPECT_EQ(ch.plugin_instance_id, "ins-1");
    }
  }
}

TEST(SnapshotInsertLog, GraphBuildLinesUnderTheEngineSyncSwitch) {
  auto slots = std::vector<InsertSlot>{InsertSlot{}, plugin_slot("a", "com.x", PluginFormat::Vst3, "/x.vst3"),
                                       plugin_slot("b", "builtin:softclip", PluginFormat::Vst3, "")};
  if (hb::testing::is_test_child()) {
    build_track_inserts("trk", TrackKind::Audio, slots, false, false);
    build_track_inserts("master", TrackKind::Master, {}, false, false);
    return;
  }
  hb::testing::ProcessOptions on;
  on.env["HARBEL_ENGINE_SYNC_DEBUG"] = "0";
  const auto child = hb::testing::run_child_test("SnapshotInsertLog.GraphBuildLinesUnderTheEngineSyncSwitch", on);
  ASSERT_TRUE(child.ok()) << child.err;
  EXPECT_NE(child.err.find("[GraphBuild] track=trk insert=a instance=a kind=external-bridge-plugin\n"
                           "[GraphBuild] track=trk insert=b instance=b kind=external-bridge-plugin\n"
                           "[GraphBuild] track=trk inserts=[slot0:a, slot1:b] runtime_insert_count=2\n"),
            std::string::npos)
      << child.err;
  EXPECT_EQ(child.err.find("track=master"), std::string::npos);
  hb::testing::ProcessOptions off;
  off.env["HARBEL_ENGINE_SYNC_DEBUG"] = std::nullopt;
  const auto quiet = hb::testing::run_child_test("SnapshotInsertLog.GraphBuildLinesUnderTheEngineSyncSwitch", off);
  EXPECT_EQ(quiet.err.find("[GraphBuild]"), std::string::npos);
}

// ---- audio clips -------------------------------------------------------------------------------

TEST(SnapshotAudioClips, SelectionRule) {
  TimelineState timeline;
  TrackState t = make_track("t", TrackKind::Audio);
  ClipState muted = audio_clip("muted", 0, 1);
  muted.muted = true;
  ClipState no_path = audio_clip("nopath", 0, 1);
  std::get<clip_content::Audio>(no_path.content).media_path.reset();
  ClipState video;
  video.id = "video";
  video.content = clip_content::Video{"v", "/v.mp4"};
  ClipState empty;
  empty.id = "empty";
  t.clips = {muted, midi_clip("midi", 0, {}), no_path, audio_clip("spaces", 0, 1, " \n "), audio_clip("ok", 0, 1),
             video, empty};
  timeline.tracks.push_back(t);
  TrackState bus = make_track("bus", TrackKind::Bus);
  bus.clips.push_back(audio_clip("on-bus", 8, 1));
  bus.ara_binding = AraBinding{"a", "b", "c"};
  timeline.tracks.push_back(bus);

  const auto s = build(timeline);
  ASSERT_EQ(s.clips.size(), 3u);
  EXPECT_EQ(s.clips[0].id, "ok");
  EXPECT_EQ(s.clips[1].id, "video");
  EXPECT_EQ(s.clips[2].id, "on-bus");
  EXPECT_EQ(s.clips[2].track_id, "bus");
  EXPECT_TRUE(s.clips[2].ara_rendered);
  EXPECT_FALSE(s.clips[0].ara_rendered);
}

TEST(SnapshotAudioClips, FadesAndCrossfades) {
  TimelineState timeline;
  timeline.bpm = 120.0f;
  TrackState t = make_track("t", TrackKind::Audio);
  ClipState faded = audio_clip("faded", 20, 2);
  faded.settings.fade_in_length = 250.0f;
  t.clips = {audio_clip("b", 3, 4), audio_clip("a", 0, 4), faded, audio_clip("touch", 22, 1)};
  timeline.tracks.push_back(t);
  const auto j = parsed(build(timeline))["clips"];
  EXPECT_EQ(j[2]["fades"].dump(), R"({"inDuration":0.25,"outDuration":0.0,"inCurve":"equal_power","outCurve":"equal_power"})");
  EXPECT_TRUE(j[3]["fades"].is_null());
  // "a" (0..4) overlaps "b" (3..7) by one beat: 0.5 s at 120 BPM.
  EXPECT_EQ(j[1]["fades"].dump(), R"({"inDuration":0.0,"outDuration":0.5,"inCurve":"equal_power","outCurve":"equal_power"})");
  EXPECT_EQ(j[0]["fades"].dump(), R"({"inDuration":0.5,"outDuration":0.0,"inCurve":"equal_power","outCurve":"equal_power"})");

  std::vector<EngineAudioClip> clips(1);
  clips[0].id = "x";
  clips[0].fades = EngineFades{1.0, 0.1, "linear", "linear"};
  apply_crossfade(clips, "x", 0.5, std::nan(""));
  apply_crossfade(clips, "missing", 9, 9);
  EXPECT_EQ(*clips[0].fades, (EngineFades{1.0, 0.1, "equal_power", "equal_power"}));
}

TEST(SnapshotAudioClips, StretchAndProcessing) {
  struct Case {
    std::uint8_t mode;
    std::uint8_t variant;
    bool preserve;
    double time_ratio;
    std::optional<double> source_bpm;
    double want_effective;
    const char* want_mode;
    const char* want_algorithm;
    bool want_preserve;
    bool want_process_preserve;
  };
  const Case cases[] = {
      {0, 0, true, 3.0, std::nullopt, 1.0, "Off", "Off", false, false},
      {1, 0, true, 3.0, std::nullopt, 3.0, "Manual", "RePitch", false, false},
      {2, 0, true, 1.0, 120.0, 2.0, "TempoSync", "PreservePitch", true, true},
      {2, 0, false, 1.0, std::nullopt, 1.0, "TempoSync", "RePitch", false, false},
      {3, 6, true, 0.0, std::nullopt, 1.0, "Manual", "RePitch", false, true},
      {3, 1, true, 1000.0, std::nullopt, 100.0, "Manual", "PreservePitch", true, true},
      {4, 0, true, 0.005, std::nullopt, 0.01, "Warp", "PreservePitch", true, false},
      {9, 0, true, 3.0, std::nullopt, 1.0, "Off", "Off", false, false},
  };
  TrackState track = make_track("t", TrackKind::Audio);
  for (const auto& c : cases) {
    ClipState clip = audio_clip("c", 0, 1);
    clip.settings.stretch_mode = c.mode;
    clip.settings.stretch_variant = c.variant;
    clip.settings.preserve_pitch = c.preserve;
    clip.settings.time_ratio = c.time_ratio;
    clip.settings.source_bpm = c.source_bpm;
    const auto e = build_engine_audio_clip(clip, track, 60.0f);
    const std::string where = "mode " + std::to_string(c.mode);
    EXPECT_NEAR(e.audio_process.effective_time_ratio, c.want_effective, 1e-6) << where;
    EXPECT_EQ(stretch_mode_name_text(e.stretch.mode), c.want_mode) << where;
    EXPECT_EQ(stretch_algorithm_text(e.stretch.algorithm), c.want_algorithm) << where;
    EXPECT_EQ(e.stretch.preserve_pitch, c.want_preserve) << where;
    EXPECT_EQ(e.audio_process.preserve_pitch, c.want_process_preserve) << where;
    EXPECT_EQ(e.stretch.time_ratio, static_cast<float>(c.time_ratio)) << where;
    EXPECT_EQ(e.stretch.target_bpm, 60.0f);
  }
  ClipState clip = audio_clip("c", -2, -1);
  clip.gain = 9.0f;
  clip.settings.pitch_semitones = 12.0f;
  clip.settings.stretch_variant = 6;
  clip.settings.stretch_mode = 3;
  clip.settings.time_ratio = 4.0;
  clip.settings.source_bpm = 90.0;
  clip.settings.target_bpm = 100.0;
  auto e = build_engine_audio_clip(clip, track, 60.0f);
  EXPECT_EQ(e.start_beat, 0.0);
  EXPECT_EQ(e.duration_beats, 0.0);
  EXPECT_EQ(e.gain, 4.0f);
  EXPECT_EQ(e.stretch.pitch_ratio, 2.0f);
  EXPECT_EQ(e.stretch.quality, 0.35f);
  EXPECT_EQ(e.stretch.source_bpm, 90.0f);
  EXPECT_EQ(e.stretch.target_bpm, 100.0f);
  EXPECT_EQ(e.audio_process.speed_ratio, 0.5);
  EXPECT_EQ(stretch_variant_text(e.audio_process.quality), "Resample Only");
}

TEST(SnapshotAudioClips, OffsetAndWarpMarkers) {
  TrackState track = make_track("t", TrackKind::Audio);
  ClipState clip = audio_clip("c", 0, 1);
  clip.settings.source_start_frame = 96000;
  clip.settings.sample_rate = 44100;
  clip.settings.second_sample_rate = 48000;
  EXPECT_EQ(build_engine_audio_clip(clip, track, 120.0f).offset_seconds, 2.0);
  clip.settings.sample_rate = 0;
  clip.settings.second_sample_rate = 0;
  EXPECT_EQ(build_engine_audio_clip(clip, track, 120.0f).offset_seconds, 96000.0);
  clip.settings.source_start_frame = 0;
  clip.offset_beats = 3.0f;
  EXPECT_EQ(build_engine_audio_clip(clip, track, 120.0f).offset_seconds, 1.5);

  clip.settings.warp_markers = {{1, 10, std::nan(""), false}, {2, 20, 4.0, true},  {3, 30, 0.0, false},
                                {4, 40, -0.0, false},          {5, 50, 4.0, false}, {6, 60, -1.0, false}};
  std::vector<std::uint64_t> ids;
  for (const auto& m : build_engine_audio_clip(clip, track, 120.0f).audio_process.warp_markers) ids.push_back(m.id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{6, 4, 3, 2, 5, 1}));
}

// ---- MIDI clips -------------------------------------------------------------------------------

TEST(SnapshotMidiClips, AttributionAndClipFields) {
  TimelineState timeline;
  TrackState inst = make_track("inst", TrackKind::Instrument);
  TrackState to_inst = make_track("m1", TrackKind::Midi);
  to_inst.output = track_output::ToInstrumentTrack{"inst"};
  TrackState to_bus = make_track("m2", TrackKind::Midi);
  to_bus.output = track_output::ToTrack{"inst"};
  TrackState to_audio = make_track("m3", TrackKind::Midi);
  to_audio.output = track_output::ToInstrumentTrack{"aud"};
  TrackState aud = make_track("aud", TrackKind::Audio);
  MidiNote note;
  note.id = 7;
  note.pitch = 64;
  for (TrackState* t : {&inst, &to_inst, &to_bus, &to_audio, &aud}) t->clips.push_back(midi_clip("c-" + t->id, -1.0f, {note}));
  to_inst.midi_channel = 10;
  ControllerLane bend;
  bend.kind = kControllerLanePitchBend;
  bend.points = {{1, -1.0f, 2.0f}};
  ControllerLane unplayed;
  unplayed.kind = kControllerLaneUnplayed;
  unplayed.points = {{2, 0.0f, 0.5f}};
  ControllerLane no_points;
  std::get<clip_content::Midi>(to_inst.clips[0].content).controller_lanes = {unplayed, bend, no_points};
  timeline.tracks = {inst, to_inst, to_bus, to_audio, aud};

  const auto j = parsed(build(timeline))["midiClips"];
  ASSERT_EQ(j.size(), 5u);
  EXPECT_EQ(j[0]["trackId"], "inst");
  EXPECT_EQ(j[1]["trackId"], "inst");
  EXPECT_EQ(j[2]["trackId"], "m2");
  EXPECT_EQ(j[3]["trackId"], "m3");
  EXPECT_EQ(j[4]["trackId"], "aud");
  EXPECT_EQ(j[1]["startBeat"], 0.0);
  EXPECT_EQ(j[1]["controllers"].dump(), R"([{"controller":129,"channel":9,"points":[{"beat":0.0,"value":1.0}]}])");
  EXPECT_EQ(j[0]["mpe"].dump(), R"({"mode":"auto","memberChannels":15,"memberPitchRange":2.0,"managerPitchRange":2.0})");
  const auto& n = j[0]["notes"][0];
  EXPECT_EQ(n["id"], 7);
  EXPECT_EQ(n["startBeat"], 0.0);
  EXPECT_TRUE(n["articulation"].is_null());
  EXPECT_EQ(n["pitchPoints"], ordered_json::array());
}

TEST(SnapshotMidiClips, NoteExpressionIsNormalisedAndWrittenWithItsKeys) {
  TimelineState timeline;
  TrackState t = make_track("inst", TrackKind::Instrument);
  MidiNote note;
  note.articulation = 2;
  note.expression.pressure = {{-0.5f, 2.0f, 1}};
  note.expression.pitch = {{0.25f, -3.0f, 3}, {0.5f, kNaN, 2}};
  note.expression.release_velocity = 1.5f;
  note.expression.custom = {{"Breath", {{0.0f, -1.0f, 9}}, 2}};
  t.clips.push_back(midi_clip("c", 0, {note}));
  note.expression = {};
  note.expression.release_velocity = kNaN;
  note.articulation = 0;
  t.clips.push_back(midi_clip("d", 0, {note}));
  timeline.tracks.push_back(t);
  const auto j = parsed(build(timeline))["midiClips"];
  EXPECT_EQ(j[0]["notes"][0]["expression"].dump(),
            R"({"pitch":{"points":[{"position":0.25,"value":-1.0,"interpolation":"bezier"},)"
            R"({"position":0.5,"value":0.0,"interpolation":"smooth"}]},)"
            R"("pressure":{"points":[{"position":0.0,"value":1.0,"interpolation":"step"}]},)"
            R"("timbre":{"points":[]},"release_velocity":1.0,)"
            R"("custom":[{"controller":2,"name":"Breath","curve":{"points":[{"position":0.0,"value":0.0,"interpolation":"linear"}]}}]})");
  EXPECT_EQ(j[0]["notes"][0]["articulation"], 2);
  EXPECT_TRUE(j[1]["notes"][0]["expression"]["release_velocity"].is_null());
}

// ---- whole text -------------------------------------------------------------------------------

TEST(SnapshotText, UnchangedSessionGivesTheSameBytesAndSyncSkipsTheReload) {
  TimelineState timeline;
  TrackState t = make_track("t", TrackKind::Instrument);
  t.inserts.push_back(plugin_slot("i", "builtin:foldsynth", PluginFormat::Vst3, ""));
  t.clips.push_back(audio_clip("a", 0, 2));
  t.clips.push_back(midi_clip("m", 0, {MidiNote{}}));
  timeline.tracks.push_back(t);
  const auto first = engine_snapshot_json(build(timeline));
  EXPECT_EQ(first, engine_snapshot_json(build(timeline.clone())));

  tovel_engine::testing::FakeEngine engine;
  EngineProjectSync sync;
  auto outcome = sync.submit(build(timeline), engine, false);
  EXPECT_TRUE(outcome.reloaded && outcome.routing_changed);
  EXPECT_EQ(sync.last_text(), first);
  outcome = sync.submit(build(timeline.clone()), engine, false);
  EXPECT_FALSE(outcome.reloaded || outcome.routing_changed);
  EXPECT_EQ(engine.loaded_projects().size(), 1u);

  // A clip move changes the whole text but not the routing signature.
  std::get<clip_content::Audio>(timeline.tracks[0].clips[0].content).media_path = "/b.wav";
  outcome = sync.submit(build(timeline), engine, false);
  EXPECT_TRUE(outcome.reloaded);
  EXPECT_FALSE(outcome.routing_changed);
  timeline.tracks[0].muted = true;
  EXPECT_TRUE(sync.submit(build(timeline), engine, false).routing_changed);
  // A refused load leaves the last text, so the next sync tries again.
  timeline.tracks[0].solo = true;
  engine.load_results.push_back(tovel_engine::EngineError{tovel_engine::EngineErrorKind::ProjectDeserialization, "x"});
  EXPECT_FALSE(sync.submit(build(timeline), engine, false).reloaded);
  EXPECT_TRUE(sync.submit(build(timeline), engine, false).reloaded);
  EXPECT_TRUE(sync.submit(build(timeline), engine, true).reloaded);
  EXPECT_EQ(engine.loaded_projects().size(), 6u);
  EXPECT_EQ(*engine.loaded_projects().back(), build(timeline));
}

}  // namespace
}  // namespace tovel_ui::snapshot_test

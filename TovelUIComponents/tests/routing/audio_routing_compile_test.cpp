#include <functional>
#include <string>
#include <vector>

#include "routing_fixture.h"

namespace tovel_ui::routing_test {
namespace {

using Strings = std::vector<std::string>;

// One session set-up per case, and everything the engine and the jam worker recorded.
struct CompileCase {
  const char* name;
  std::function<void(TimelineState&)> setup;
  Strings engine;
  Strings worker;
};

TEST_F(RoutingTest, EachCaseRecordsTheExactEngineCommandsAndJamRequests) {
  const std::vector<CompileCase> cases = {
      {"master and monitor on the same device, overlapping pairs",
       [](TimelineState& t) {
         t.audio_connections = {output_connection("m", {entry(kDeviceA, 0, 0), entry(kDeviceA, 1, 1)}),
                                output_connection("c", {entry(kDeviceA, 1, 0), entry(kDeviceA, 2, 1)})};
         t.master_output = "m";
         t.monitor_output = "c";
         t.monitor_route = "control-room";
       },
       {"SetMonitorOutput(control-room,1)", "SetHardwareOutputOwnership(1,0,1,1,1,2,0)"},
       {}},
      {"no monitor, master on 2-3, monitor owns the outputs",
       [](TimelineState& t) {
         t.audio_connections = {output_connection("m", {entry(kDeviceA, 2, 0), entry(kDeviceA, 3, 1)})};
         t.master_output = "m";
         t.monitor_owns_outputs = true;
       },
       {"SetMonitorOutput(,2)", "SetHardwareOutputOwnership(1,2,3,1,2,3,1)"},
       {}},
      {"no monitor, master on 2-3, master owns the outputs",
       [](TimelineState& t) {
         t.audio_connections = {output_connection("m", {entry(kDeviceA, 2, 0), entry(kDeviceA, 3, 1)})};
         t.master_output = "m";
       },
       {"SetMonitorOutput(,2)", "SetHardwareOutputOwnership(1,2,3,1,2,3,0)"},
       {}},
      {"neither output resolves: unknown id, input connection as monitor",
       [](TimelineState& t) {
         t.audio_connections = {input_connection("in", {entry("in-1", 0, 0), entry("in-1", 1, 1)})};
         t.master_output = "missing";
         t.monitor_output = "in";
         t.monitor_owns_outputs = true;
       },
       {"SetHardwareOutputOwnership(0,0,0,0,0,0,2)"},
       {}},
      {"mono master on channel 5",
       [](TimelineState& t) {
         t.audio_connections = {output_connection("m", {entry(kDeviceA, 5, 0)}, channel_layout::Mono{})};
         t.master_output = "m";
       },
       {"SetMonitorOutput(,5)", "SetHardwareOutputOwnership(1,5,5,1,5,5,0)"},
       {}},
      {"entry label wins over its channel, on the second device",
       [](TimelineState& t) {
         t.audio_connections = {
             output_connection("m", {entry(kDeviceB, 0, 0, "Sortie 7"), entry(kDeviceB, 0, 1, "Sortie 8")})};
         t.master_output = "m";
       },
       {"SetMonitorOutput(,6)", "SetHardwareOutputOwnership(1,6,7,1,6,7,0)"},
       {}},
      {"unresolved state, missing slot and unknown device leave the master unresolved",
       [](TimelineState& t) {
         AudioConnection stale = output_connection("stale", {entry(kDeviceA, 0, 0), entry(kDeviceA, 1, 1)});
         stale.state = 1;
         t.audio_connections = {stale, output_connection("gap", {entry(kDeviceA, 0, 0), entry(kDeviceA, 1, 2)}),
                                output_connection("gone", {entry("dev-x", 0, 0), entry("dev-x", 1, 1)})};
         t.master_output = "stale";
         t.monitor_output = "gap";
       },
       {"SetHardwareOutputOwnership(0,0,0,0,0,0,2)"},
       {}},
      {"monitor only: owned by nobody unless the monitor owns the outputs",
       [](TimelineState& t) {
         t.audio_connections = {output_connection("c", {entry(kDeviceB, 4, 0), entry(kDeviceB, 5, 1)})};
         t.monitor_output = "c";
       },
       {"SetMonitorOutput(,4)", "SetHardwareOutputOwnership(0,0,0,1,4,5,2)"},
       {}},
      {"a 10-channel master keeps its first pair",
       [](TimelineState& t) {
         std::vector<ConnectionPortMap> map;
         for (std::uint32_t i = 0; i < 10; ++i) map.push_back(entry(i < 8 ? kDeviceA : kDeviceB, i % 8, i));
         // Slots in reverse list order: the slot, not the list position, orders the channels.
         std::reverse(map.begin(), map.end());
         t.audio_connections = {output_connection("m", map, channel_layout::Custom{10})};
         t.master_output = "m";
       },
       {"SetMonitorOutput(,0)", "SetHardwareOutputOwnership(1,0,1,1,0,1,0)"},
       {}},
      {"two inputs on the same remote stream request its key once",
       [](TimelineState& t) {
         t.audio_connections = {input_connection("i1", {entry("jam:alice/1", 0, 0), entry("jam:alice/1", 1, 1)}),
                                input_connection("i2", {entry("jam:alice/1", 0, 0), entry("jam:bob/2", 0, 1)}),
                                input_connection("i3", {entry("jam", 0, 0), entry("jam-send", 0, 1)})};
       },
       {"SetHardwareOutputOwnership(0,0,0,0,0,0,2)"},
       {"subscribe alice/1,bob/2"}},
      {"disabled and device-less inputs request nothing",
       [](TimelineState& t) {
         AudioConnection off = input_connection("i1", {entry("jam:alice/1", 0, 0)}, channel_layout::Mono{});
         off.enabled = false;
         AudioConnection unbacked = input_connection("i2", {entry("jam:bob/2", 0, 0)}, channel_layout::Mono{});
         unbacked.state = 4;
         AudioConnection out = output_connection("o", {entry("jam:carol/3", 0, 0)}, channel_layout::Mono{});
         t.audio_connections = {off, unbacked, out};
       },
       {"SetHardwareOutputOwnership(0,0,0,0,0,0,2)"},
       {}},
      {"jam send on master and monitor channels starts nothing",
       [](TimelineState& t) {
         t.audio_connections = {output_connection("j", {entry("jam-send", 0, 0), entry("jam-send", 4, 1)})};
       },
       {"SetHardwareOutputOwnership(0,0,0,0,0,0,2)"},
       {}},
      {"jam send of the master mix, stereo",
       [](TimelineState& t) {
         t.audio_connections = {output_connection("j", {entry("jam-send", 0, 0), entry("jam-send", 1, 1)})};
       },
       {"publish_source master", "SetHardwareOutputOwnership(0,0,0,0,0,0,2)"},
       {"publish master 'conn j' conn=- ch=L,R fmt=1,0"}},
      {"jam send of the live input, mono, with a channel above 5 ignored",
       [](TimelineState& t) {
         t.audio_connections = {output_connection("live", {entry("jam-send", 2, 0), entry("jam-send", 9, 1)},
                                                  channel_layout::Custom{1})};
       },
       {"publish_source live-input", "SetHardwareOutputOwnership(0,0,0,0,0,0,2)"},
       {"publish live-input 'conn live' conn=live ch=Mono fmt=1,0"}},
      {"two connections on one source: the second start is refused",
       [](TimelineState& t) {
         t.audio_connections = {output_connection("b", {entry("jam-send", 4, 0), entry("jam-send", 5, 1)}),
                                output_connection("a", {entry("jam-send", 5, 0)}, channel_layout::Mono{})};
       },
       {"publish_source monitor", "SetHardwareOutputOwnership(0,0,0,0,0,0,2)"},
       {"publish monitor 'conn a' conn=- ch=Mono fmt=1,0"}},
      {"a port map that mixes jam send and hardware ports is no jam send",
       [](TimelineState& t) {
         t.audio_connections = {output_connection("j", {entry("jam-send", 0, 0), entry(kDeviceA, 1, 1)})};
       },
       {"SetHardwareOutputOwnership(0,0,0,0,0,0,2)"},
       {}},
  };
  for (const CompileCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.setup(timeline());
    compile();
    EXPECT_EQ(engine_log(*engine), c.engine);
    EXPECT_EQ(worker_log(*worker), c.worker);
    TearDown();
  }
}

TEST_F(RoutingTest, CompiledRoutingIsKeptForTheEngineStep) {
  timeline().audio_connections = {output_connection("m", {entry(kDeviceA, 2, 0), entry(kDeviceA, 3, 1)})};
  timeline().master_output = "m";
  timeline().monitor_owns_outputs = true;
  compile();
  const auto routing = compiled_routing();
  ASSERT_TRUE(routing->master.has_value());
  EXPECT_EQ(routing->master->channel_count, 2);
  EXPECT_EQ(routing->effective_monitor, routing->master);
  EXPECT_FALSE(routing->monitor.has_value());
  EXPECT_EQ(routing->owner, HardwareOutputOwner::Monitor);

  // Without an engine on the layout nothing is sent, but the routing is still compiled.
  set_layout_engine(nullptr);
  engine->clear_calls();
  timeline().master_output.reset();
  compile();
  EXPECT_TRUE(engine_log(*engine).empty());
  EXPECT_EQ(compiled_routing()->owner, HardwareOutputOwner::Nobody);
}

TEST_F(RoutingTest, EngineSendFailuresDoNotStopTheRun) {
  engine->default_send = tovel_engine::SendOutcome::StreamNotOpen;
  timeline().audio_connections = {output_connection("m", {entry(kDeviceA, 0, 0), entry(kDeviceA, 1, 1)})};
  timeline().master_output = "m";
  compile();
  EXPECT_EQ(engine_log(*engine), (Strings{"SetMonitorOutput(,0)", "SetHardwareOutputOwnership(1,0,1,1,0,1,0)"}));
}

TEST_F(RoutingTest, StreamKeysChangeUnsubscribesBeforeSubscribing) {
  auto inputs_on = [&](std::vector<std::string> keys) {
    timeline().audio_connections.clear();
    for (const auto& k : keys) {
      timeline().audio_connections.push_back(
          input_connection("in-" + k, {entry("jam:" + k, 0, 0)}, channel_layout::Mono{}));
    }
  };
  inputs_on({"b", "a"});
  compile();
  inputs_on({"a", "b"});
  compile();  // same set: nothing sent
  inputs_on({"c", "b"});
  compile();
  inputs_on({"b"});
  compile();  // removal only
  inputs_on({"b", "d"});
  compile();  // addition only
  EXPECT_EQ(worker_log(*worker), (Strings{"subscribe a,b", "unsubscribe a", "subscribe c", "unsubscribe c", "subscribe d"}));
  EXPECT_EQ(jam_state().requested_stream_keys, (std::set<std::string>{"b", "d"}));
}

TEST_F(RoutingTest, StreamKeysAreKeptButNotSentWithoutAWorker) {
  testing::install_jam_state_for_testing(nullptr, engine);
  timeline().audio_connections = {input_connection("i", {entry("jam:k", 0, 0)}, channel_layout::Mono{})};
  compile();
  EXPECT_EQ(jam_state().requested_stream_keys, (std::set<std::string>{"k"}));
  EXPECT_TRUE(worker->requests().empty());

  // Without an engine the jam steps do nothing at all.
  testing::install_jam_state_for_testing(worker, nullptr);
  compile();
  EXPECT_TRUE(jam_state().requested_stream_keys.empty());
  EXPECT_TRUE(jam_state().jam_sends.empty());
  EXPECT_TRUE(worker->requests().empty());
}

TEST_F(RoutingTest, StoppedWorkerLeavesNoKeyAndNoSlot) {
  worker->close();
  timeline().audio_connections = {output_connection("j", {entry("jam-send", 0, 0), entry("jam-send", 1, 1)}),
                                  input_connection("i", {entry("jam:k", 0, 0)}, channel_layout::Mono{})};
  compile();
  const JamState s = jam_state();
  EXPECT_TRUE(s.sources_being_sent.empty());
  EXPECT_TRUE(engine->published.empty());
  EXPECT_EQ(engine_log(*engine), (Strings{"publish_source master", "unpublish_source master",
                                          "SetHardwareOutputOwnership(0,0,0,0,0,0,2)"}));
  EXPECT_TRUE(worker->requests().empty());
  EXPECT_EQ(worker->refused_count(), 2u);  // the subscribe and the publish
}

TEST_F(RoutingTest, RemovedOrRenamedJamSendIsStoppedAndReleased) {
  timeline().audio_connections = {output_connection("j", {entry("jam-send", 0, 0), entry("jam-send", 1, 1)})};
  compile();
  ASSERT_EQ(engine->published.count("master"), 1u);
  // The worker reports the stream as the local participant's.
  jam_controller().with_state([](JamState& s) {
    JamParticipantView me;
    me.participant_id = "me";
    me.is_local = true;
    me.streams = {JamStreamView{"", "stream-7", "conn j", 2, {"L", "R"}}};
    s.session.participants = {me};
  });
  compile();  // unchanged: nothing more
  timeline().audio_connections[0].name = "renamed";
  compile();
  EXPECT_EQ(worker_log(*worker), (Strings{"publish master 'conn j' conn=- ch=L,R fmt=1,0", "unpublish stream-7",
                                          "publish master 'renamed' conn=- ch=L,R fmt=1,0"}));
  timeline().audio_connections.clear();
  compile();  // the view no longer has "renamed": the unpublish finds nothing
  EXPECT_EQ(worker->requests().size(), 3u);
  EXPECT_TRUE(jam_state().sources_being_sent.empty());
  EXPECT_TRUE(jam_state().jam_sends.empty());
  EXPECT_TRUE(engine->published.empty());
  // The jam session view was rebuilt from the jam state.
  EXPECT_EQ(jam_session_snapshot().participants.size(), 1u);
}

TEST_F(RoutingTest, JamSendAskedForOutsideAJamStartsOnceAWorkerRuns) {
  testing::install_jam_state_for_testing(nullptr, engine);
  timeline().audio_connections = {output_connection("j", {entry("jam-send", 4, 0), entry("jam-send", 5, 1)})};
  compile();
  EXPECT_TRUE(engine->published.empty());
  jam_controller().with_state([&](JamState& s) {
    s.worker = worker;
    s.worker_state = JamWorkerState::Running;
  });
  compile();
  EXPECT_EQ(worker_log(*worker), (Strings{"publish monitor 'conn j' conn=- ch=L,R fmt=1,0"}));
  EXPECT_EQ(jam_state().sources_being_sent, (Strings{"monitor"}));
  EXPECT_EQ(engine->published.count("monitor"), 1u);
}

TEST_F(RoutingTest, TrackSourcesFollowRenamesAndStayUntouchedOtherwise) {
  TrackState audio;
  audio.id = "t1";
  audio.name = "Guitar";
  TrackState midi = audio;
  midi.id = "t2";
  midi.kind = TrackKind::Midi;
  TrackState master = audio;
  master.id = "t3";
  master.kind = TrackKind::Master;
  TrackState video = audio;
  video.id = "t4";
  video.kind = TrackKind::Video;
  timeline().tracks = {audio, midi, master, video};
  compile();
  EXPECT_EQ(routable_track_sources_snapshot(),
            (std::vector<RoutableTrackSource>{{"t1", "Guitar"}, {"t4", "Guitar"}}));
  const auto revision = routable_track_sources_revision();
  compile();
  EXPECT_EQ(routable_track_sources_revision(), revision);
  timeline().tracks[0].name = "Lead";
  compile();
  EXPECT_EQ(routable_track_sources_revision(), revision + 1);
  const auto ports = collect_audio_ports();
  const auto t1 = find_ports(ports, "trk:t1", PortDirection::Input);
  ASSERT_EQ(t1.size(), 2u);
  EXPECT_EQ(t1[0].device_name, "Lead");
}

}  // namespace
}  // namespace tovel_ui::routing_test

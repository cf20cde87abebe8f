#pragma once
// Shared set-up of the routing tests: two 8-output devices in the registry, a fake engine that is
// both the studio's and the jam controller's, a recording jam worker, and text forms of what
// they recorded.
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "audio_routing_compile/audio_routing_compile.h"
#include "audio_routing_compile/collect_audio_ports.h"
#include "device_registry/device_registry.h"
#include "engine_fake.h"
#include "jam/jam_controller.h"
#include "jam_fake_worker.h"

namespace tovel_ui::routing_test {

inline constexpr const char* kDeviceA = "dev-a";
inline constexpr const char* kDeviceB = "dev-b";

inline ConnectionPortMap entry(std::string device, std::uint32_t channel, std::uint64_t slot, std::string label = "") {
  return ConnectionPortMap{std::move(device), std::move(label), channel, slot};
}

inline AudioConnection output_connection(std::string id, std::vector<ConnectionPortMap> map,
                                         ChannelLayout layout = channel_layout::Stereo{}) {
  AudioConnection c;
  c.id = id;
  c.name = "conn " + id;
  c.layout = layout;
  c.port_map = std::move(map);
  c.direction = kConnectionOutput;
  c.state = 0;
  return c;
}

inline AudioConnection input_connection(std::string id, std::vector<ConnectionPortMap> map,
                                        ChannelLayout layout = channel_layout::Stereo{}) {
  AudioConnection c = output_connection(std::move(id), std::move(map), layout);
  c.direction = kConnectionInput;
  return c;
}

inline std::string describe(const tovel_engine::AudioCommand& cmd) {
  if (const auto* m = std::get_if<tovel_engine::SetMonitorOutput>(&cmd)) {
    return fmt::format("SetMonitorOutput({},{})", m->output, m->first_channel);
  }
  const auto& o = std::get<tovel_engine::SetHardwareOutputOwnership>(cmd);
  return fmt::format("SetHardwareOutputOwnership({},{},{},{},{},{},{})", o.master_present, o.master_left, o.master_right,
                     o.monitor_present, o.monitor_left, o.monitor_right, static_cast<int>(o.owner));
}

// Engine calls other than status polls, as short texts.
inline std::vector<std::string> engine_log(const tovel_engine::testing::FakeEngine& engine) {
  using namespace tovel_engine::testing;
  std::vector<std::string> out;
  for (const EngineCall& call : engine.calls) {
    if (const auto* s = std::get_if<SendCall>(&call)) out.push_back(describe(s->command));
    if (const auto* p = std::get_if<PublishSourceCall>(&call)) out.push_back("publish_source " + p->source_key);
    if (const auto* u = std::get_if<UnpublishSourceCall>(&call)) out.push_back("unpublish_source " + u->source_key);
  }
  return out;
}

inline std::string join(const std::vector<std::string>& v, const char* sep = ",") { return fmt::format("{}", fmt::join(v, sep)); }

inline std::vector<std::string> worker_log(const testing::FakeJamWorker& worker) {
  std::vector<std::string> out;
  for (const JamWorkerCommand& cmd : worker.requests()) {
    if (const auto* u = std::get_if<JamUnsubscribe>(&cmd)) out.push_back("unsubscribe " + join(u->keys));
    if (const auto* s = std::get_if<JamSubscribe>(&cmd)) out.push_back("subscribe " + join(s->keys));
    if (const auto* u = std::get_if<JamUnpublish>(&cmd)) out.push_back("unpublish " + u->stream_id);
    if (const auto* p = std::get_if<JamPublish>(&cmd)) {
      out.push_back(fmt::format("publish {} '{}' conn={} ch={} fmt={},{}", p->source_key, p->label,
                                p->connection_id.value_or("-"), join(p->channel_names), p->stream_format[0],
                                p->stream_format[1]));
    }
  }
  return out;
}

class RoutingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    audio_device_registry_store({AudioDeviceEntry{"in-1", "Capture", 2, 48000, true}},
                                {AudioDeviceEntry{kDeviceA, "Card A", 8, 48000, true},
                                 AudioDeviceEntry{kDeviceB, "Card B", 8, 48000, false}},
                                "fake", ScanClock::now());
    reset_jam_session_view_for_testing();
    store_routable_track_sources({});
    store_compiled_routing(std::make_shared<const CompiledRouting>());
    engine = std::make_shared<tovel_engine::testing::FakeEngine>();
    worker = std::make_shared<testing::FakeJamWorker>();
    testing::install_jam_state_for_testing(worker, engine);
    app = std::make_unique<trevak::App>();
    studio = app->new_entity<StudioLayout>("StudioLayout");
    model = TimelineState{};
    studio.update(*app, [&](StudioLayout& l, auto&) {
      l.timeline = app->new_entity<Timeline>("Timeline");
      l.engine = engine;
    });
  }
  void TearDown() override {
    testing::install_jam_state_for_testing(nullptr, nullptr);
    reset_jam_session_view_for_testing();
  }

  TimelineState& timeline() { return model; }

  // Installs the test's model in the Timeline entity and runs the compile as the studio does.
  void compile() {
    studio.update(*app, [&](StudioLayout& l, trevak::Context<StudioLayout>& cx) {
      l.timeline.update(*app, [&](Timeline& t, auto&) { t.state = model; });
      compile_audio_routing(l, cx);
    });
  }
  void set_layout_engine(std::shared_ptr<tovel_engine::EngineHandle> e) {
    studio.update(*app, [&](StudioLayout& l, auto&) { l.engine = std::move(e); });
  }
  JamState jam_state() {
    return jam_controller().with_state([](JamState& s) { return s; });
  }

  std::unique_ptr<trevak::App> app;
  trevak::Entity<StudioLayout> studio;
  TimelineState model;
  std::shared_ptr<tovel_engine::testing::FakeEngine> engine;
  std::shared_ptr<testing::FakeJamWorker> worker;
};

}  // namespace tovel_ui::routing_test

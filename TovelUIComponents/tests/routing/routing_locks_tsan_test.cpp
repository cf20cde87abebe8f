// The routing's process-wide state read and written from several threads at once: the routable
// track sources (read-write lock), the compiled routing slot (mutex) and the jam controller.
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio_routing_compile/audio_routing_compile.h"
#include "audio_routing_compile/collect_audio_ports.h"
#include "audio_routing_compile/jam_send.h"
#include "device_registry/device_registry.h"
#include "engine_fake.h"
#include "jam_fake_worker.h"

namespace tovel_ui {
namespace {

constexpr int kRounds = 400;

std::vector<RoutableTrackSource> sources_of_round(int round) {
  // Lists of different lengths, every name tagged with the round, so a torn read is visible.
  std::vector<RoutableTrackSource> out;
  const int n = 1 + round % 5;
  for (int i = 0; i < n; ++i) out.push_back({"t" + std::to_string(i), "r" + std::to_string(round)});
  return out;
}

bool consistent(const std::vector<RoutableTrackSource>& list) {
  if (list.empty()) return true;
  const std::string tag = list.front().track_name;
  const int round = std::stoi(tag.substr(1));
  if (list.size() != static_cast<std::size_t>(1 + round % 5)) return false;
  for (const auto& s : list) {
    if (s.track_name != tag) return false;
  }
  return true;
}

TEST(RoutingLocks, TrackSourcesAndCompiledRoutingUnderConcurrentUse) {
  audio_device_registry_store({}, {AudioDeviceEntry{"dev-a", "Card A", 8, 48000, true}}, "fake", ScanClock::now());
  std::atomic<bool> torn{false};
  std::atomic<int> writers_done{0};

  std::vector<std::thread> threads;
  for (int w = 0; w < 2; ++w) {
    threads.emplace_back([&, w] {
      for (int r = w; r < kRounds; r += 2) {
        store_routable_track_sources(sources_of_round(r));
        CompiledRouting c;
        c.master = OutputBinding{{static_cast<std::uint32_t>(r), static_cast<std::uint32_t>(r)}, 2};
        c.owner = HardwareOutputOwner::Master;
        store_compiled_routing(std::make_shared<const CompiledRouting>(c));
      }
      writers_done.fetch_add(1);
    });
  }
  for (int rd = 0; rd < 2; ++rd) {
    threads.emplace_back([&] {
      while (writers_done.load() < 2) {
        if (!consistent(routable_track_sources_snapshot())) torn = true;
        const auto ports = collect_audio_ports();
        // 8 hardware outputs, 6 jam send ports, then whole pairs of track ports.
        if (ports.size() < 14 || (ports.size() - 14) % 2 != 0) torn = true;
        const auto routing = compiled_routing();
        if (routing->master && routing->master->channels[0] != routing->master->channels[1]) torn = true;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_FALSE(torn.load());
  EXPECT_TRUE(consistent(routable_track_sources_snapshot()));
}

TEST(RoutingLocks, JamSendsStartedWhileTheCompileAppliesItsMap) {
  auto engine = std::make_shared<tovel_engine::testing::FakeEngine>();
  auto worker = std::make_shared<testing::FakeJamWorker>();
  testing::install_jam_state_for_testing(worker, engine);

  AudioConnection send;
  send.id = "j";
  send.name = "Mix";
  send.direction = kConnectionOutput;
  send.state = 0;
  send.port_map = {{"jam-send", "", 0, 0}, {"jam-send", "", 1, 1}};
  AudioConnection listen;
  listen.id = "i";
  listen.direction = kConnectionInput;
  listen.state = 0;
  listen.port_map = {{"jam:k", "", 0, 0}};

  std::thread compile_thread([&] {
    for (int r = 0; r < kRounds; ++r) {
      std::vector<AudioConnection> connections;
      if (r % 2 == 0) connections = {send, listen};
      apply_requested_jam_streams(jam_controller(), requested_jam_stream_keys(connections));
      apply_jam_sends(jam_controller(), jam_send_entries(connections));
    }
  });
  std::thread window_thread([&] {
    for (int r = 0; r < kRounds; ++r) {
      (void)start_jam_send(JamSendEntry{"w", "Voice", 1, JamSendSource::LiveInput});
      stop_jam_send("Voice");
      jam_controller().with_state([](JamState& s) {
        std::erase(s.sources_being_sent, std::string("live-input"));
        s.engine->unpublish_source("live-input");
      });
      (void)jam_session_snapshot();
    }
  });
  compile_thread.join();
  window_thread.join();

  // The last compile round had no connections: the master send is stopped and released.
  const JamState s = jam_controller().with_state([](JamState& st) { return st; });
  EXPECT_TRUE(s.sources_being_sent.empty());
  EXPECT_TRUE(s.jam_sends.empty());
  EXPECT_TRUE(s.requested_stream_keys.empty());
  jam_controller().with_state([](JamState& st) { EXPECT_TRUE(static_cast<tovel_engine::testing::FakeEngine&>(*st.engine).published.empty()); });
  testing::install_jam_state_for_testing(nullptr, nullptr);
}

}  // namespace
}  // namespace tovel_ui

#include <string>
#include <vector>

#include "audio_routing_compile/jam_send.h"
#include "routing_fixture.h"

namespace tovel_ui::routing_test {
namespace {

using Strings = std::vector<std::string>;

JamSendEntry send_of(JamSendSource source, std::uint64_t channels = 2, std::string name = "Out") {
  return JamSendEntry{"conn-1", std::move(name), channels, source};
}

TEST_F(RoutingTest, StartingASourceTwiceFailsAndChangesNothing) {
  jam_controller().with_state([](JamState& s) { s.stream_format = {0, 7}; });
  ASSERT_TRUE(start_jam_send(send_of(JamSendSource::Monitor, 1)).has_value());
  const auto second = start_jam_send(send_of(JamSendSource::Monitor));
  ASSERT_FALSE(second.has_value());
  EXPECT_EQ(second.error().message, "the monitor output is already being sent to the jam");
  EXPECT_EQ(jam_state().sources_being_sent, (Strings{"monitor"}));
  EXPECT_EQ(worker_log(*worker), (Strings{"publish monitor 'Out' conn=- ch=Mono fmt=1,7"}));
  EXPECT_EQ(engine_log(*engine), (Strings{"publish_source monitor"}));
}

TEST_F(RoutingTest, StartFailuresEachWithItsText) {
  struct Case {
    const char* name;
    std::function<void()> setup;
    std::string error;
    Strings engine;
  };
  const std::vector<Case> cases = {
      {"no worker", [&] { testing::install_jam_state_for_testing(nullptr, engine); }, "not in a jam", {}},
      {"no free publish slot", [&] { engine->publish_slot_count = 0; }, "no publish slot is free in the audio engine",
       {"publish_source master"}},
      {"stopped worker", [&] { worker->close(); }, "the jam worker has stopped",
       {"publish_source master", "unpublish_source master"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.setup();
    const auto r = start_jam_send(send_of(JamSendSource::Master));
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message, c.error);
    EXPECT_TRUE(jam_state().sources_being_sent.empty());
    EXPECT_TRUE(engine->published.empty());
    EXPECT_EQ(engine_log(*engine), c.engine);
    TearDown();
  }
}

TEST_F(RoutingTest, LiveInputCarriesItsConnection) {
  ASSERT_TRUE(start_jam_send(JamSendEntry{"ac-1", "Voice", 2, JamSendSource::LiveInput}).has_value());
  ASSERT_TRUE(start_jam_send(JamSendEntry{"ac-2", "Mix", 2, JamSendSource::Master}).has_value());
  EXPECT_EQ(worker_log(*worker), (Strings{"publish live-input 'Voice' conn=ac-1 ch=L,R fmt=1,0",
                                          "publish master 'Mix' conn=- ch=L,R fmt=1,0"}));
  EXPECT_EQ(engine->published.size(), 2u);
}

TEST_F(RoutingTest, StopUnpublishesTheLocalStreamWithThatLabelOnly) {
  JamSessionView view;
  JamParticipantView other;
  other.participant_id = "alice";
  other.streams = {JamStreamView{"alice/1", "remote-1", "Out", 2, {}}};
  JamParticipantView me;
  me.participant_id = "me";
  me.is_local = true;
  me.streams = {JamStreamView{"", "s-1", "Other", 2, {}}, JamStreamView{"", "s-2", "Out", 2, {}}};
  view.participants = {other, me};
  publish_jam_session_view(view);

  stop_jam_send("Nothing");
  EXPECT_TRUE(worker->requests().empty());
  stop_jam_send("Out");
  EXPECT_EQ(worker_log(*worker), (Strings{"unpublish s-2"}));
  worker->close();
  stop_jam_send("Out");  // a stopped worker is ignored
  EXPECT_EQ(worker->requests().size(), 1u);
}

}  // namespace
}  // namespace tovel_ui::routing_test

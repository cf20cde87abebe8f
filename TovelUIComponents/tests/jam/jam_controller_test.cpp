#include "jam/jam_controller.h"

#include <gtest/gtest.h>

#include "jam/jam_session_view.h"
#include "jam_fake_worker.h"

namespace tovel_ui {
namespace {

class JamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_jam_session_view_for_testing();
    testing::install_jam_state_for_testing(nullptr, nullptr);
  }
  void TearDown() override {
    reset_jam_session_view_for_testing();
    testing::install_jam_state_for_testing(nullptr, nullptr);
  }
};

TEST_F(JamTest, EmptyViewBeforeAnyPublish) {
  EXPECT_FALSE(published_jam_session_view().has_value());
  const JamSessionView view = jam_session_snapshot();
  EXPECT_EQ(view.sample_rate, 48000u);
  EXPECT_EQ(view.stream_format_bytes[0], 3);
  EXPECT_EQ(view.stream_format_bytes[1], 1);
  EXPECT_TRUE(view.participants.empty());
  EXPECT_FALSE(view.error_text.has_value());
  EXPECT_EQ(view.local_participant(), nullptr);
}

TEST_F(JamTest, PublishedViewKeepsThePreviousTextWhenItsOwnIsEmpty) {
  set_jam_session_view_text("Connecté");
  JamSessionView next;
  next.room_name = "room";
  publish_jam_session_view(next);
  EXPECT_EQ(jam_session_snapshot().status_text, "Connecté");
  EXPECT_EQ(jam_session_snapshot().room_name, "room");
  next.status_text = "Déconnecté";
  publish_jam_session_view(next);
  EXPECT_EQ(jam_session_snapshot().status_text, "Déconnecté");
}

TEST_F(JamTest, ViewRowsPublishTheControllerSession) {
  jam_controller().with_state([](JamState& s) {
    JamParticipantView local{"p1", "Me", true, {JamStreamView{"k1", "s1", "Master", 2, {}}}};
    JamParticipantView remote{"p2", "Ana", false,
                              {JamStreamView{"k2", "s2", "Guitar", 1, {}}, JamStreamView{"k3", "s3", "Voice", 1, {}}}};
    s.session.participants = {local, remote};
  });
  EXPECT_EQ(jam_session_view_rows(jam_controller()), 3u);
  const JamSessionView view = jam_session_snapshot();
  ASSERT_NE(view.local_participant(), nullptr);
  EXPECT_EQ(view.local_participant()->streams.at(0).stream_id, "s1");
}

TEST_F(JamTest, WorkerRequestsAndClosedWorker) {
  auto worker = std::make_shared<testing::FakeJamWorker>();
  // Without a running worker nothing reaches it.
  EXPECT_EQ(jam_controller().with_state([](JamState& s) { return s.send_to_worker(JamSubscribe{{"a"}}); }).error().message,
            "the jam worker has stopped");
  testing::install_jam_state_for_testing(worker, nullptr);
  jam_controller().with_state([](JamState& s) {
    EXPECT_TRUE(s.worker_running());
    EXPECT_FALSE(s.has_engine());
    EXPECT_TRUE(s.send_to_worker(JamUnsubscribe{{"old"}}).has_value());
    EXPECT_TRUE(s.send_to_worker(JamSubscribe{{"new"}}).has_value());
    EXPECT_TRUE(s.send_to_worker(JamUnpublish{"s1"}).has_value());
  });
  ASSERT_EQ(worker->requests().size(), 3u);
  EXPECT_EQ(worker->requests()[0].index(), 0u);
  EXPECT_EQ(worker->unsubscribes().at(0).keys, std::vector<std::string>{"old"});
  EXPECT_EQ(worker->subscribes().at(0).keys, std::vector<std::string>{"new"});
  EXPECT_EQ(worker->unpublishes().at(0).stream_id, "s1");
  EXPECT_EQ(JamUnsubscribe::kTag, 10);
  EXPECT_EQ(JamSubscribe::kTag, 9);
  EXPECT_EQ(JamUnpublish::kTag, 8);

  worker->close();
  const auto r = jam_controller().with_state([](JamState& s) { return s.send_to_worker(JamPublish{}); });
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().message, "the jam worker has stopped");
  EXPECT_EQ(worker->requests().size(), 3u);
  EXPECT_EQ(worker->refused_count(), 1u);
}

TEST(JamSendSource, KeysAndLabels) {
  EXPECT_EQ(jam_send_source_key(JamSendSource::Master), "master");
  EXPECT_EQ(jam_send_source_key(JamSendSource::Monitor), "monitor");
  EXPECT_EQ(jam_send_source_key(JamSendSource::LiveInput), "live-input");
  EXPECT_EQ(jam_send_source_label(JamSendSource::Master), "the master mix");
  EXPECT_EQ(jam_send_source_label(JamSendSource::Monitor), "the monitor output");
  EXPECT_EQ(jam_send_source_label(JamSendSource::LiveInput), "the live input");
  JamState s;
  s.stream_format = {0, 7};
  EXPECT_EQ(s.publish_stream_format()[0], 1u);
  EXPECT_EQ(s.publish_stream_format()[1], 7u);
}

}  // namespace
}  // namespace tovel_ui

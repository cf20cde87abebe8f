#include <gtest/gtest.h>

#include "engine/audio_command.h"
#include "engine/engine_error.h"
#include "engine_fake.h"

namespace tovel_engine {
namespace {

TEST(EngineError, DisplayTexts) {
  struct Case {
    EngineError error;
    const char* text;
  };
  const Case cases[] = {
      {{EngineErrorKind::BackendUnavailable, "x"}, "Audio backend unavailable: x"},
      {{EngineErrorKind::DeviceNotFound, "Card"}, "Device not found: Card"},
      {{EngineErrorKind::StreamOpenFailed, "busy"}, "Stream open failed: busy"},
      {{EngineErrorKind::StreamStartFailed, ""}, "Stream start failed: "},
      {EngineError::stream_not_open(), "Engine stream is not open"},
      {{EngineErrorKind::InvalidConfiguration, "rate"}, "Invalid configuration: rate"},
      {{EngineErrorKind::ProjectDeserialization, "bad"}, "Project deserialization failed: bad"},
      {{EngineErrorKind::InvalidRoutingGraph, "loop"}, "Invalid routing graph: loop"},
      {EngineError::channel_full(), "Native error: sending on a full channel"},
      {EngineError::channel_disconnected(), "Native error: sending on a disconnected channel"},
      {EngineError::read_failed("No such file"), "Native error: read failed: No such file"},
      {EngineError::rauf_read_failed("EOF"), "Native error: RAUF read failed: EOF"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.error.message(), c.text);
}

TEST(FakeEngine, RecordsCallsAndAnswersFromTheScript) {
  testing::FakeEngine engine;
  engine.send_outcomes = {SendOutcome::StreamNotOpen, SendOutcome::Full};
  engine.default_send = SendOutcome::Disconnected;
  const SetHardwareOutputOwnership ownership{1, 2, 3, 1, 2, 3, HardwareOutputOwner::Monitor};
  EXPECT_EQ(engine.send(SetMonitorOutput{"ctrl", 4}).error(), EngineError::stream_not_open());
  EXPECT_EQ(engine.send(ownership).error().message(), "Native error: sending on a full channel");
  EXPECT_EQ(engine.send(ownership).error().message(), "Native error: sending on a disconnected channel");
  engine.default_send = SendOutcome::Ok;
  EXPECT_TRUE(engine.send(ownership));
  const auto sent = engine.sent_commands();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(std::get<SetMonitorOutput>(sent[0]).first_channel, 4);
  EXPECT_EQ(sent[3], AudioCommand(ownership));
  EXPECT_EQ(audio_command_number(sent[0]), 5);
  EXPECT_EQ(audio_command_name(sent[3]), "SetHardwareOutputOwnership");

  engine.open_results = {EngineError{EngineErrorKind::StreamOpenFailed, "x. Reverted to previous backend."}};
  EngineConfig config;
  config.sample_rate = 96000;
  EXPECT_FALSE(engine.open_vorn_safe(config));
  EXPECT_EQ(engine.poll_backend_status().state, BackendState::Closed);
  EXPECT_TRUE(engine.open_vorn_safe(config));
  EXPECT_EQ(engine.poll_backend_status().sample_rate, 96000u);
  EXPECT_EQ(backend_state_text(engine.poll_backend_status().state), std::string("Running"));
  EXPECT_FALSE(engine.has_active_capture());
  EXPECT_EQ(engine.calls.size(), 4u + 2u + 3u + 1u);
}

TEST(FakeEngine, PublishSlotsStartAtZeroAndRunOut) {
  testing::FakeEngine engine;
  engine.publish_slot_count = 2;
  EXPECT_EQ(engine.publish_source("master"), 0u);
  EXPECT_EQ(engine.publish_source("monitor"), 1u);
  EXPECT_EQ(engine.publish_source("master"), 0u);
  EXPECT_EQ(engine.publish_source("live-input"), std::nullopt);
  engine.unpublish_source("master");
  engine.unpublish_source("never");
  EXPECT_EQ(engine.publish_source("live-input"), 0u);
  EXPECT_EQ(engine.published.size(), 2u);
}

}  // namespace
}  // namespace tovel_engine

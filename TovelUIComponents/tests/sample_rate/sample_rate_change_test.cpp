#include "layout/sample_rate_ops/sample_rate_change.h"

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "common_testing/subprocess.h"
#include "device_fake_enumerator.h"
#include "engine_fake.h"

namespace tovel_ui {
namespace {

using tovel_engine::BackendKind;
using tovel_engine::EngineConfig;
using tovel_engine::EngineError;
using tovel_engine::EngineErrorKind;
namespace et = tovel_engine::testing;

constexpr std::uint64_t kMs = 1'000'000;

// The fake engine, with the rate the device really runs at after an open when set.
class DeviceAtOtherRate final : public tovel_engine::EngineHandle {
 public:
  explicit DeviceAtOtherRate(std::shared_ptr<et::FakeEngine> inner) : inner_(std::move(inner)) {}
  hb::Result<void, EngineError> load_project(EngineProjectSnapshot s) override { return inner_->load_project(std::move(s)); }
  hb::Result<void, EngineError> send(tovel_engine::AudioCommand c) override { return inner_->send(std::move(c)); }
  hb::Result<void, EngineError> open_vorn_safe(EngineConfig c) override { return inner_->open_vorn_safe(std::move(c)); }
  tovel_engine::BackendStatus poll_backend_status() override {
    tovel_engine::BackendStatus s = inner_->poll_backend_status();
    if (device_rate) s.sample_rate = *device_rate;
    return s;
  }
  bool has_active_capture() override { return inner_->has_active_capture(); }
  std::optional<std::uint32_t> publish_source(std::string_view k) override { return inner_->publish_source(k); }
  void unpublish_source(std::string_view k) override { inner_->unpublish_source(k); }
  std::optional<std::uint32_t> device_rate;

 private:
  std::shared_ptr<et::FakeEngine> inner_;
};

class SampleRateChange : public ::testing::Test {
 protected:
  SampleRateChange() {
    devices.set_devices({}, {et::fake_audio_device("out-1", "Speakers", true, 2, 48000, true),
                             et::fake_audio_device("out-2", "Interface", true, 8)});
    settings.audio_driver = "WASAPI";
    settings.output_device = "Interface";
    settings.buffer_size = 512;
    services.app = &app;
    services.settings = &settings;
    services.transport = &transport;
    services.windows = &windows;
    services.session = &session;
    services.devices = &devices;
    services.now = [this] { return now; };
    engine = std::make_shared<et::FakeEngine>();
    engine_handle = std::make_shared<DeviceAtOtherRate>(engine);
    layout = app.new_entity<StudioLayout>("StudioLayout");
    layout.update(app, [&](StudioLayout& l, auto&) { l.engine = engine_handle; });
  }

  void request(std::uint32_t rate) {
    trevak::WeakEntity<StudioLayout> weak(layout);
    layout.update(app, [&](StudioLayout& l, auto&) { request_sample_rate_change(l, weak, rate, services); });
    app.executor().run_until_idle();
  }

  void reopen(std::uint32_t rate) {
    layout.update(app, [&](StudioLayout& l, trevak::Context<StudioLayout>& cx) {
      reopen_audio_for_sample_rate(l, cx, rate, services);
    });
  }

  template <class F>
  void with_layout(F&& fn) {
    layout.update(app, [&](StudioLayout& l, auto&) { fn(l); });
  }

  std::vector<EngineConfig> opens() const {
    std::vector<EngineConfig> out;
    for (const auto& c : engine->calls) {
      if (const auto* o = std::get_if<et::OpenVornSafeCall>(&c)) out.push_back(o->config);
    }
    return out;
  }

  trevak::App app;
  trevak::Entity<StudioLayout> layout;
  SettingsModel settings;
  TransportHooks transport;
  WindowHooks windows;
  SessionLifecycleHooks session;
  et::FakeAudioDeviceEnumerator devices;
  std::shared_ptr<et::FakeEngine> engine;
  std::shared_ptr<DeviceAtOtherRate> engine_handle;
  std::chrono::steady_clock::time_point now{std::chrono::seconds(1000)};
  SampleRateServices services;
};

TEST_F(SampleRateChange, BusyTest) {
  struct Case {
    const char* name;
    RecordingStatus status;
    bool playing;
    bool recording_tracks;
    bool live_midi;
    bool capture;
    bool has_engine;
    bool busy;
  };
  const Case cases[] = {
      {"idle", RecordingStatus::Idle, false, false, false, false, true, false},
      {"armed", RecordingStatus::Armed, false, false, false, false, true, true},
      {"recording", RecordingStatus::Recording, false, false, false, false, false, true},
      {"playing", RecordingStatus::Idle, true, false, false, false, false, true},
      {"tracks", RecordingStatus::Idle, false, true, false, false, false, true},
      {"live midi", RecordingStatus::Idle, false, false, true, false, false, true},
      {"capture", RecordingStatus::Idle, false, false, false, true, true, true},
      {"capture without engine", RecordingStatus::Idle, false, false, false, true, false, false},
  };
  for (const Case& c : cases) {
    StudioLayout l;
    l.recording_status = c.status;
    if (c.recording_tracks) l.recording_tracks["t1"] = "take";
    if (c.live_midi) l.live_midi_buffers.emplace();
    if (c.has_engine) l.engine = engine_handle;
    engine->active_capture = c.capture;
    TransportHooks t;
    t.playing = c.playing;
    EXPECT_EQ(is_audio_busy(l, t), c.busy) << c.name;
  }
}

TEST_F(SampleRateChange, RequestWhileRecordingCommitsThenReopensAfterTheDelay) {
  const trevak::WindowHandle dialog = app.open_window("progress");
  windows.next_window_id = dialog.id();
  with_layout([](StudioLayout& l) {
    l.recording_status = RecordingStatus::Recording;
    l.recording_tracks["t1"] = "take";
    l.last_window_bounds = WindowBounds{10.0f, 20.0f, 800.0f, 600.0f};
    l.pending_sample_rate_request->rate = 44100;
  });
  request(44100);
  EXPECT_EQ(transport.calls, std::vector<TransportCall>{TransportCall::StopRecordingAndCommit});
  ASSERT_EQ(windows.resolve_owner_calls.size(), 1u);
  EXPECT_EQ(windows.resolve_owner_calls[0], (WindowBounds{10.0f, 20.0f, 800.0f, 600.0f}));
  ASSERT_EQ(windows.progress_dialogs.size(), 1u);
  EXPECT_EQ(windows.progress_dialogs[0].title, "Réouverture de la session");
  EXPECT_EQ(windows.progress_dialogs[0].subtitle, "Réouverture de la session à 44100 Hz");
  EXPECT_EQ(windows.progress_dialogs[0].detail, "Redémarrage du moteur audio et réinitialisation des plug-ins…");

  app.executor().advance(79 * kMs);
  EXPECT_TRUE(opens().empty());
  EXPECT_TRUE(app.window_open(dialog));
  const std::uint64_t notified = app.changes().count(layout.id());
  app.executor().advance(1 * kMs);
  ASSERT_EQ(opens().size(), 1u);
  const EngineConfig expected{std::nullopt, std::string("Interface"), 44100, 512, 2, BackendKind::WasapiShared};
  EXPECT_EQ(opens()[0], expected);
  EXPECT_FALSE(app.window_open(dialog));
  EXPECT_EQ(app.changes().count(layout.id()), notified + 1);
  EXPECT_EQ(session.engine_sync_requests, (std::vector<EngineSyncRequest>{{true, "sample_rate_reopen"}}));
  with_layout([&](StudioLayout& l) {
    EXPECT_EQ(l.pending_sample_rate_request->rate, 0u);
    EXPECT_TRUE(l.stream_warm);
    EXPECT_TRUE(l.engine_refresh);
    EXPECT_FALSE(l.device_error.has_value());
    ASSERT_TRUE(l.backend_status.has_value());
    EXPECT_EQ(l.backend_status->sample_rate, 44100u);
    EXPECT_TRUE(l.status_notice.empty());
    EXPECT_TRUE(l.recording_tracks.empty());
  });
}

TEST_F(SampleRateChange, IdleRequestOnlyStopsTheTransport) {
  transport.playing = false;
  request(96000);
  EXPECT_EQ(transport.calls, std::vector<TransportCall>{TransportCall::StopTransport});
}

TEST_F(SampleRateChange, OwnerBoundsUsedOnlyWhenFiniteAndLargerThanOne) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::optional<WindowBounds> bounds;
    bool used;
  };
  const Case cases[] = {
      {std::nullopt, false},
      {WindowBounds{0.0f, 0.0f, 1.0f, 600.0f}, false},
      {WindowBounds{0.0f, 0.0f, 800.0f, 1.0f}, false},
      {WindowBounds{nan, 0.0f, 800.0f, 600.0f}, false},
      {WindowBounds{0.0f, 0.0f, std::numeric_limits<float>::infinity(), 600.0f}, false},
      {WindowBounds{-50.0f, -20.0f, 1.5f, 1.5f}, true},
  };
  for (const Case& c : cases) {
    windows.resolve_owner_calls.clear();
    with_layout([&](StudioLayout& l) { l.last_window_bounds = c.bounds; });
    request(48000);
    ASSERT_EQ(windows.resolve_owner_calls.size(), 1u);
    EXPECT_EQ(windows.resolve_owner_calls[0].has_value(), c.used);
  }
}

TEST_F(SampleRateChange, DeviceAtAnotherRateKeepsTheRequestAndShowsTheNotice) {
  engine_handle->device_rate = 48000;
  with_layout([](StudioLayout& l) { l.pending_sample_rate_request->rate = 44100; });
  reopen(44100);
  with_layout([&](StudioLayout& l) {
    EXPECT_EQ(l.pending_sample_rate_request->rate, 44100u);
    EXPECT_EQ(l.status_notice, "Périphérique audio ouvert à 48000 Hz (demandé : 44100 Hz).");
    ASSERT_TRUE(l.status_notice_until.has_value());
    EXPECT_EQ(*l.status_notice_until - now, std::chrono::seconds(6));
    EXPECT_EQ(l.backend_status->sample_rate, 48000u);
  });
  EXPECT_EQ(session.engine_sync_requests.size(), 1u);
}

TEST_F(SampleRateChange, OutputDeviceByConfiguredName) {
  struct Case {
    const char* configured;
    std::optional<std::string> output;
  };
  const Case cases[] = {{"", std::nullopt}, {"Speakers", "Speakers"}, {"Missing", std::nullopt}};
  for (const Case& c : cases) {
    engine->calls.clear();
    settings.output_device = c.configured;
    reopen(48000);
    ASSERT_EQ(opens().size(), 1u);
    EXPECT_EQ(opens()[0].output_device, c.output) << c.configured;
    EXPECT_FALSE(opens()[0].input_device.has_value());
  }
  settings.audio_driver = " asio ";
  engine->calls.clear();
  reopen(48000);
  EXPECT_EQ(opens().at(0).backend, BackendKind::Asio);
}

TEST_F(SampleRateChange, FailedReopenShowsTheErrorAndTheEngineState) {
  engine->status.state = tovel_engine::BackendState::DeviceLost;
  engine->open_results.push_back(EngineError{EngineErrorKind::StreamOpenFailed, "busy. Reverted to previous backend."});
  with_layout([](StudioLayout& l) { l.pending_sample_rate_request->rate = 44100; });
  reopen(44100);
  with_layout([&](StudioLayout& l) {
    EXPECT_EQ(l.device_error, "Stream open failed: busy. Reverted to previous backend.");
    ASSERT_TRUE(l.backend_status.has_value());
    EXPECT_EQ(l.backend_status->state, tovel_engine::BackendState::DeviceLost);
    EXPECT_FALSE(l.stream_warm);
    EXPECT_EQ(l.pending_sample_rate_request->rate, 44100u);
  });
  EXPECT_TRUE(session.engine_sync_requests.empty());
  // A later success clears the error.
  reopen(44100);
  with_layout([](StudioLayout& l) { EXPECT_FALSE(l.device_error.has_value()); });
}

TEST_F(SampleRateChange, LogLines) {
  if (hb::testing::is_test_child()) {
    engine->open_results.push_back(EngineError{EngineErrorKind::DeviceNotFound, "Interface"});
    reopen(44100);
    engine_handle->device_rate = 48000;
    reopen(44100);
    return;
  }
  const auto r = hb::testing::run_child_test("SampleRateChange.LogLines");
  ASSERT_TRUE(r.ok()) << r.err;
  EXPECT_EQ(r.err,
            "[audio-device] re-opening for sample-rate change requested=44100\n"
            "[audio-device] re-open failed: Device not found: Interface\n"
            "[audio-device] re-opening for sample-rate change requested=44100\n"
            "[audio-device] re-opened: requested=44100 active=48000\n");
}

TEST_F(SampleRateChange, NoEngineDoesNothing) {
  with_layout([](StudioLayout& l) { l.engine.reset(); });
  const std::uint64_t notified = app.changes().count(layout.id());
  reopen(44100);
  EXPECT_EQ(app.changes().count(layout.id()), notified);
  EXPECT_TRUE(engine->calls.empty());
  EXPECT_TRUE(session.engine_sync_requests.empty());
}

TEST_F(SampleRateChange, GoneLayoutSkipsTheReopenButClosesTheDialog) {
  const trevak::WindowHandle dialog = app.open_window("progress");
  windows.next_window_id = dialog.id();
  request(44100);
  layout.release();
  app.executor().advance(80 * kMs);
  EXPECT_TRUE(opens().empty());
  EXPECT_FALSE(app.window_open(dialog));
}

TEST_F(SampleRateChange, DialogFailuresDoNotStopTheReopen) {
  // The dialog fails to open.
  windows.progress_dialog_failure = "no display";
  request(44100);
  app.executor().advance(80 * kMs);
  EXPECT_EQ(opens().size(), 1u);
  // The dialog is closed before the re-open: "window not found" is ignored.
  windows.progress_dialog_failure.reset();
  trevak::WindowHandle dialog = app.open_window("progress");
  windows.next_window_id = dialog.id();
  request(48000);
  ASSERT_TRUE(dialog.update(app, [](trevak::Window& w) { w.mark_removed(); }).has_value());
  app.executor().advance(80 * kMs);
  EXPECT_EQ(opens().size(), 2u);
}

TEST_F(SampleRateChange, EachRequestRunsItsOwnReopen) {
  request(44100);
  app.executor().advance(40 * kMs);
  request(48000);
  app.executor().advance(200 * kMs);
  ASSERT_EQ(opens().size(), 2u);
  EXPECT_EQ(opens()[0].sample_rate, 44100u);
  EXPECT_EQ(opens()[1].sample_rate, 48000u);
}

TEST(SettingsModel, DriverKindFromName) {
  struct Case {
    const char* name;
    BackendKind kind;
  };
  const Case cases[] = {{"WASAPI", BackendKind::WasapiShared}, {"ASIO", BackendKind::Asio}, {" alsa\t", BackendKind::Alsa},
                        {"", BackendKind::Auto},               {"Nope", BackendKind::Auto}};
  for (const Case& c : cases) EXPECT_EQ(audio_driver_kind_from_name(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace tovel_ui

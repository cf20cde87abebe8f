#include "layout/sample_rate_ops/sample_rate_change.h"

#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "common/logger.h"
#include "common/result.h"

namespace tovel_ui {
namespace {

// The studio's last bounds when usable for placing a dialog: finite, wider and taller than 1.
std::optional<WindowBounds> usable_owner_bounds(const StudioLayout& layout) {
  if (!layout.last_window_bounds) return std::nullopt;
  const WindowBounds& b = *layout.last_window_bounds;
  for (float v : b) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  if (!(b[2] > 1.0f && b[3] > 1.0f)) return std::nullopt;
  return b;
}

void check_services(const SampleRateServices& s) {
  HB_CHECK(s.app && s.settings && s.transport && s.windows && s.session && s.devices && s.now,
           "sample-rate services are incomplete");
}

}  // namespace

std::string reopen_dialog_subtitle(std::uint32_t rate) {
  return fmt::format("Réouverture de la session à {} Hz", rate);
}

bool is_audio_busy(const StudioLayout& layout, const TransportHooks& transport) {
  if (layout.recording_status != RecordingStatus::Idle) return true;
  if (transport.playing) return true;
  if (!layout.recording_tracks.empty() || layout.live_midi_buffers.has_value()) return true;
  return layout.engine && layout.engine->has_active_capture();
}

void request_sample_rate_change(StudioLayout& layout, trevak::WeakEntity<StudioLayout> self, std::uint32_t rate,
                                const SampleRateServices& services) {
  check_services(services);
  if (is_audio_busy(layout, *services.transport)) {
    services.transport->stop_recording_and_commit(layout);
  } else {
    services.transport->stop_transport(layout);
  }

  const DialogOwner owner = services.windows->resolve_owner(usable_owner_bounds(layout));
  std::optional<std::uint64_t> dialog;
  if (auto opened = services.windows->open_progress_dialog(owner, kReopenDialogTitle, reopen_dialog_subtitle(rate),
                                                           kReopenDialogDetail)) {
    dialog = *opened;
  }

  trevak::App& app = *services.app;
  auto task = app.executor().spawn_foreground_task([&app, self, rate, dialog, services]() mutable {
    const auto delay = std::chrono::duration_cast<std::chrono::nanoseconds>(kReopenDelay);
    app.executor().executor_timer(static_cast<std::uint64_t>(delay.count()), [&app, self, rate, dialog, services]() mutable {
      // A layout that is gone skips the re-open.
      (void)self.update(app, [&](StudioLayout& l, trevak::Context<StudioLayout>& cx) {
        reopen_audio_for_sample_rate(l, cx, rate, services);
      });
      if (dialog) {
        // A dialog closed in the meantime reports "window not found", which is fine.
        (void)trevak::WindowHandle(*dialog).update(app, [](trevak::Window& w) { w.mark_removed(); });
      }
    });
  });
  task.detach();
}

void reopen_audio_for_sample_rate(StudioLayout& layout, trevak::Context<StudioLayout>& cx, std::uint32_t rate,
                                  const SampleRateServices& services) {
  check_services(services);
  const SettingsModel settings = *services.settings;
  const tovel_engine::BackendKind backend = audio_driver_kind_from_name(settings.audio_driver);
  if (!layout.engine) return;

  tovel_engine::EngineConfig config;
  if (auto device = find_audio_device_by_name(*services.devices, backend, settings.output_device)) {
    config.output_device = device->name;
  }
  config.input_device = std::nullopt;
  config.sample_rate = rate;
  config.buffer_size = settings.buffer_size;
  config.channels = 2;
  config.backend = backend;

  hb::log_line("audio-device", fmt::format("re-opening for sample-rate change requested={}", rate));
  auto opened = layout.engine->open_vorn_safe(std::move(config));
  if (!opened) {
    const std::string text = opened.error().message();
    hb::log_line("audio-device", "re-open failed: " + text);
    layout.device_error = text;
    layout.backend_status = layout.engine->poll_backend_status();
  } else {
    const tovel_engine::BackendStatus status = layout.engine->poll_backend_status();
    const std::uint32_t active = status.sample_rate;
    layout.backend_status = status;
    layout.stream_warm = true;
    layout.device_error.reset();
    layout.engine_refresh = true;
    hb::log_line("audio-device", fmt::format("re-opened: requested={} active={}", rate, active));
    if (active == rate && layout.pending_sample_rate_request) layout.pending_sample_rate_request->rate = 0;
    services.session->request_engine_project_sync(true, "sample_rate_reopen");
    if (active != rate) {
      layout.status_notice = fmt::format("Périphérique audio ouvert à {} Hz (demandé : {} Hz).", active, rate);
      layout.status_notice_until = services.now() + kRateNoticeDuration;
    }
  }
  cx.notify();
}

}  // namespace tovel_ui

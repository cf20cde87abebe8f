#pragma once
// Re-opening the audio device at the project's sample rate: the user-facing request (stop,
// progress dialog, re-open 80 ms later), the re-open itself and the busy test.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "app/app.h"
#include "device/audio_device_enumerator.h"
#include "layout/session_hooks.h"
#include "layout/studio_layout.h"
#include "layout/transport_hooks.h"
#include "layout/window_hooks.h"
#include "settings/settings_model.h"

namespace tovel_ui {

inline constexpr std::string_view kReopenDialogTitle = "Réouverture de la session";
inline constexpr std::chrono::milliseconds kReopenDelay{80};
inline constexpr std::chrono::seconds kRateNoticeDuration{6};

// "Réouverture de la session à <rate> Hz"
std::string reopen_dialog_subtitle(std::uint32_t rate);
inline constexpr std::string_view kReopenDialogDetail = "Redémarrage du moteur audio et réinitialisation des plug-ins…";

// The services the re-open talks to besides the layout. They outlive every scheduled re-open.
struct SampleRateServices {
  trevak::App* app = nullptr;
  const SettingsModel* settings = nullptr;
  TransportHooks* transport = nullptr;
  WindowHooks* windows = nullptr;
  SessionLifecycleHooks* session = nullptr;
  tovel_engine::AudioDeviceEnumerator* devices = nullptr;
  std::function<std::chrono::steady_clock::time_point()> now = [] { return std::chrono::steady_clock::now(); };
};

// Recording (any state but idle), playback, tracks or live MIDI being recorded, or an input
// capture running in the engine.
bool is_audio_busy(const StudioLayout& layout, const TransportHooks& transport);

// Stops playback (committing a recording when audio is busy), opens the progress dialog and
// schedules the re-open and the dialog's close 80 ms later on the UI thread. Never refused.
void request_sample_rate_change(StudioLayout& layout, trevak::WeakEntity<StudioLayout> self, std::uint32_t rate,
                                const SampleRateServices& services);

// Re-opens the device at `rate` with the configured driver, output device and buffer size, and
// updates the layout's view of the engine. Does nothing without an engine.
void reopen_audio_for_sample_rate(StudioLayout& layout, trevak::Context<StudioLayout>& cx, std::uint32_t rate,
                                  const SampleRateServices& services);

}  // namespace tovel_ui

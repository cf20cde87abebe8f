#pragma once
// The jam client's process-wide state behind one mutex: the worker and its command sender, the
// engine (whose jam bus grants publish slots), the sources being sent, the remote stream keys
// requested and the jam send map.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "common/result.h"
#include "engine/engine_handle.h"
#include "jam/jam_session_view.h"

namespace tovel_ui {

struct JamError {
  std::string message;
  bool operator==(const JamError&) const = default;
};

inline constexpr std::string_view kJamWorkerStoppedText = "the jam worker has stopped";
inline constexpr std::string_view kJamEngineNotRunningText = "the audio engine is not running yet";

// Requests to the jam worker.
struct JamUnsubscribe {
  static constexpr std::uint8_t kTag = 10;
  std::vector<std::string> keys;  // remote stream keys to stop receiving
  bool operator==(const JamUnsubscribe&) const = default;
};
struct JamSubscribe {
  static constexpr std::uint8_t kTag = 9;
  std::vector<std::string> keys;  // remote stream keys to receive
  bool operator==(const JamSubscribe&) const = default;
};
struct JamUnpublish {
  static constexpr std::uint8_t kTag = 8;
  std::string stream_id;  // one of the local participant's published streams
  bool operator==(const JamUnpublish&) const = default;
};
// Starts an outgoing stream; its reply is not awaited.
struct JamPublish {
  std::string source_key;
  std::string label;
  std::optional<std::string> connection_id;  // live input only
  std::vector<std::string> channel_names;    // "Mono", or "L" and "R"
  std::array<std::uint32_t, 2> stream_format{1, 0};
  bool operator==(const JamPublish&) const = default;
};
using JamWorkerCommand = std::variant<JamUnsubscribe, JamSubscribe, JamUnpublish, JamPublish>;

// The worker's command channel.
class JamWorkerSender {
 public:
  virtual ~JamWorkerSender() = default;
  // Fails with "the jam worker has stopped" once the worker's channel is closed.
  virtual hb::Result<void, JamError> send(JamWorkerCommand command) = 0;
};

enum class JamWorkerState : std::uint8_t { None = 0, NoEngine = 1, Running = 2 };

// The studio signals that can be sent to a jam.
enum class JamSendSource : std::uint8_t { Master = 0, Monitor = 1, LiveInput = 2 };
// "master", "monitor", "live-input".
std::string_view jam_send_source_key(JamSendSource source) noexcept;
// "the master mix", "the monitor output", "the live input".
std::string_view jam_send_source_label(JamSendSource source) noexcept;

// What one output connection asks to send.
struct JamSendEntry {
  std::string connection_id;
  std::string name;  // the outgoing stream's label
  std::uint64_t channel_count = 2;
  JamSendSource source = JamSendSource::Master;
  bool operator==(const JamSendEntry&) const = default;
};

struct JamState {
  JamWorkerState worker_state = JamWorkerState::None;
  std::shared_ptr<JamWorkerSender> worker;
  // The engine handle; its jam bus grants and releases publish slots.
  std::shared_ptr<tovel_engine::EngineHandle> engine;
  std::vector<std::string> sources_being_sent;
  std::set<std::string> requested_stream_keys;
  std::map<std::string, JamSendEntry> jam_sends;  // keyed by connection id
  std::array<std::uint32_t, 2> stream_format{1, 0};
  // The session as the worker last reported it; the view rows are rebuilt from it.
  JamSessionView session;

  bool has_engine() const noexcept { return engine != nullptr; }
  bool worker_running() const noexcept { return worker_state == JamWorkerState::Running && worker != nullptr; }
  // The stream format numbers of a publish request (the first at least 1).
  std::array<std::uint32_t, 2> publish_stream_format() const noexcept {
    return {stream_format[0] < 1 ? 1u : stream_format[0], stream_format[1]};
  }
  // Sends to the worker; "the jam worker has stopped" when none is running.
  hb::Result<void, JamError> send_to_worker(JamWorkerCommand command) const;
};

class JamController {
 public:
  // Runs `fn(JamState&)` under the controller's mutex and returns its result.
  template <class F>
  decltype(auto) with_state(F&& fn) {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::forward<F>(fn)(state_);
  }

 private:
  std::mutex mutex_;
  JamState state_;
};

// The process's jam controller.
JamController& jam_controller();

// Rebuilds the process-wide jam session view from the controller's state and publishes it;
// returns the number of stream rows (remote and local) in the published view. The controller's
// mutex is held only while copying.
std::size_t jam_session_view_rows(JamController& controller);

}  // namespace tovel_ui

#pragma once
// The jam window's session view and the process-wide slot it is published into.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovel_ui {

// One stream of a participant.
struct JamStreamView {
  std::string key;        // remote streams: the key their ports carry after "jam:"
  std::string stream_id;  // the worker's id of the stream (used to unpublish)
  std::string label;
  std::uint32_t channel_count = 0;
  std::vector<std::string> channel_names;
  bool operator==(const JamStreamView&) const = default;
};

struct JamParticipantView {
  std::string participant_id;
  std::string display_name;
  bool is_local = false;
  std::vector<JamStreamView> streams;
  bool operator==(const JamParticipantView&) const = default;
};

struct JamSessionView {
  std::string room_name;
  // The one text the jam window writes directly; a published view with an empty text keeps the
  // slot's previous one.
  std::string status_text;
  std::optional<std::string> local_participant_id;
  std::optional<std::string> error_text;
  std::vector<JamParticipantView> participants;
  bool connected = false;
  bool publishing = false;
  std::uint32_t sample_rate = 48000;
  std::array<std::uint8_t, 2> stream_format_bytes{3, 1};
  std::uint32_t latency_ms = 0;
  bool operator==(const JamSessionView&) const = default;

  // The participant marked local, if any.
  const JamParticipantView* local_participant() const noexcept;
};

// Publishes `view` into the process-wide slot (under its write lock), keeping the slot's
// previous status text when the new one is empty.
void publish_jam_session_view(JamSessionView view);
// Replaces the published view's status text (publishing an empty view first when none is).
void set_jam_session_view_text(std::string text);
// A copy of the published view under the slot's read lock; none before the first publish.
std::optional<JamSessionView> published_jam_session_view();
// A copy of the published view, or the empty view.
JamSessionView jam_session_snapshot();
// Empties the slot (test isolation).
void reset_jam_session_view_for_testing();

}  // namespace tovel_ui

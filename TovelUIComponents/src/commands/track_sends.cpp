#include "commands/track_sends.h"

#include <algorithm>

#include "common/logger.h"
#include "common/switches.h"
#include "components/timeline/state/timeline_ids.h"
#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

bool add_track_send(std::vector<TrackState>& tracks, std::string_view sender_id, std::string_view receiver_id) {
  static const bool debug = hb::env_flag_once("HARBEL_ROUTING_DEBUG");
  if (sender_id == receiver_id) return false;
  const TrackState* receiver = find_track(tracks, receiver_id);
  if (!receiver || receiver->id.starts_with("vsti-out:")) return false;
  if (receiver->kind != TrackKind::Bus && receiver->kind != TrackKind::Return && receiver->kind != TrackKind::Group) {
    return false;
  }
  const std::string receiver_name = receiver->name;
  TrackState* sender = find_track(tracks, sender_id);
  if (!sender || std::any_of(sender->sends.begin(), sender->sends.end(),
                             [&](const TrackSend& s) { return s.return_track_id == receiver_id; })) {
    return false;
  }
  TrackSend send;
  send.id = next_send_id(*sender);
  send.return_track_id = std::string(receiver_id);
  send.return_track_name = receiver_name;
  send.level = 0.0f;
  send.enabled = true;
  send.pre_fader = false;
  sender->sends.push_back(std::move(send));
  if (debug) hb::log_line("routing", "add_send track=" + std::string(sender_id) + " to=" + std::string(receiver_id));
  after_tracks_operation(tracks);
  return true;
}

}  // namespace tovel_ui

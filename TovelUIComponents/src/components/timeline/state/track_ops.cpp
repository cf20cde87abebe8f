// Track, chain and global-list operations.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

#include "commands/automation_sync.h"
#include "commands/time_locked_clips.h"
#include "common/logger.h"
#include "common/numbers.h"
#include "common/switches.h"
#include "components/timeline/state/time_signature.h"
#include "components/timeline/state/track_clip_ops.h"

namespace tovel_ui {

namespace {

bool plugin_logging() {
  static const bool on = hb::env_flag_once("HARBEL_PLUGIN_DEBUG");
  return on;
}
bool routing_logging() {
  static const bool on = hb::env_flag_once("HARBEL_ROUTING_DEBUG");
  return on;
}
bool automation_sync_logging() {
  static const bool on = hb::env_flag_once("HARBEL_AUTOMATION_SYNC_DEBUG");
  return on;
}

// Takes the first element with each given id out of `list` in the given order, then appends the
// rest in their old order.
template <class T>
void reorder_by_ids(std::vector<T>& list, const std::vector<std::string>& ids) {
  std::vector<T> rest = std::move(list);
  std::vector<T> out;
  out.reserve(rest.size());
  std::vector<bool> taken(rest.size(), false);
  for (const auto& id : ids) {
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (!taken[i] && rest[i].id == id) {
        taken[i] = true;
        out.push_back(std::move(rest[i]));
        break;
      }
    }
  }
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (!taken[i]) out.push_back(std::move(rest[i]));
  }
  list = std::move(out);
}

template <class T>
std::string id_list_text(const std::vector<T>& list) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    out += list[i].id;
    out += '"';
  }
  out += ']';
  return out;
}

}  // namespace

void set_insert_order(TimelineState& timeline, std::string_view track_id, const std::vector<std::string>& insert_ids) {
  std::vector<InsertSlot>* chain = timeline.insert_chain(track_id);
  if (!chain) return;
  std::vector<std::string> old_ids;
  for (const auto& s : *chain) old_ids.push_back(s.id);
  std::string old_text = plugin_logging() ? id_list_text(*chain) : std::string();
  reorder_by_ids(*chain, insert_ids);
  bool changed = false;
  for (std::size_t i = 0; i < chain->size(); ++i) changed |= (*chain)[i].id != old_ids[i];
  if (changed && plugin_logging()) {
    hb::log_line("plugin", fmt::format("set_insert_order track={} {} -> {}", track_id, old_text, id_list_text(*chain)));
  }
  after_model_operation(timeline);
}

void set_send_order(std::vector<TrackState>& tracks, std::string_view track_id,
                    const std::vector<std::string>& send_ids) {
  TrackState* track = find_track(tracks, track_id);
  if (!track) return;
  reorder_by_ids(track->sends, send_ids);
  after_tracks_operation(tracks);
}

void set_track_heights(TimelineState& timeline, const std::vector<std::pair<std::string, float>>& heights) {
  for (const auto& [id, height] : heights) {
    if (std::fabs(height - kDefaultTrackHeight) < 0.01f) {
      timeline.track_heights.erase(id);
    } else if (timeline.find_track(id)) {
      timeline.track_heights[id] = height;
    }
  }
  after_model_operation(timeline);
}

void set_track_volume_sync_automation(std::vector<TrackState>& tracks, std::string_view track_id, float value) {
  TrackState* track = find_track(tracks, track_id);
  // A fader position that is not a number changes nothing.
  if (!track || std::isnan(value)) return;
  const float v = std::clamp(value, 0.0f, 1.0f);
  track->volume = v;
  if (!(track->automation_read && track_has_read_volume_lane(*track))) track->automated_volume = v;
  if (automation_sync_logging()) {
    hb::log_line("automation-sync", fmt::format("target=TrackVolume({}) base={}({}) effective={} reason=fader_drag",
                                                track->id, hb::format_shortest(v), format_fader_db(v),
                                                hb::format_shortest(track->automated_volume)));
  }
  after_tracks_operation(tracks);
}

MpeTrackConfiguration normalize_mpe_configuration(MpeTrackConfiguration mpe) noexcept {
  auto range = [](float r) { return std::isfinite(r) ? std::clamp(r, 1.0f, 96.0f) : 2.0f; };
  mpe.member_pitch_range = range(mpe.member_pitch_range);
  mpe.manager_pitch_range = range(mpe.manager_pitch_range);
  mpe.member_channels = std::clamp<std::uint8_t>(mpe.member_channels, 1, 15);
  return mpe;
}

void set_track_mpe(std::vector<TrackState>& tracks, std::string_view track_id, const MpeTrackConfiguration& mpe) {
  const MpeTrackConfiguration normal = normalize_mpe_configuration(mpe);
  TrackState* track = find_track(tracks, track_id);
  if (!track || track->mpe == normal) return;
  if (routing_logging()) {
    hb::log_line("routing", fmt::format("mpe track={} old={} new={}", track->id, mpe_debug_text(track->mpe),
                                        mpe_debug_text(normal)));
  }
  track->mpe = normal;
  after_tracks_operation(tracks);
}

void replace_song_text_events(TimelineState& timeline, const std::vector<SongTextEvent>& before,
                              const std::vector<SongTextEvent>& after) {
  std::unordered_set<std::string> ids;
  for (const auto& e : before) ids.insert(e.id);
  for (const auto& e : after) ids.insert(e.id);
  std::vector<SongTextEvent> events;
  for (const auto& e : timeline.song_text) {
    if (!ids.contains(e.id)) events.push_back(e);
  }
  events.insert(events.end(), after.begin(), after.end());
  install_song_text_events(timeline, std::move(events));
  after_model_operation(timeline);
}

void replace_tempo_points(TimelineState& timeline, std::vector<TempoPoint> points, float bpm) {
  const auto captured = capture_time_locked_clips(timeline);
  // Kept sorted by beat whatever order the caller used (a sorted list is unchanged).
  hb::stable_sort_total_order(points, [](const TempoPoint& p) { return p.beat; });
  timeline.tempo_points = std::move(points);
  ++timeline.tempo_revision;
  timeline.bpm = bpm;
  retime_time_locked_clips(timeline, captured);
  if (timeline.selected_tempo_point_id) {
    const auto& sel = *timeline.selected_tempo_point_id;
    if (std::none_of(timeline.tempo_points.begin(), timeline.tempo_points.end(),
                     [&](const TempoPoint& p) { return p.id == sel; })) {
      timeline.selected_tempo_point_id.reset();
    }
  }
  after_model_operation(timeline);
}

void replace_time_signature_points(TimelineState& timeline, std::vector<TimeSignaturePoint> points) {
  hb::stable_sort_total_order(points, [](const TimeSignaturePoint& p) { return p.beat; });
  timeline.time_signature_points = std::move(points);
  ++timeline.time_signature_revision;
  const TimeSignaturePoint at_zero = time_signature_at_beat(timeline.time_signature_points, 0.0);
  timeline.time_signature = {at_zero.numerator, at_zero.denominator};
  if (timeline.selected_time_signature_point_id) {
    const auto& sel = *timeline.selected_time_signature_point_id;
    if (std::none_of(timeline.time_signature_points.begin(), timeline.time_signature_points.end(),
                     [&](const TimeSignaturePoint& p) { return p.id == sel; })) {
      timeline.selected_time_signature_point_id.reset();
    }
  }
  after_model_operation(timeline);
}

void TimelineState::move_track_to_index(std::string_view track_id_view, std::size_t target_index) {
  const std::string track_id(track_id_view);
  const std::size_t n = tracks.size();
  auto found = track_index(track_id);
  if (found) {
    const std::size_t idx = *found;
    const std::size_t L = std::min(target_index, n);
    if (tracks[idx].kind == TrackKind::Group) {
      const std::string group_id = tracks[idx].id;
      std::vector<TrackState> block;
      std::vector<TrackState> others;
      std::size_t k = 0;
      for (std::size_t i = 0; i < n; ++i) {
        bool in_block = i == idx || (tracks[i].parent_id && *tracks[i].parent_id == group_id);
        if (in_block) {
          if (i < L) ++k;
          block.push_back(std::move(tracks[i]));
        } else {
          others.push_back(std::move(tracks[i]));
        }
      }
      std::size_t at = std::min(L >= k ? L - k : 0, others.size());
      others.insert(others.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(block.begin()),
                    std::make_move_iterator(block.end()));
      tracks = std::move(others);
    } else {
      std::size_t new_index = idx < L ? L - 1 : L;
      if (new_index != idx) {
        TrackState moved = std::move(tracks[idx]);
        tracks.erase(tracks.begin() + static_cast<std::ptrdiff_t>(idx));
        std::size_t at = std::min(new_index, n - 1);
        tracks.insert(tracks.begin() + static_cast<std::ptrdiff_t>(at), std::move(moved));
        if (focused_track_id && !find_track(*focused_track_id)) focused_track_id = track_id;
      }
    }
  }
  track_drag = TrackDragState{};
  after_model_operation(*this);
}

}  // namespace tovel_ui

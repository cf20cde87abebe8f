#include "plugin_editor_shells/recorded_takes.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "components/timeline/state/timeline_ids.h"
#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

namespace {

struct Span {
  double start;
  double end;
};

std::optional<Span> clip_span(const TrackState& track, std::string_view clip_id) {
  for (const auto& c : track.clips) {
    if (c.id == clip_id) {
      double start = c.start_beat;
      double len = std::fmax(static_cast<double>(c.length_beats), 0.0);
      return Span{start, start + len};
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> add_recorded_take(std::vector<TrackState>& tracks, std::string_view track_id,
                                             std::string_view clip_id, std::string recorded_at) {
  TrackState* track = find_track(tracks, track_id);
  if (!track || !clip_span(*track, clip_id)) return std::nullopt;
  TrackTake take;
  take.id = next_take_id(*track);
  take.name = "Prise " + std::to_string(track->takes.size() + 1);
  take.clip_id = std::string(clip_id);
  take.active = true;
  take.recorded_at = std::move(recorded_at);
  for (auto& t : track->takes) t.active = false;
  track->takes.push_back(take);

  std::vector<Span> spans;
  for (const auto& t : track->takes) {
    if (auto s = clip_span(*track, t.clip_id)) spans.push_back(*s);
  }
  std::size_t most = 0;
  for (const auto& a : spans) {
    std::size_t n = 0;
    for (const auto& b : spans) {
      if (a.start < b.end && b.start < a.end) ++n;
    }
    most = std::max(most, n);
  }
  if (most > 1) track->takes_expanded = true;
  after_tracks_operation(tracks);
  return take.id;
}

std::string take_time_of_day(std::uint64_t unix_ns) {
  if (unix_ns == 0) return {};
  std::uint64_t minutes = unix_ns / 60'000'000'000ULL;
  return fmt::format("{:02}:{:02}", (minutes / 60) % 24, minutes % 60);
}

}  // namespace tovel_ui

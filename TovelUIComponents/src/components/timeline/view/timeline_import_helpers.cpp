#include "components/timeline/view/timeline_import_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "commands/bar_math.h"
#include "common/numbers.h"
#include "components/timeline/view/timeline_rows.h"

namespace tovel_ui {

float timeline_scroll_x_pixels(const TimelineState& timeline) noexcept {
  const double px = timeline.scroll_x_beats * static_cast<double>(timeline.pixels_per_beat);
  return std::isfinite(px) ? static_cast<float>(px) : 0.0f;
}

float timeline_pixels_per_second(const TimelineState& timeline) noexcept {
  const float bpm = std::isfinite(timeline.bpm) ? std::fmax(timeline.bpm, 1.0f) : 120.0f;
  return timeline.pixels_per_beat * bpm / 60.0f;
}

std::optional<std::size_t> timeline_row_at_y(const TimelineState& timeline, float y) {
  if (!std::isfinite(y) || y < 0.0f) return std::nullopt;
  const TrackRows rows = compute_visible_track_rows(timeline);
  for (const auto& row : rows.rows) {
    if (y >= row.top && y < row.bottom()) return timeline.track_index(row.track_id);
  }
  return std::nullopt;
}

double grid_subdivision_for_zoom(const TimelineState& /*timeline*/, double pixels_per_beat) {
  if (!std::isfinite(pixels_per_beat) || pixels_per_beat <= 0.0) return 1.0 / 32.0;
  double step = 1.0 / 32.0;
  while (step * pixels_per_beat < kMinGridLineSpacing && step < 65536.0) step *= 2.0;
  return step;
}

double time_grid_step_seconds(double pixels_per_second, std::optional<double> frames_per_second) {
  static constexpr std::array<double, 14> kSeconds = {0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,
                                                      0.2,   0.5,   1.0,   2.0,  5.0,  15.0, 60.0};
  if (!std::isfinite(pixels_per_second) || pixels_per_second <= 0.0) return 60.0;
  if (frames_per_second && *frames_per_second > 0.0) {
    for (double frames : {1.0, 2.0, 5.0, 10.0}) {
      const double s = frames / *frames_per_second;
      if (s * pixels_per_second >= kMinGridLineSpacing) return s;
    }
  }
  for (double s : kSeconds) {
    if (s * pixels_per_second >= kMinGridLineSpacing && (!frames_per_second || s >= 1.0)) return s;
  }
  return 60.0;
}

TimelineGridRecord timeline_grid_record(const TimelineState& timeline) {
  TimelineGridRecord g;
  g.bar_length = meter_lengths_at_beat(timeline.time_signature_points, timeline.playhead_beat).bar_length;
  const double tempo = std::isfinite(timeline.bpm) ? std::fmax(timeline.bpm, 1.0f) : 120.0;
  const double pps = timeline_pixels_per_second(timeline);
  if (timeline.display_timebase == 1 || timeline.display_timebase == 2) {
    std::optional<double> fps;
    if (timeline.display_timebase == 2) {
      static constexpr std::array<double, 5> kRates = {24000.0 / 1001.0, 24.0, 25.0, 30000.0 / 1001.0, 30.0};
      fps = kRates[std::min<std::size_t>(timeline.timecode_rate, kRates.size() - 1)];
    }
    g.kind = 0;
    g.modifier = 0;
    g.snap = timeline.snap_enabled;
    g.step = std::fmax(time_grid_step_seconds(pps, fps) * tempo / 60.0, 0.000001);
    return g;
  }
  g.kind = timeline.grid_kind;
  g.modifier = timeline.grid_modifier;
  g.snap = timeline.snap_enabled;
  g.step = grid_subdivision_for_zoom(timeline, 60.0 / tempo * pps);
  return g;
}

std::uint64_t next_clip_id_number(const std::vector<TrackState>& tracks) {
  std::uint64_t largest = 0;
  bool any = false;
  for (const auto& track : tracks) {
    for (const auto& clip : track.clips) {
      std::string_view id = clip.id;
      if (!id.starts_with("clip-") || id.size() == 5) continue;
      std::uint64_t n = 0;
      bool ok = true;
      for (char c : id.substr(5)) {
        if (c < '0' || c > '9' || n > (std::numeric_limits<std::uint64_t>::max() - 9) / 10) {
          ok = false;
          break;
        }
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
      }
      if (!ok) continue;
      largest = any ? std::max(largest, n) : n;
      any = true;
    }
  }
  if (!any) return 1;
  return largest == std::numeric_limits<std::uint64_t>::max() ? largest : largest + 1;
}

void sort_markers_by_position(std::vector<Marker>& markers) {
  std::stable_sort(markers.begin(), markers.end(), [](const Marker& a, const Marker& b) {
    if (int c = hb::total_order_compare(a.beat, b.beat); c != 0) return c < 0;
    return a.id < b.id;
  });
}

}  // namespace tovel_ui

#include "components/timeline/state/tempo_geometry.h"

#include <algorithm>
#include <cmath>

#include "commands/bar_math.h"
#include "common/numbers.h"

namespace tovel_ui {
namespace {

constexpr double kMinBpm = 20.0;
constexpr double kMaxBpm = 999.0;

double clamp_bpm(double bpm) { return std::clamp(bpm, kMinBpm, kMaxBpm); }

struct LaneHeights {
  float normal;
  float collapsed;
};

float ruler_height(std::optional<float> custom, bool collapsed, LaneHeights h) {
  if (collapsed) return h.collapsed;
  if (custom && std::isfinite(*custom)) return *custom;
  return h.normal;
}

float regions_height(const TimelineState& t) {
  return ruler_height(t.ruler_heights.regions, t.regions_ruler_collapsed, {34.0f, 22.0f});
}
float markers_height(const TimelineState& t) {
  return ruler_height(t.ruler_heights.markers, t.markers_ruler_collapsed, {30.0f, 22.0f});
}

}  // namespace

double snap_beat(double beat, const GridStep& snap, double bar_length) {
  if (!snap.snap) return beat;
  double step = 0.0;
  switch (snap.grid_kind) {
    case 0: step = snap.adaptive_step; break;
    case 2: step = bar_length; break;
    default:
      step = fixed_grid_step_beats(snap.grid_kind);
      if (step == 0.0) return beat;
  }
  if (!(step > 0.0)) return beat;
  if (snap.modifier == 2) {
    step *= 2.0 / 3.0;
  } else if (snap.modifier != 0) {
    step *= 1.5;
  }
  step = std::max(step, 2.220446049250313e-16);
  const double snapped = step * std::round(beat / step);
  return std::isfinite(snapped) ? snapped : beat;
}

double beat_at_x_snapped(const TimelineState& timeline, float x, double grab_offset) {
  const double ppb = std::fmax(static_cast<double>(timeline.pixels_per_beat), 0.0001);
  const double scroll_px = timeline.scroll_x_beats * ppb;
  double b = std::fmax((static_cast<double>(x) + scroll_px) / ppb, 0.0) - grab_offset;
  b = std::fmax(b, 0.0);
  const double bar = meter_lengths_at_beat(timeline.time_signature_points, b).bar_length;
  return std::fmax(snap_beat(b, timeline_grid_step(timeline), bar), 0.0);
}

std::optional<std::string> track_id_at_y(const TimelineState& timeline, float y) {
  const float yy = y + timeline.scroll_y;
  if (!(yy >= 0.0f)) return std::nullopt;
  const TrackRows rows = compute_visible_track_rows(timeline);
  const auto it = std::partition_point(rows.rows.begin(), rows.rows.end(),
                                       [yy](const TrackRowLayout& r) { return !(r.bottom() > yy); });
  if (it == rows.rows.end() || !(yy >= it->top)) return std::nullopt;
  return it->track_id;
}

VisibleTrackRange visible_track_range(const TrackRows& rows, float top, float viewport_height) {
  const auto& r = rows.rows;
  const std::size_t n = r.size();
  if (n == 0) return {};
  const auto d = static_cast<std::size_t>(
      std::partition_point(r.begin(), r.end(), [top](const TrackRowLayout& row) { return row.bottom() <= top; }) -
      r.begin());
  const float bottom = top + viewport_height;
  const auto f = static_cast<std::size_t>(
      std::partition_point(r.begin(), r.end(), [bottom](const TrackRowLayout& row) { return row.top < bottom; }) -
      r.begin());
  VisibleTrackRange out;
  out.first = d >= 2 ? d - 2 : 0;
  out.end = std::min(n, f + 2);
  out.space_above = out.first < n ? r[out.first].top : 0.0f;
  if (f + 2 < n && out.end > 0) out.space_below = std::max(rows.total_height - r[out.end - 1].bottom(), 0.0f);
  return out;
}

std::vector<BarSpan> bars_in_range(std::span<const TimeSignaturePoint> points, double from, double to) {
  std::vector<BarSpan> out;
  from = std::fmax(from, 0.0);
  const double stop = std::fmax(to, from) - 0.000001;
  const std::int64_t first = beat_to_bar_position(points, from).bar;
  for (std::size_t j = 0; j < kMaxListedBars; ++j) {
    const auto bar = first + static_cast<std::int64_t>(j);
    const double s = bar_start_beat(points, bar);
    if (!(s < stop)) break;
    const double e = bar_start_beat(points, bar + 1);
    if (e > from + 0.000001) out.push_back(BarSpan{bar, s, e});
  }
  return out;
}

float tempo_lane_value_height(const TimelineState& t) {
  if (!t.show_tempo_ruler) return 1.0f;
  if (t.tempo_ruler_collapsed) return 22.0f;
  if (t.ruler_heights.tempo && std::isfinite(*t.ruler_heights.tempo)) return std::fmax(*t.ruler_heights.tempo - 10.0f, 1.0f);
  return 34.0f;
}

float tempo_lane_top(const TimelineState& t) {
  float top = kGlobalLanesTop;
  for (const GlobalLane lane : global_lane_order(t)) {
    if (lane == GlobalLane::Tempo) break;
    top += lane == GlobalLane::Regions ? regions_height(t) : markers_height(t);
  }
  return top;
}

double tempo_lane_bpm_at_y(const TimelineState& timeline, float y) {
  double lo = static_cast<double>(timeline.bpm);
  double hi = lo;
  for (const TempoPoint& p : timeline.tempo_points) {
    lo = std::fmin(lo, p.bpm);
    hi = std::fmax(hi, p.bpm);
  }
  if (!std::isfinite(lo) || !std::isfinite(hi)) {  // nothing usable: the default range around 120
    lo = 120.0;
    hi = 120.0;
  }
  const double pad = std::max((hi - lo) * 0.15, 10.0);
  double top = clamp_bpm(hi + pad);
  double bottom = clamp_bpm(lo - pad);
  if (top - bottom < 20.0) {
    const double c = (top + bottom) / 2.0;
    bottom = clamp_bpm(c - 10.0);
    top = clamp_bpm(c + 10.0);
  }
  const double area = tempo_lane_value_height(timeline);
  const double u = std::clamp((static_cast<double>(y) - tempo_lane_top(timeline) - 5.0) / area, 0.0, 1.0);
  const double bpm = top - (std::isnan(u) ? 0.0 : u) * std::max(top - bottom, 1e-9);
  return clamp_bpm(bpm);
}

bool move_tempo_point(TimelineState& timeline, std::string_view point_id, double beat, double bpm) {
  if (std::isnan(bpm) || std::isnan(beat) || beat == INFINITY) return false;
  beat = std::max(beat, 0.0);
  auto& points = timeline.tempo_points;
  TempoPoint* target = nullptr;
  for (TempoPoint& p : points) {
    if (p.id == point_id) {
      if (target == nullptr) target = &p;
    } else if (std::fabs(p.beat - beat) < 0.000001) {
      return false;
    }
  }
  if (target == nullptr) return false;
  target->beat = beat;
  target->bpm = clamp_bpm(bpm);
  hb::stable_sort_total_order(points, [](const TempoPoint& p) { return p.beat; });
  ++timeline.tempo_revision;
  after_model_operation(timeline);
  return true;
}

void move_clip_to_track(TimelineState& timeline, std::string_view clip_id, std::string_view target_track_id,
                        double start_beat, bool snap) {
  TrackState* source = nullptr;
  ClipState* clip = timeline.find_clip(clip_id, &source);
  if (clip == nullptr || source == nullptr) return;
  double start = start_beat;
  if (snap) {
    const double bar = meter_lengths_at_beat(timeline.time_signature_points, start).bar_length;
    start = snap_beat(start, timeline_grid_step(timeline), bar);
  }
  start = std::fmax(start, 0.0);
  const auto it = source->clips.begin() + (clip - source->clips.data());
  ClipState moved = std::move(*it);
  source->clips.erase(it);
  moved.start_beat = static_cast<float>(start);
  TrackState* target = timeline.find_track(target_track_id);
  TrackState* receiver = target != nullptr && track_kind_holds_clips(target->kind) ? target : source;
  const std::string id = moved.id;
  receiver->clips.push_back(std::move(moved));
  timeline.focused_track_id = receiver->id;
  timeline.selected_clip_ids = {id};
  after_model_operation(timeline);
}

bool update_track_resize_drag(TimelineState& timeline, const std::optional<TrackResizeDrag>& drag, float y) {
  if (!drag) return false;
  bool changed = false;
  for (const auto& [id, start_height] : drag->start_heights) {
    changed |= set_track_height(timeline, id, start_height + (y - drag->start_y));
  }
  return changed;
}

}  // namespace tovel_ui

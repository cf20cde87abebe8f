// Clip, note and lane operations.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <unordered_set>

#include <fmt/format.h>

#include "commands/automation_sync.h"
#include "commands/bar_math.h"
#include "common/logger.h"
#include "common/numbers.h"
#include "common/switches.h"
#include "components/track_headers/timeline_grid.h"
#include "components/timeline/state/track_clip_ops.h"

namespace tovel_ui {

namespace {

std::atomic<std::uint64_t> g_note_edit_counter{0};

bool midi_logging() {
  static const bool on = hb::env_flag_once("HARBEL_MIDI_DEBUG") || hb::env_flag_once("HARBEL_FORENSIC_TRACE");
  return on;
}

bool lane_matches(const ControllerLane& lane, std::uint8_t kind, std::uint8_t controller) {
  if (kind != kControllerLaneControlChange) return lane.kind == kind;
  return lane.kind == kControllerLaneControlChange && lane.controller == controller;
}

}  // namespace

std::uint64_t note_edit_count() noexcept { return g_note_edit_counter.load(std::memory_order_relaxed); }
void bump_note_edit_counter() noexcept { g_note_edit_counter.fetch_add(1, std::memory_order_relaxed); }

void TimelineState::remove_clip(std::string_view clip_id) {
  for (auto& track : tracks) {
    auto it = std::find_if(track.clips.begin(), track.clips.end(), [&](const ClipState& c) { return c.id == clip_id; });
    if (it == track.clips.end()) continue;
    const std::string id(clip_id);
    track.clips.erase(it);
    std::erase(selected_clip_ids, id);
    focused_track_id = track.id;
    bool names_clip = std::any_of(track.takes.begin(), track.takes.end(),
                                  [&](const TrackTake& t) { return t.clip_id == id; });
    if (!track.takes.empty() && !names_clip) break;
    std::erase_if(track.takes, [&](const TrackTake& t) { return t.clip_id == id; });
    if (track.takes.empty()) track.takes_expanded = false;
    break;
  }
  after_model_operation(*this);
}

void insert_clip_into_track(std::vector<TrackState>& tracks, const ClipState& clip, std::string_view track_id) {
  TrackState* track = find_track(tracks, track_id);
  if (track && std::none_of(track->clips.begin(), track->clips.end(),
                            [&](const ClipState& c) { return c.id == clip.id; })) {
    track->clips.push_back(clip);
  }
  after_tracks_operation(tracks);
}

void delete_clip_notes(std::vector<TrackState>& tracks, std::string_view clip_id,
                       const std::vector<std::uint64_t>& note_ids) {
  if (note_ids.empty()) return;
  std::unordered_set<std::uint64_t> ids(note_ids.begin(), note_ids.end());
  bump_note_edit_counter();
  ClipState* clip = find_midi_clip(tracks, clip_id);
  if (!clip) return;
  auto& notes = midi_content(*clip)->notes;
  std::size_t removed = std::erase_if(notes, [&](const MidiNote& n) { return ids.contains(n.id); });
  if (removed > 0 && midi_logging()) {
    hb::log_line("midi", fmt::format("delete_notes clip={} removed={}", clip_id, removed));
  }
  after_tracks_operation(tracks);
}

void set_clip_notes_muted(std::vector<TrackState>& tracks, std::string_view clip_id,
                          const std::vector<std::uint64_t>& note_ids, bool muted) {
  bump_note_edit_counter();
  ClipState* clip = find_midi_clip(tracks, clip_id);
  if (!clip) return;
  std::unordered_set<std::uint64_t> ids(note_ids.begin(), note_ids.end());
  for (auto& n : midi_content(*clip)->notes) {
    if (ids.contains(n.id)) n.muted = muted;
  }
  after_tracks_operation(tracks);
}

void TimelineState::update_clip_notes(std::string_view clip_id, const std::vector<MidiNote>& notes) {
  bump_note_edit_counter();
  if (ClipState* clip = find_midi_clip(clip_id)) {
    auto& held = midi_content(*clip)->notes;
    for (const auto& given : notes) {
      auto it = std::find_if(held.begin(), held.end(), [&](const MidiNote& n) { return n.id == given.id; });
      if (it == held.end()) continue;
      it->start_beat = given.start_beat;
      it->length_beats = given.length_beats;
      it->muted = given.muted;
      it->articulation = given.articulation;
      it->pitch = given.pitch;
      it->velocity = given.velocity;
      it->channel = std::min<std::uint8_t>(given.channel, 15);
      it->pitch_curve = given.pitch_curve;
      it->expression = given.expression;
      it->parameters = given.parameters;
    }
  }
  extend_midi_clip_to_notes(clip_id);
}

void restore_track_automation_lanes(TimelineState& timeline, std::string_view track_id,
                                    std::vector<AutomationLane> lanes) {
  TrackState* track = timeline.find_track(track_id);
  if (!track) return;
  track->automation_lanes = std::move(lanes);
  const auto& now = track->automation_lanes;
  bool kept = track->selected_automation_target &&
              std::any_of(now.begin(), now.end(),
                          [&](const AutomationLane& l) { return l.target == *track->selected_automation_target; });
  if (!kept) {
    if (now.empty()) {
      track->selected_automation_target.reset();
    } else {
      track->selected_automation_target = now.front().target;
    }
  }
  apply_volume_automation_at_beat(timeline, static_cast<float>(timeline.playhead_beat), "automation_lanes_restore");
  after_model_operation(timeline);
}

ControllerLane* find_controller_lane(clip_content::Midi& midi, std::uint8_t kind, std::uint8_t controller) noexcept {
  for (auto& lane : midi.controller_lanes) {
    if (lane_matches(lane, kind, controller)) return &lane;
  }
  return nullptr;
}

void clip_ensure_controller_lane(std::vector<TrackState>& tracks, std::string_view clip_id, std::uint8_t kind,
                                 std::uint8_t controller) {
  ClipState* clip = find_midi_clip(tracks, clip_id);
  if (!clip) return;
  auto& midi = *midi_content(*clip);
  if (find_controller_lane(midi, kind, controller)) return;
  ControllerLane lane;
  lane.height = 80.0f;
  lane.kind = kind;
  lane.controller = controller;
  lane.visible = true;
  lane.second_flag = false;
  midi.controller_lanes.push_back(std::move(lane));
  after_tracks_operation(tracks);
}

void set_clip_controller_points(std::vector<TrackState>& tracks, std::string_view clip_id, std::uint8_t kind,
                                std::uint8_t controller, std::vector<ControllerPoint> points) {
  if (points.empty()) {
    if (ClipState* clip = find_midi_clip(tracks, clip_id)) {
      std::erase_if(midi_content(*clip)->controller_lanes,
                    [&](const ControllerLane& l) { return lane_matches(l, kind, controller); });
    }
    after_tracks_operation(tracks);
    return;
  }
  clip_ensure_controller_lane(tracks, clip_id, kind, controller);
  hb::stable_sort_total_order(points, [](const ControllerPoint& p) { return p.beat; });
  if (ClipState* clip = find_midi_clip(tracks, clip_id)) {
    if (ControllerLane* lane = find_controller_lane(*midi_content(*clip), kind, controller)) {
      lane->points = std::move(points);
    }
  }
  after_tracks_operation(tracks);
}

void replace_clip_point_list(std::vector<TrackState>& tracks, std::string_view clip_id,
                             std::vector<ArticulationPoint> points) {
  bump_note_edit_counter();
  ClipState* clip = find_midi_clip(tracks, clip_id);
  if (!clip) return;
  std::stable_sort(points.begin(), points.end(), [](const ArticulationPoint& a, const ArticulationPoint& b) {
    int c = hb::total_order_compare(a.beat, b.beat);
    return c != 0 ? c < 0 : a.id < b.id;
  });
  midi_content(*clip)->articulation_points = std::move(points);
  after_tracks_operation(tracks);
}

bool clip_settings_equal(const ClipSettings& a, const ClipSettings& b) noexcept { return a == b; }

bool update_clip_settings(std::vector<TrackState>& tracks, std::string_view clip_id, const ClipSettings& settings) {
  ClipState* clip = find_clip(tracks, clip_id);
  if (!clip || clip_settings_equal(clip->settings, settings)) return false;
  clip->settings = settings;
  after_tracks_operation(tracks);
  return true;
}

double clip_extension_step(const TimelineState& timeline) {
  if (!timeline.snap_enabled) return 0.25;
  switch (timeline.grid_kind) {
    case 0: {
      double step = timeline.adaptive_grid_step;
      return std::isnan(step) ? 0.03125 : std::max(step, 0.03125);
    }
    case 2: {
      double bar = meter_lengths_at_beat(timeline.time_signature_points, timeline.playhead_beat).bar_length;
      return std::max(bar, 0.03125);
    }
    default: {
      const double step = fixed_grid_step_beats(timeline.grid_kind);
      return step > 0.0 ? step : 0.25;
    }
  }
}

void TimelineState::extend_midi_clip_to_notes(std::string_view clip_id) {
  const double s = clip_extension_step(*this);
  ClipState* clip = find_clip(clip_id);
  if (!clip || !is_midi_clip(*clip)) {
    after_model_operation(*this);
    return;
  }
  const auto& notes = midi_content(*clip)->notes;
  double e = 4.0;
  for (const auto& n : notes) {
    double end = std::fmax(n.start_beat, 0.0) + std::fmax(n.length_beats, 0.03125);
    e = std::fmax(e, end);
  }
  if (s > 0.0 && std::isfinite(s)) {
    e = std::ceil(e / s) * s;
    e = std::fmax(e, s);
    e = std::fmax(e, 4.0);
  }
  const float old_len = clip->length_beats;
  if (e - static_cast<double>(old_len) > 0.0001 || std::isnan(old_len)) {
    clip->length_beats = static_cast<float>(e);
    if (midi_logging()) {
      hb::log_line("midi", fmt::format("clip auto-expanded clip={} old_len={} new_len={} notes={}", clip_id,
                                       hb::format_shortest(old_len), hb::format_shortest(clip->length_beats),
                                       notes.size()));
    }
  }
  after_model_operation(*this);
}

}  // namespace tovel_ui

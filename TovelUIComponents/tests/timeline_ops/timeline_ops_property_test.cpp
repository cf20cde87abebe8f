// Random sequences of the core model operations mixed with the pitch, stretch, automation,
// geometry and track/note operations keep the invariants; the read-only queries stay finite.
#include <gtest/gtest.h>

#include <cmath>

#include "components/timeline/state/automation_edit.h"
#include "components/timeline/state/pitch_curve.h"
#include "components/timeline/state/pitch_trajectory.h"
#include "components/timeline/state/stretch.h"
#include "components/timeline/state/tempo_geometry.h"
#include "components/timeline/state/track_note_ops.h"
#include "model_random.h"

namespace tovel_ui::model_testing {
namespace {

MidiNote* random_note_of(TimelineState& s, Rng& rng) {
  ClipState* clip = s.find_midi_clip(pick_midi_clip_id(s, rng));
  if (clip == nullptr) return nullptr;
  auto& notes = midi_content(*clip)->notes;
  return notes.empty() ? nullptr : &notes[random_index(rng, notes.size())];
}

std::vector<std::uint64_t> some_note_ids(TimelineState& s, const std::string& clip_id, Rng& rng) {
  std::vector<std::uint64_t> ids;
  if (ClipState* clip = s.find_midi_clip(clip_id)) {
    for (const MidiNote& n : midi_content(*clip)->notes) {
      if (random_bool(rng)) ids.push_back(n.id);
    }
  }
  ids.push_back(rng());
  return ids;
}

struct LaneRef {
  std::string track_id;
  std::string lane_id;
};
LaneRef pick_lane(const TimelineState& s, Rng& rng) {
  const std::string track_id = pick_track_id(s, rng);
  const TrackState* t = s.find_track(track_id);
  if (t == nullptr || t->automation_lanes.empty()) return {track_id, "lane-none"};
  return {track_id, t->automation_lanes[random_index(rng, t->automation_lanes.size())].id};
}

std::uint64_t pick_point(const TimelineState& s, const LaneRef& ref, Rng& rng) {
  const TrackState* t = s.find_track(ref.track_id);
  if (t == nullptr) return rng();
  for (const AutomationLane& l : t->automation_lanes) {
    if (l.id == ref.lane_id && !l.points.empty()) return l.points[random_index(rng, l.points.size())].id;
  }
  return rng();
}

void expect_finite_queries(const TimelineState& s, Rng& rng) {
  for (const TrackState& t : s.tracks) {
    for (const EngineMidiClip& c : build_engine_midi_clips(t, t.id, s)) {
      for (const EngineMidiNote& n : c.notes) {
        ASSERT_FALSE(std::isnan(n.beat));  // a damaged infinite start stays infinite (written null)
        for (const EnginePitchPoint& p : n.pitch_points) {
          ASSERT_TRUE(std::isfinite(p.beat) && std::isfinite(p.hz)) << c.id;
        }
      }
    }
    for (const ClipState& c : t.clips) {
      const auto end = clip_source_end_beat(s, c);
      if (end && std::isfinite(c.start_beat)) {
        ASSERT_TRUE(std::isfinite(*end)) << c.id;
      }
      if (const auto* midi = midi_content(c)) {
        for (const MidiNote& n : midi->notes) {
          if (n.pitch_curve) {
            ASSERT_TRUE(std::isfinite(pitch_curve_value_at(*n.pitch_curve, random_float(rng, -1, 8))));
          }
        }
      }
    }
  }
  const double bpm = tempo_lane_bpm_at_y(s, random_float(rng, 0, 400));
  ASSERT_TRUE(bpm >= 20.0 && bpm <= 999.0);
  ASSERT_FALSE(std::isnan(beat_at_x_snapped(s, random_float(rng, -100, 2000), random_double(rng, -2, 2))));
  (void)track_id_at_y(s, random_float(rng, -10, 2000));
  ASSERT_LE(bars_in_range(s.time_signature_points, random_double(rng, -4, 64), random_double(rng, -4, 64)).size(),
            kMaxListedBars);
  const LaneRef lane = pick_lane(s, rng);
  (void)hit_test_automation_point(s.tracks, lane.track_id, lane.lane_id, random_float(rng, -1, 16),
                                  random_float(rng, 0, 1), random_float(rng, 0, 1));
  (void)hit_test_automation_segment(s.tracks, lane.track_id, lane.lane_id, random_float(rng, -1, 16),
                                    random_float(rng, 0, 1));
  (void)automation_lane_rect(s, lane.track_id, lane.lane_id);
  (void)automation_target_choices(s, lane.track_id);
}

std::vector<ModelOperation> timeline_ops() {
  std::vector<ModelOperation> ops;
  ops.push_back({"set_pitch_curve_point", [](TimelineState& s, Rng& rng) {
                   if (MidiNote* n = random_note_of(s, rng)) {
                     if (!n->pitch_curve) n->pitch_curve.emplace();
                     set_pitch_curve_point(*n->pitch_curve, random_float(rng, -1, 4), random_float(rng, -3000, 3000));
                   }
                 }});
  ops.push_back({"replace_pitch_curve_range_with_vibrato", [](TimelineState& s, Rng& rng) {
                   if (MidiNote* n = random_note_of(s, rng)) {
                     const float from = random_float(rng, -1, 4);
                     const float to = random_float(rng, -1, 4);
                     if (!n->pitch_curve) n->pitch_curve.emplace();
                     replace_pitch_curve_range(*n->pitch_curve, from, to,
                                               vibrato_pitch_points(from, to, random_float(rng, -100, 100)));
                   }
                 }});
  ops.push_back({"smooth_pitch_curve_range", [](TimelineState& s, Rng& rng) {
                   if (MidiNote* n = random_note_of(s, rng); n && n->pitch_curve) {
                     smooth_pitch_curve_range(*n->pitch_curve, random_float(rng, -1, 4), random_float(rng, -1, 4));
                   }
                 }});
  ops.push_back({"set_notes_velocity", [](TimelineState& s, Rng& rng) {
                   const std::string clip = pick_midi_clip_id(s, rng);
                   set_notes_velocity(s.tracks, clip, some_note_ids(s, clip, rng), static_cast<std::uint8_t>(rng()));
                 }});
  ops.push_back({"set_notes_level", [](TimelineState& s, Rng& rng) {
                   const std::string clip = pick_midi_clip_id(s, rng);
                   set_notes_level(s.tracks, clip, some_note_ids(s, clip, rng), random_float(rng, -0.5f, 1.5f));
                 }});
  ops.push_back({"set_track_parent_folder", [](TimelineState& s, Rng& rng) {
                   set_track_parent_folder(s, pick_track_id(s, rng), pick_track_id(s, rng));
                 }});
  ops.push_back({"set_time_signature", [](TimelineState& s, Rng& rng) {
                   const std::string id = s.time_signature_points.empty() || random_index(rng, 8) == 0
                                              ? "ts-none"
                                              : s.time_signature_points[random_index(rng, s.time_signature_points.size())].id;
                   set_time_signature(s, id, static_cast<std::uint32_t>(rng() % 100), static_cast<std::uint32_t>(rng() % 70));
                 }});
  ops.push_back({"set_clip_length", [](TimelineState& s, Rng& rng) {
                   set_clip_length(s, pick_clip_id(s, rng), random_float(rng, -2, 64));
                 }});
  ops.push_back({"move_tempo_point", [](TimelineState& s, Rng& rng) {
                   const std::string id = s.tempo_points.empty() ? "tempo-none"
                                                                 : s.tempo_points[random_index(rng, s.tempo_points.size())].id;
                   move_tempo_point(s, id, random_double(rng, -4, 64), random_double(rng, 0, 2000));
                 }});
  ops.push_back({"move_clip_to_track", [](TimelineState& s, Rng& rng) {
                   s.grid_kind = static_cast<std::uint8_t>(rng() % 11);
                   s.grid_modifier = static_cast<std::uint8_t>(rng() % 3);
                   move_clip_to_track(s, pick_clip_id(s, rng), pick_track_id(s, rng), random_double(rng, -4, 64),
                                      random_bool(rng));
                 }});
  ops.push_back({"update_track_resize_drag", [](TimelineState& s, Rng& rng) {
                   TrackResizeDrag drag;
                   drag.track_id = pick_track_id(s, rng);
                   drag.start_heights = {{drag.track_id, random_float(rng, 0, 400)}, {pick_track_id(s, rng), 96.0f}};
                   drag.start_y = random_float(rng, 0, 500);
                   update_track_resize_drag(s, drag, random_float(rng, 0, 500));
                 }});
  ops.push_back({"set_automation_point_value", [](TimelineState& s, Rng& rng) {
                   const LaneRef lane = pick_lane(s, rng);
                   set_automation_point_value(s, lane.track_id, lane.lane_id, random_float(rng, -2, 32),
                                              random_float(rng, -0.5f, 1.5f));
                 }});
  ops.push_back({"select_and_reset_automation_point", [](TimelineState& s, Rng& rng) {
                   const LaneRef lane = pick_lane(s, rng);
                   const std::uint64_t point = pick_point(s, lane, rng);
                   select_automation_point(s.tracks, lane.track_id, lane.lane_id, point, random_bool(rng));
                   reset_automation_point_curve(s, lane.track_id, lane.lane_id, point);
                   show_automation_lane_in_header(s.tracks, lane.track_id, lane.lane_id);
                   if (random_bool(rng)) clear_automation_point_selection(s.tracks, lane.track_id);
                 }});
  ops.push_back({"finite_queries", [](TimelineState& s, Rng& rng) { expect_finite_queries(s, rng); }});
  return ops;
}

TEST(TimelineOpsProperty, RandomSequencesKeepInvariants) {
  set_invariant_checks(true);
  auto ops = core_model_operations();
  const auto mine = timeline_ops();
  ops.insert(ops.end(), mine.begin(), mine.end());
  std::vector<std::size_t> totals(ops.size(), 0);
  for (std::uint64_t seed = 1; seed <= 20; ++seed) {
    SequenceReport report = run_random_model_sequence(1000 + seed, 300, ops);
    ASSERT_TRUE(report.failure.empty()) << report.failure;
    ASSERT_FALSE(HasFailure()) << "seed " << seed;
    for (std::size_t i = 0; i < ops.size(); ++i) totals[i] += report.runs_per_operation[i];
  }
  for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_GT(totals[i], 0u) << ops[i].name;
}

}  // namespace
}  // namespace tovel_ui::model_testing

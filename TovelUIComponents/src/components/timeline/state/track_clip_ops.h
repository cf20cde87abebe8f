#pragma once
// Model operations on tracks, clips, notes, lanes and the global lists. An id that names nothing
// leaves the model unchanged.
#include <atomic>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {

// Process-wide count of note operations, read by the piano roll.
std::uint64_t note_edit_count() noexcept;
void bump_note_edit_counter() noexcept;

void insert_clip_into_track(std::vector<TrackState>& tracks, const ClipState& clip, std::string_view track_id);
void delete_clip_notes(std::vector<TrackState>& tracks, std::string_view clip_id,
                       const std::vector<std::uint64_t>& note_ids);
void set_clip_notes_muted(std::vector<TrackState>& tracks, std::string_view clip_id,
                          const std::vector<std::uint64_t>& note_ids, bool muted);
void restore_track_automation_lanes(TimelineState& timeline, std::string_view track_id,
                                    std::vector<AutomationLane> lanes);
void set_clip_controller_points(std::vector<TrackState>& tracks, std::string_view clip_id, std::uint8_t kind,
                                std::uint8_t controller, std::vector<ControllerPoint> points);
void replace_clip_point_list(std::vector<TrackState>& tracks, std::string_view clip_id,
                             std::vector<ArticulationPoint> points);
bool update_clip_settings(std::vector<TrackState>& tracks, std::string_view clip_id, const ClipSettings& settings);
bool clip_settings_equal(const ClipSettings& a, const ClipSettings& b) noexcept;
void set_insert_order(TimelineState& timeline, std::string_view track_id, const std::vector<std::string>& insert_ids);
void set_send_order(std::vector<TrackState>& tracks, std::string_view track_id,
                    const std::vector<std::string>& send_ids);
void set_track_heights(TimelineState& timeline, const std::vector<std::pair<std::string, float>>& heights);
void set_track_volume_sync_automation(std::vector<TrackState>& tracks, std::string_view track_id, float value);
// Each pitch range not finite becomes 2.0, else 1..96; member channels 1..15.
MpeTrackConfiguration normalize_mpe_configuration(MpeTrackConfiguration mpe) noexcept;
void set_track_mpe(std::vector<TrackState>& tracks, std::string_view track_id, const MpeTrackConfiguration& mpe);
void replace_song_text_events(TimelineState& timeline, const std::vector<SongTextEvent>& before,
                              const std::vector<SongTextEvent>& after);
void replace_tempo_points(TimelineState& timeline, std::vector<TempoPoint> points, float bpm);
void replace_time_signature_points(TimelineState& timeline, std::vector<TimeSignaturePoint> points);
void clip_ensure_controller_lane(std::vector<TrackState>& tracks, std::string_view clip_id, std::uint8_t kind,
                                 std::uint8_t controller);

// Lane lookup inside a MIDI clip: by kind when it is not 0, else by kind 0 and the controller.
ControllerLane* find_controller_lane(clip_content::Midi& midi, std::uint8_t kind, std::uint8_t controller) noexcept;

// The snap step used to round a MIDI clip's length up to its notes.
double clip_extension_step(const TimelineState& timeline);

}  // namespace tovel_ui

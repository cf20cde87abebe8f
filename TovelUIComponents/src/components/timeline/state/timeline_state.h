#pragma once
// The studio's in-memory model of the open session, with the timeline's selection and view fields.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "components/timeline/state/automation_records.h"
#include "components/timeline/state/clip_records.h"
#include "components/timeline/state/tempo_map_cache.h"
#include "components/timeline/state/timeline_records.h"
#include "components/timeline/state/track_records.h"

namespace tovel_ui {

// Heights of the five rulers; absent means the ruler's default.
struct RulerHeights {
  std::optional<float> tempo;
  std::optional<float> time_signature;
  std::optional<float> song_text;
  std::optional<float> markers;
  std::optional<float> regions;
  bool operator==(const RulerHeights&) const = default;
};

struct TimeSignature {
  std::uint32_t numerator = 4;
  std::uint32_t denominator = 4;
  bool operator==(const TimeSignature&) const = default;
};

// Drag of a track header in the track list.
struct TrackDragState {
  std::optional<float> origin_y;
  std::optional<std::uint64_t> target_index;
  std::optional<std::string> track_id;
  float offset = 0.0f;
  bool operator==(const TrackDragState&) const = default;
};

// Grid kinds: 0 adaptive, 1 off, 2 bar, 3..9 fixed steps of 4, 2, 1, 1/2, 1/4, 1/8, 1/16 beats.
inline constexpr std::uint8_t kGridAdaptive = 0;
inline constexpr std::uint8_t kGridOff = 1;
inline constexpr std::uint8_t kGridBar = 2;

struct TimelineState {
  // --- document fields ---
  std::vector<TempoPoint> tempo_points;
  std::uint64_t tempo_revision = 0;
  std::vector<TimeSignaturePoint> time_signature_points;
  std::uint64_t time_signature_revision = 0;
  std::vector<Marker> markers;
  std::vector<Region> regions;
  std::vector<SongTextEvent> song_text;
  // Positions into `song_text`, one list per event kind, and the song-text revision.
  std::vector<std::size_t> song_text_chord_indices;
  std::vector<std::size_t> song_text_lyric_indices;
  std::vector<std::size_t> song_text_section_indices;
  std::uint64_t song_text_revision = 0;
  std::vector<TrackState> tracks;
  std::vector<InsertSlot> master_inserts;
  float master_volume = kUnityFaderPosition;
  std::vector<AudioConnection> audio_connections;
  std::optional<std::string> master_output;
  std::optional<std::string> monitor_output;
  bool master_output_settled = false;
  std::map<std::string, float> track_heights;
  float bpm = 120.0f;
  std::uint32_t sample_rate = 48000;
  TimeSignature time_signature;
  RulerHeights ruler_heights;
  bool tempo_ruler_collapsed = false;
  bool time_signature_ruler_collapsed = false;
  bool regions_ruler_collapsed = false;
  bool markers_ruler_collapsed = false;
  // 0 "Bars+Beats", 1 "Seconds", 2 "Timecode", 3 "Samples".
  std::uint8_t display_timebase = 0;
  // 0 "23.976 fps", 1 "24 fps", 2 "25 fps", 3 "29.97 fps (ND)", 4 "30 fps".
  std::uint8_t timecode_rate = 4;
  // The mixer's three id sets (the first: nodes of its track tree).
  std::set<std::string> mixer_tree_ids;
  std::set<std::string> mixer_ids_2;
  std::set<std::string> mixer_ids_3;

  // --- selection and view fields ---
  std::vector<std::string> selected_track_ids;
  std::vector<std::string> selected_clip_ids;
  std::vector<std::string> selected_song_text_ids;
  std::optional<std::string> focused_track_id;
  std::optional<std::string> anchor_track_id;
  std::optional<std::string> selected_tempo_point_id;
  std::optional<std::string> selected_time_signature_point_id;
  TrackDragState track_drag;
  double scroll_x_beats = 0.0;
  float scroll_y = 0.0f;
  float pixels_per_beat = 40.0f;
  bool snap_enabled = true;
  std::uint8_t grid_kind = kGridAdaptive;
  // 0 none, 2 triplet, other values dotted.
  std::uint8_t grid_modifier = 0;
  // The view's adaptive grid step in beats (used with grid kind 0).
  double adaptive_grid_step = 1.0;
  double playhead_beat = 0.0;
  bool show_tempo_ruler = true;
  bool show_time_signature_ruler = true;
  bool show_song_text_ruler = true;
  bool show_regions_ruler = true;
  bool show_markers_ruler = true;
  // Fader positions that replace a track's volume / the master volume in the engine snapshot.
  std::map<std::string, float> track_volume_overrides;
  std::optional<float> master_volume_override;
  bool monitor_owns_outputs = false;
  std::string monitor_route;
  // Built on demand from the tempo points; not part of the document.
  TempoMapCache tempo_map_cache;

  bool operator==(const TimelineState&) const = default;

  // Deep copy of everything; plug-in state blocks are shared, not duplicated.
  TimelineState clone() const { return *this; }

  // The timeline's tempo map (shared; rebuilt when the points, revision or bpm changed).
  std::shared_ptr<const tovel_engine::TempoMap> tempo_map() const;

  // --- lookups (first match in list order) ---
  TrackState* find_track(std::string_view id) noexcept;
  const TrackState* find_track(std::string_view id) const noexcept;
  std::optional<std::size_t> track_index(std::string_view id) const noexcept;
  // First clip with the id (any content), with its track.
  ClipState* find_clip(std::string_view clip_id, TrackState** track_out = nullptr) noexcept;
  const ClipState* find_clip(std::string_view clip_id) const noexcept;
  // First clip with the id and MIDI content.
  ClipState* find_midi_clip(std::string_view clip_id) noexcept;
  // The insert chain named by a track id, "master" naming `master_inserts`.
  std::vector<InsertSlot>* insert_chain(std::string_view track_id) noexcept;

  // --- operations (defined with the track and clip operations) ---
  void remove_clip(std::string_view clip_id);
  void update_clip_notes(std::string_view clip_id, const std::vector<MidiNote>& notes);
  void extend_midi_clip_to_notes(std::string_view clip_id);
  void move_track_to_index(std::string_view track_id, std::size_t target_index);
};

// The first track with the id in `tracks`, and the first MIDI clip with the id.
TrackState* find_track(std::vector<TrackState>& tracks, std::string_view id) noexcept;
ClipState* find_midi_clip(std::vector<TrackState>& tracks, std::string_view clip_id) noexcept;
ClipState* find_clip(std::vector<TrackState>& tracks, std::string_view clip_id) noexcept;

// Output and MIDI input that a new track of the kind starts with.
TrackOutput default_track_output(TrackKind kind);
TrackMidiInput default_track_midi_input(TrackKind kind);

// A new track with the defaults of the model; volume clamped to 0..1 and pan to -1..1.
TrackState make_new_track(std::string id, std::string name, TrackColor color, float volume, float pan, bool armed,
                          std::uint8_t input_monitor, TrackKind kind);

// The first violated invariant of the model, described; nothing when all hold. Checks the
// sorted lists, the signature at beat 0, the stored heights, the played volume, note channels and
// the uniqueness of ids.
std::optional<std::string> check_invariants(const TimelineState& state);
// The same over a track list alone.
std::optional<std::string> check_track_invariants(const std::vector<TrackState>& tracks);

// When on (test builds), every operation on the model ends with an invariant check that stops the
// program on a violation.
void set_invariant_checks(bool on) noexcept;
bool invariant_checks_enabled() noexcept;
void after_model_operation(const TimelineState& state);
void after_tracks_operation(const std::vector<TrackState>& tracks);

}  // namespace tovel_ui

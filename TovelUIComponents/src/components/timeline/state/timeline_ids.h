#pragma once
// Id forms of the timeline's records and the process-wide counters behind them, one per family.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/ids.h"
#include "components/timeline/state/track_records.h"

namespace tovel_ui {

// Counters of the text id forms (time + sequence).
hb::IdCounter& tempo_point_id_counter() noexcept;
hb::IdCounter& time_signature_id_counter() noexcept;
hb::IdCounter& marker_id_counter() noexcept;
hb::IdCounter& region_id_counter() noexcept;
hb::IdCounter& song_text_id_counter() noexcept;
// Starts at 0.
hb::IdCounter& audio_connection_id_counter() noexcept;

// Counters of the numeric ids.
hb::IdCounter& note_id_counter() noexcept;
hb::IdCounter& pitch_point_id_counter() noexcept;
hb::IdCounter& controller_point_id_counter() noexcept;
hb::IdCounter& articulation_point_id_counter() noexcept;
hb::IdCounter& automation_point_id_counter() noexcept;

inline std::uint64_t next_note_id() noexcept { return note_id_counter().next(); }
inline std::uint64_t next_pitch_point_id() noexcept { return pitch_point_id_counter().next(); }
inline std::uint64_t next_controller_point_id() noexcept { return controller_point_id_counter().next(); }
inline std::uint64_t next_articulation_point_id() noexcept { return articulation_point_id_counter().next(); }
inline std::uint64_t next_automation_point_id() noexcept { return automation_point_id_counter().next(); }

// "tempo-<time hex>-<seq hex>" and its kin.
std::string make_tempo_point_id(hb::Clock& clock = hb::system_clock());
std::string make_time_signature_id(hb::Clock& clock = hb::system_clock());
std::string make_marker_id(hb::Clock& clock = hb::system_clock());
std::string make_region_id(hb::Clock& clock = hb::system_clock());
std::string make_song_text_id(hb::Clock& clock = hb::system_clock());
// "ac-<16 hex>-<8 hex>".
std::string make_audio_connection_id(hb::Clock& clock = hb::system_clock());

// The number after `prefix` when the rest of `id` reads as an unsigned 32-bit decimal number
// (a leading "+" allowed); nothing otherwise.
std::optional<std::uint32_t> numbered_id_suffix(std::string_view id, std::string_view prefix) noexcept;

// "track-N": one more than the highest numbered track id, 1 when there is none.
std::string next_track_id(const std::vector<TrackState>& tracks);
// "clip-N" over all clips of all tracks.
std::string next_clip_id(const std::vector<TrackState>& tracks);
// "send-<track id>-N": N from the number of the track's sends + 1, raised past numbers in use.
std::string next_send_id(const TrackState& track);
// "insert-<owner id>-N": N from the chain length + 1, skipping numbers whose id the chain holds.
std::string next_insert_id(const std::vector<InsertSlot>& chain, std::string_view owner_id);
// "<track id>-take-N": N from the take count + 1, raised until no take of the track has the id.
std::string next_take_id(const TrackState& track);

}  // namespace tovel_ui

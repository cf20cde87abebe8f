#include "components/timeline/state/track_records.h"

#include <fmt/format.h>

#include "common/numbers.h"

namespace tovel_ui {

std::string_view track_kind_text(TrackKind kind) noexcept {
  switch (kind) {
    case TrackKind::Audio: return "audio";
    case TrackKind::Midi: return "midi";
    case TrackKind::Instrument: return "instrument";
    case TrackKind::Bus: return "bus";
    case TrackKind::Return: return "return";
    case TrackKind::Group: return "group";
    case TrackKind::Master: return "master";
    case TrackKind::Video: return "video";
  }
  return "audio";
}

std::string_view mpe_mode_text(MpeMode mode) noexcept {
  switch (mode) {
    case MpeMode::Off: return "Off";
    case MpeMode::Auto: return "Auto";
    case MpeMode::Lower: return "Lower";
    case MpeMode::Upper: return "Upper";
  }
  return "Off";
}

std::string mpe_debug_text(const MpeTrackConfiguration& mpe) {
  return fmt::format("MpeTrackConfiguration {{ mode: {}, member_channels: {}, member_pitch_range: {}, "
                     "manager_pitch_range: {} }}",
                     mpe_mode_text(mpe.mode), mpe.member_channels, hb::format_shortest(mpe.member_pitch_range),
                     hb::format_shortest(mpe.manager_pitch_range));
}

bool InsertSlot::operator==(const InsertSlot& o) const {
  bool same_state = state == o.state || (state && o.state && *state == *o.state);
  return same_state && load_status == o.load_status && id == o.id && display_name == o.display_name &&
         class_id == o.class_id && module_path == o.module_path && format == o.format && role == o.role &&
         enabled == o.enabled && bypassed == o.bypassed && multi_output_expanded == o.multi_output_expanded &&
         enabled_audio_output_channels == o.enabled_audio_output_channels &&
         bus_channel_counts == o.bus_channel_counts && info_text == o.info_text && parameters == o.parameters &&
         runtime_state_kind == o.runtime_state_kind && runtime_state_text == o.runtime_state_text &&
         runtime_text == o.runtime_text && runtime_value_1 == o.runtime_value_1 &&
         runtime_value_2 == o.runtime_value_2 && runtime_flag == o.runtime_flag;
}

bool track_has_read_volume_lane(const TrackState& track) noexcept {
  for (const auto& lane : track.automation_lanes) {
    if (lane.enabled && !lane.points.empty() && is_track_volume(lane.target)) return true;
  }
  return false;
}

}  // namespace tovel_ui

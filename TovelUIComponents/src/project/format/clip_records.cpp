#include "project/format/clip_records.h"

#include <utility>

namespace tovel_ui {
namespace {

constexpr std::size_t kWarpMarkerBytes = 25;
constexpr std::size_t kArticulationPointBytes = 5;
constexpr std::uint8_t kStretchModeCount = 5;
constexpr std::uint8_t kStretchVariantCount = 7;

ProjectResult<WarpMarker> read_warp_marker(PayloadReader& r) {
  WarpMarker m;
  TOVEL_TRY_READ(m.id, r.take_u64());
  TOVEL_TRY_READ(m.source_sample, r.take_u64());
  TOVEL_TRY_READ(m.timeline_beat, r.take_f64());
  TOVEL_TRY_READ(m.locked, r.take_bool());
  return m;
}

ProjectResult<ArticulationPoint> read_articulation_point(PayloadReader& r) {
  ArticulationPoint p;
  TOVEL_TRY_READ(p.beat, r.take_f32());
  TOVEL_TRY_READ(p.articulation, r.take_u8());
  return p;
}

template <class Media>
ProjectResult<Media> read_media_content(PayloadReader& r) {
  Media media;
  TOVEL_TRY_READ(media.asset_id, r.take_string());
  TOVEL_TRY_READ(media.media_path, r.take_option_path());
  return media;
}

ProjectResult<project_clip_content::Midi> read_midi_content(PayloadReader& r, std::uint32_t version) {
  project_clip_content::Midi midi;
  TOVEL_TRY_READ(midi.notes, read_project_notes(r, version));
  if (version >= kMidiControllerLanesSince) {
    TOVEL_TRY_READ(midi.controller_lanes, r.take_list(kMinControllerLaneBytes, [version](PayloadReader& pr) {
      return read_controller_lane(pr, version);
    }));
  }
  if (version >= kMidiSysExSince) {
    TOVEL_TRY_READ(midi.sysex_events, r.take_list(kMinSysExEventBytes, read_sysex_event));
  }
  if (version >= kMidiArticulationsSince) {
    TOVEL_TRY_READ(midi.articulation_points, r.take_list(kArticulationPointBytes, read_articulation_point));
  }
  return midi;
}

ProjectResult<project_clip_content::Recording> read_recording_content(PayloadReader& r) {
  project_clip_content::Recording rec;
  TOVEL_TRY_READ(rec.asset_id, r.take_string());
  TOVEL_TRY_READ(rec.path, r.take_path());
  TOVEL_TRY_READ(rec.second_path, r.take_option_path());
  TOVEL_TRY_READ(rec.sample_format, r.take_string());
  TOVEL_TRY_READ(rec.sample_rate, r.take_u32());
  std::uint32_t channels = 0;
  TOVEL_TRY_READ(channels, r.take_u32());
  rec.channels = static_cast<std::uint16_t>(channels & 0xFFFFu);
  TOVEL_TRY_READ(rec.value_1, r.take_u64());
  TOVEL_TRY_READ(rec.value_2, r.take_u64());
  return rec;
}

ProjectResult<ProjectClipContent> read_clip_content(PayloadReader& r, std::uint32_t version) {
  std::uint8_t tag = 0;
  TOVEL_TRY_READ(tag, r.take_u8());
  switch (tag) {
    case 0:
      return project_clip_content::Empty{};
    case 1:
      return read_media_content<project_clip_content::Audio>(r);
    case 2:
      return read_midi_content(r, version);
    case 3:
      if (version >= kClipRecordingSince) return read_recording_content(r);
      break;
    case 4:
      if (version >= kClipVideoSince) return read_media_content<project_clip_content::Video>(r);
      break;
    default:
      break;
  }
  return std::unexpected(ProjectFileError::bad_tag(kUnknownClipSourceTag, tag));
}

ProjectResult<ProjectAutomationPoint> read_automation_point(PayloadReader& r, std::uint32_t version) {
  ProjectAutomationPoint p;
  TOVEL_TRY_READ(p.beat, r.take_f32());
  TOVEL_TRY_READ(p.value, r.take_f32());
  if (version >= kAutomationTargetSince) TOVEL_TRY_READ(p.curve, r.take_u8());
  if (version >= kAutomationTensionSince) TOVEL_TRY_READ(p.tension, r.take_f32());
  return p;
}

std::size_t automation_point_bytes(std::uint32_t version) noexcept {
  if (version >= kAutomationTensionSince) return 13;
  return version >= kAutomationTargetSince ? 9 : 8;
}

}  // namespace

ProjectResult<ClipSettings> read_clip_settings(PayloadReader& r) {
  ClipSettings s;
  TOVEL_TRY_READ(s.stretch_mode, r.take_u8());
  if (s.stretch_mode >= kStretchModeCount) s.stretch_mode = 0;
  TOVEL_TRY_READ(s.stretch_variant, r.take_u8());
  if (s.stretch_variant >= kStretchVariantCount) s.stretch_variant = 0;
  TOVEL_TRY_READ(s.sample_rate, r.take_u32());
  TOVEL_TRY_READ(s.second_sample_rate, r.take_u32());
  TOVEL_TRY_READ(s.source_frames, r.take_u64());
  TOVEL_TRY_READ(s.source_start_frame, r.take_u64());
  TOVEL_TRY_READ(s.source_end_frame, r.take_u64());
  TOVEL_TRY_READ(s.setting_8, r.take_f64());
  TOVEL_TRY_READ(s.setting_9, r.take_f64());
  TOVEL_TRY_READ(s.time_ratio, r.take_f64());
  TOVEL_TRY_READ(s.source_bpm, r.take_option_f64());
  TOVEL_TRY_READ(s.target_bpm, r.take_option_f64());
  TOVEL_TRY_READ(s.preserve_pitch, r.take_bool());
  TOVEL_TRY_READ(s.pitch_semitones, r.take_f32());
  TOVEL_TRY_READ(s.flag_15, r.take_bool());
  TOVEL_TRY_READ(s.flag_16, r.take_bool());
  TOVEL_TRY_READ(s.setting_17, r.take_f32());
  TOVEL_TRY_READ(s.reverse, r.take_bool());
  TOVEL_TRY_READ(s.flag_19, r.take_bool());
  TOVEL_TRY_READ(s.fade_in_length, r.take_f32());
  TOVEL_TRY_READ(s.fade_out_length, r.take_f32());
  TOVEL_TRY_READ(s.setting_22, r.take_f32());
  TOVEL_TRY_READ(s.setting_23, r.take_f32());
  TOVEL_TRY_READ(s.warp_markers, r.take_list(kWarpMarkerBytes, read_warp_marker));
  s.length_fitted = false;
  return s;
}

ProjectResult<ProjectClip> read_project_clip(PayloadReader& r, std::uint32_t version) {
  ProjectClip clip;
  TOVEL_TRY_READ(clip.id, r.take_string());
  TOVEL_TRY_READ(clip.name, r.take_string());
  TOVEL_TRY_READ(clip.start_beat, r.take_f64());
  TOVEL_TRY_READ(clip.length_beats, r.take_f64());
  TOVEL_TRY_READ(clip.offset_beats, r.take_f32());
  TOVEL_TRY_READ(clip.gain, r.take_f32());
  TOVEL_TRY_READ(clip.muted, r.take_bool());
  TOVEL_TRY_READ(clip.content, read_clip_content(r, version));
  if (version >= kClipSettingsSince) TOVEL_TRY_READ(clip.settings, read_clip_settings(r));
  return clip;
}

ProjectResult<ProjectAutomationLane> read_project_automation_lane(PayloadReader& r, std::uint32_t version) {
  ProjectAutomationLane lane;
  TOVEL_TRY_READ(lane.id, r.take_string());
  TOVEL_TRY_READ(lane.name, r.take_string());
  TOVEL_TRY_READ(lane.visible, r.take_bool());
  if (version >= kAutomationTargetSince) {
    TOVEL_TRY_READ(lane.target_kind, r.take_u8());
    TOVEL_TRY_READ(lane.insert_id, r.take_string());
    TOVEL_TRY_READ(lane.parameter_id, r.take_string());
    TOVEL_TRY_READ(lane.parameter_name, r.take_string());
    TOVEL_TRY_READ(lane.send_id, r.take_string());
    TOVEL_TRY_READ(lane.enabled, r.take_bool());
  }
  TOVEL_TRY_READ(lane.points, r.take_list(automation_point_bytes(version), [version](PayloadReader& pr) {
    return read_automation_point(pr, version);
  }));
  return lane;
}

}  // namespace tovel_ui

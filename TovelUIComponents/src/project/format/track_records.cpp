#include "project/format/track_records.h"

#include <utility>

#include "components/timeline/state/track_clip_ops.h"

namespace tovel_ui {
namespace {

constexpr std::uint8_t kTrackKindCount = 8;
constexpr std::size_t kSendMinBytes = 14;
constexpr std::size_t kTakeMinBytes = 17;
constexpr std::size_t kTakesReserve = 256;
constexpr std::size_t kFreezeIdsReserve = 4096;

ProjectResult<ProjectSend> read_send(PayloadReader& r) {
  ProjectSend send;
  TOVEL_TRY_READ(send.id, r.take_string());
  TOVEL_TRY_READ(send.return_track_id, r.take_string());
  TOVEL_TRY_READ(send.enabled, r.take_bool());
  TOVEL_TRY_READ(send.pre_fader, r.take_bool());
  TOVEL_TRY_READ(send.level, r.take_f32());
  return send;
}

ProjectResult<ProjectTake> read_take(PayloadReader& r) {
  ProjectTake take;
  TOVEL_TRY_READ(take.id, r.take_string());
  TOVEL_TRY_READ(take.name, r.take_string());
  TOVEL_TRY_READ(take.clip_id, r.take_string());
  TOVEL_TRY_READ(take.active, r.take_bool());
  TOVEL_TRY_READ(take.recorded_at, r.take_string());
  return take;
}

ProjectResult<std::string> read_text(PayloadReader& r) { return r.take_string(); }

ProjectResult<std::vector<std::string>> read_id_list(PayloadReader& r) {
  std::uint32_t count = 0;
  TOVEL_TRY_READ(count, r.take_u32());
  return r.take_items(count, 4, read_text, kFreezeIdsReserve);
}

ProjectResult<std::optional<ProjectAraBinding>> read_ara_binding(PayloadReader& r) {
  std::uint8_t tag = 0;
  TOVEL_TRY_READ(tag, r.take_u8());
  if (tag != 1) return std::optional<ProjectAraBinding>{};
  ProjectAraBinding binding;
  TOVEL_TRY_READ(binding.text_1, r.take_string());
  TOVEL_TRY_READ(binding.text_2, r.take_string());
  TOVEL_TRY_READ(binding.text_3, r.take_string());
  return std::optional<ProjectAraBinding>{std::move(binding)};
}

ProjectResult<std::optional<ProjectFreezeState>> read_freeze(PayloadReader& r) {
  std::uint8_t tag = 0;
  TOVEL_TRY_READ(tag, r.take_u8());
  if (tag == 0) return std::optional<ProjectFreezeState>{};
  ProjectFreezeState freeze;
  TOVEL_TRY_READ(freeze.render_path, r.take_string());
  TOVEL_TRY_READ(freeze.frozen_clip_id, r.take_string());
  TOVEL_TRY_READ(freeze.muted_clip_ids, read_id_list(r));
  TOVEL_TRY_READ(freeze.disabled_insert_ids, read_id_list(r));
  return std::optional<ProjectFreezeState>{std::move(freeze)};
}

ProjectResult<MpeTrackConfiguration> read_mpe(PayloadReader& r) {
  MpeTrackConfiguration mpe;
  std::uint8_t mode = 0;
  TOVEL_TRY_READ(mode, r.take_u8());
  mpe.mode = mode >= 4 ? MpeMode::Auto : static_cast<MpeMode>(mode);
  TOVEL_TRY_READ(mpe.member_channels, r.take_u8());
  TOVEL_TRY_READ(mpe.member_pitch_range, r.take_f32());
  TOVEL_TRY_READ(mpe.manager_pitch_range, r.take_f32());
  return normalize_mpe_configuration(mpe);
}

// Routing of files before version 3, which stored none: by the track's kind.
void apply_kind_routing_defaults(ProjectTrack& track) {
  const bool midi = track.kind == TrackKind::Midi;
  if (midi) {
    track.output.emplace<track_output::None>();
  } else {
    track.output.emplace<track_output::Master>();
  }
  if (midi || track.kind == TrackKind::Instrument) {
    track.midi_input.emplace<track_midi_input::AllInputs>();
  } else {
    track.midi_input.emplace<track_midi_input::None>();
  }
  track.audio_format = 1;
  track.midi_channel.reset();
  track.keep_note_channels = false;
}

}  // namespace

std::uint8_t track_output_tag(const TrackOutput& output) noexcept {
  if (std::holds_alternative<track_output::Master>(output)) return 0;
  if (std::holds_alternative<track_output::ToTrack>(output)) return 1;
  if (std::holds_alternative<track_output::ToChannel>(output)) return 2;
  if (std::holds_alternative<track_output::None>(output)) return 3;
  return 4;
}

ProjectResult<InputMonitorMode> read_track_input_monitor(PayloadReader& r) {
  std::uint8_t mode = 0;
  TOVEL_TRY_READ(mode, r.take_u8());
  if (mode >= 3) return std::unexpected(ProjectFileError::bad_tag(kUnknownInputMonitorMode, mode));
  return static_cast<InputMonitorMode>(mode);
}

ProjectResult<std::optional<LegacyTrackInput>> read_legacy_track_input(PayloadReader& r) {
  LegacyTrackInput input;
  TOVEL_TRY_READ(input.tag, r.take_u8());
  switch (input.tag) {
    case 0:
    case 1:
      break;
    case 2:
      TOVEL_TRY_READ(input.text, r.take_string());
      TOVEL_TRY_READ(input.number, r.take_u32());
      break;
    case 3:
      TOVEL_TRY_READ(input.text, r.take_string());
      break;
    case 4:
      TOVEL_TRY_READ(input.text, r.take_string());
      TOVEL_TRY_READ(input.numbers, r.take_list(4, [](PayloadReader& pr) { return pr.take_u32(); }));
      if (input.numbers.empty()) input = LegacyTrackInput{};
      break;
    default:
      return std::unexpected(ProjectFileError::bad_tag(kUnknownTrackInputRouting, input.tag));
  }
  return std::optional<LegacyTrackInput>{std::move(input)};
}

ProjectResult<TrackOutput> read_track_output(PayloadReader& r) {
  std::uint8_t tag = 0;
  TOVEL_TRY_READ(tag, r.take_u8());
  switch (tag) {
    case 0:
      return track_output::Master{};
    case 1: {
      track_output::ToTrack out;
      TOVEL_TRY_READ(out.track_id, r.take_string());
      return out;
    }
    case 2: {
      track_output::ToChannel out;
      TOVEL_TRY_READ(out.text, r.take_string());
      TOVEL_TRY_READ(out.number, r.take_u32());
      return out;
    }
    case 3:
      return track_output::None{};
    case 4: {
      track_output::ToInstrumentTrack out;
      TOVEL_TRY_READ(out.track_id, r.take_string());
      return out;
    }
    default:
      return std::unexpected(ProjectFileError::bad_tag(kUnknownTrackOutputRouting, tag));
  }
}

ProjectResult<std::uint8_t> read_track_audio_format(PayloadReader& r) {
  std::uint8_t format = 0;
  TOVEL_TRY_READ(format, r.take_u8());
  if (format >= 2) return std::unexpected(ProjectFileError::bad_tag(kUnknownTrackAudioFormat, format));
  return format;
}

ProjectResult<TrackMidiInput> read_track_midi_input(PayloadReader& r) {
  std::uint8_t tag = 0;
  TOVEL_TRY_READ(tag, r.take_u8());
  switch (tag) {
    case 0:
      return track_midi_input::None{};
    case 1:
      return track_midi_input::AllInputs{};
    case 2: {
      track_midi_input::Device device;
      TOVEL_TRY_READ(device.name, r.take_string());
      return device;
    }
    default:
      return std::unexpected(ProjectFileError::bad_tag(kUnknownTrackMidiInputRouting, tag));
  }
}

ProjectResult<ProjectTrack> read_project_track(PayloadReader& r, std::uint32_t version) {
  ProjectTrack track;
  TOVEL_TRY_READ(track.id, r.take_string());
  TOVEL_TRY_READ(track.name, r.take_string());
  std::uint8_t kind = 0;
  TOVEL_TRY_READ(kind, r.take_u8());
  if (kind >= kTrackKindCount) return std::unexpected(ProjectFileError::bad_tag(kUnknownTrackType, kind));
  track.kind = static_cast<TrackKind>(kind);
  if (version >= kTrackParentSince) TOVEL_TRY_READ(track.parent_id, r.take_option_string());
  if (version >= kTrackCollapsedSince) TOVEL_TRY_READ(track.collapsed, r.take_bool());
  TOVEL_TRY_READ(track.color, r.take_string());
  TOVEL_TRY_READ(track.volume, r.take_f32());
  TOVEL_TRY_READ(track.pan, r.take_f32());
  TOVEL_TRY_READ(track.muted, r.take_bool());
  TOVEL_TRY_READ(track.solo, r.take_bool());
  TOVEL_TRY_READ(track.armed, r.take_bool());
  TOVEL_TRY_READ(track.input_monitor, read_track_input_monitor(r));

  if (version >= kTrackRoutingSince) {
    if (version <= kTrackLegacyInputUntil) {
      TOVEL_TRY_READ(track.legacy_input, read_legacy_track_input(r));
    } else {
      TOVEL_TRY_READ(track.input_source, r.take_option_string());
    }
    TOVEL_TRY_READ(track.output, read_track_output(r));
    TOVEL_TRY_READ(track.audio_format, read_track_audio_format(r));
    TOVEL_TRY_READ(track.midi_input, read_track_midi_input(r));
    TOVEL_TRY_READ(track.midi_channel, r.take_option_u8());
    if (track.midi_channel) *track.midi_channel = clamp_stored_note_channel(*track.midi_channel);
    if (version >= kTrackKeepNoteChannelsSince) TOVEL_TRY_READ(track.keep_note_channels, r.take_bool());
  } else {
    apply_kind_routing_defaults(track);
  }

  std::optional<std::string> legacy_output_name;
  TOVEL_TRY_READ(legacy_output_name, r.take_option_string());
  if (version < kTrackRoutingSince && legacy_output_name) {
    track.output = track_output::ToTrack{std::move(*legacy_output_name)};
  }

  TOVEL_TRY_READ(track.sends, r.take_list(kSendMinBytes, read_send));
  TOVEL_TRY_READ(track.inserts, r.take_list(kMinInsertSlotBytes, [version](PayloadReader& pr) {
    return read_insert_slot(pr, version);
  }));
  TOVEL_TRY_READ(track.automation_lanes, r.take_list(kMinAutomationLaneBytes, [version](PayloadReader& pr) {
    return read_project_automation_lane(pr, version);
  }));
  TOVEL_TRY_READ(track.clips, r.take_list(kMinProjectClipBytes, [version](PayloadReader& pr) {
    return read_project_clip(pr, version);
  }));
  if (version >= kTrackHeightSince) TOVEL_TRY_READ(track.height, r.take_option_f32());
  TOVEL_TRY_READ(track.soundfont, read_soundfont_settings(r, version));
  if (version >= kTrackAutomationReadSince) TOVEL_TRY_READ(track.automation_read, r.take_bool());
  TOVEL_TRY_READ(track.instrument, read_track_instrument(r, version));
  if (version >= kTrackAraBindingSince) TOVEL_TRY_READ(track.ara_binding, read_ara_binding(r));
  if (version >= kTrackTimebaseSince) TOVEL_TRY_READ(track.timebase, r.take_u8());
  if (version >= kTrackTakesSince) {
    std::uint32_t count = 0;
    TOVEL_TRY_READ(count, r.take_u32());
    TOVEL_TRY_READ(track.takes, r.take_items(count, kTakeMinBytes, read_take, kTakesReserve));
    TOVEL_TRY_READ(track.takes_expanded, r.take_bool());
  }
  if (version >= kTrackMpeSince) TOVEL_TRY_READ(track.mpe, read_mpe(r));
  if (version >= kTrackFreezeSince) TOVEL_TRY_READ(track.freeze, read_freeze(r));
  return track;
}

}  // namespace tovel_ui

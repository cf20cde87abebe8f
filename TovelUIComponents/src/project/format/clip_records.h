#pragma once
// Clips and automation lanes as stored in a track of the project file.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "components/timeline/state/clip_records.h"
#include "project/format/note_records.h"
#include "project/format/payload_reader.h"
#include "project/format/project_file_error.h"

namespace tovel_ui {

// First file versions of clip and lane fields.
inline constexpr std::uint32_t kMidiControllerLanesSince = 5;
inline constexpr std::uint32_t kClipRecordingSince = 14;
inline constexpr std::uint32_t kClipSettingsSince = 16;
inline constexpr std::uint32_t kMidiSysExSince = 23;
inline constexpr std::uint32_t kMidiArticulationsSince = 25;
inline constexpr std::uint32_t kClipVideoSince = 33;
inline constexpr std::uint32_t kAutomationTargetSince = 2;
inline constexpr std::uint32_t kAutomationTensionSince = 21;

inline constexpr std::string_view kUnknownClipSourceTag = "unknown clip source tag ";

namespace project_clip_content {
struct Empty {
  bool operator==(const Empty&) const = default;
};
struct Audio {
  std::string asset_id;
  std::optional<std::filesystem::path> media_path;
  bool operator==(const Audio&) const = default;
};
struct Midi {
  std::vector<ProjectNote> notes;
  std::vector<ControllerLane> controller_lanes;
  std::vector<SysExEvent> sysex_events;
  std::vector<ArticulationPoint> articulation_points;  // ids are not stored (read as 0)
  bool operator==(const Midi&) const = default;
};
// A raw recording file with its sample layout.
struct Recording {
  std::string asset_id;
  std::filesystem::path path;
  std::optional<std::filesystem::path> second_path;
  std::string sample_format;  // such as "s32le"
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  std::uint64_t value_1 = 0;
  std::uint64_t value_2 = 0;
  bool operator==(const Recording&) const = default;
};
struct Video {
  std::string asset_id;
  std::optional<std::filesystem::path> media_path;
  bool operator==(const Video&) const = default;
};
}  // namespace project_clip_content

// The variant index is the file's content tag.
using ProjectClipContent = std::variant<project_clip_content::Empty, project_clip_content::Audio,
                                        project_clip_content::Midi, project_clip_content::Recording,
                                        project_clip_content::Video>;

struct ProjectClip {
  std::string id;
  std::string name;
  double start_beat = 0.0;
  double length_beats = 0.0;
  float offset_beats = 0.0f;
  float gain = 1.0f;
  bool muted = false;
  ProjectClipContent content = project_clip_content::Empty{};
  ClipSettings settings;
  bool operator==(const ProjectClip&) const = default;
};

struct ProjectAutomationPoint {
  float beat = 0.0f;
  float value = 0.0f;
  std::uint8_t curve = 0;  // from version 2
  float tension = 0.0f;    // from version 21
  bool operator==(const ProjectAutomationPoint&) const = default;
};

// Target kinds as stored: the index of the model's AutomationTarget variant. The record keeps
// any byte; turning it into a target is the model install's.
inline constexpr std::uint8_t kAutomationTargetTrackVolume = 0;
inline constexpr std::uint8_t kAutomationTargetTrackPan = 1;
inline constexpr std::uint8_t kAutomationTargetTrackMute = 2;
inline constexpr std::uint8_t kAutomationTargetPluginParameter = 3;
inline constexpr std::uint8_t kAutomationTargetSend = 4;

struct ProjectAutomationLane {
  std::string id;
  std::string name;
  bool visible = true;
  std::uint8_t target_kind = kAutomationTargetTrackVolume;
  std::string insert_id;
  std::string parameter_id;
  std::string parameter_name;
  std::string send_id;
  bool enabled = true;
  std::vector<ProjectAutomationPoint> points;
  bool operator==(const ProjectAutomationLane&) const = default;
};

// Smallest encoded sizes, for list reservations.
inline constexpr std::size_t kMinProjectClipBytes = 34;
inline constexpr std::size_t kMinAutomationLaneBytes = 13;

// The 24 settings fields of files from version 16 on; a stretch mode above 4 or a variant above
// 6 reads as 0, and `length_fitted` is false.
ProjectResult<ClipSettings> read_clip_settings(PayloadReader& reader);
ProjectResult<ProjectClip> read_project_clip(PayloadReader& reader, std::uint32_t version);
ProjectResult<ProjectAutomationLane> read_project_automation_lane(PayloadReader& reader, std::uint32_t version);

}  // namespace tovel_ui

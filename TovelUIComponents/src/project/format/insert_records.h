#pragma once
// Insert slots with their plug-in references, and audio assets, as stored in the project payload.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "components/timeline/state/track_records.h"
#include "project/format/payload_reader.h"

namespace tovel_ui {

struct ProjectPluginRef {
  std::string instance_id;
  PluginFormat format = PluginFormat::Vst3;
  std::optional<std::filesystem::path> module_path;
  std::string class_id;
  std::string display_name;
  std::string class_id_copy;
  std::optional<PluginFormat> format_copy;
  std::vector<std::uint8_t> state;
  std::optional<std::string> info_text;
  std::optional<std::string> display_name_copy;
  std::optional<std::string> reserved_text;
  bool operator==(const ProjectPluginRef&) const = default;
};

struct ProjectInsertSlot {
  std::string id;
  std::uint32_t position = 0;
  bool bypassed = false;
  std::vector<std::uint8_t> enabled_audio_output_channels;  // from version 18
  bool multi_output_expanded = false;                       // from version 19
  std::uint8_t role = kInsertRoleUnspecified;               // model value; from version 36
  std::optional<ProjectPluginRef> plugin;
  bool operator==(const ProjectInsertSlot&) const = default;
};

struct ProjectAudioAsset {
  std::string id;
  std::string name;
  std::optional<std::string> path;
  std::optional<std::filesystem::path> source_path;
  std::optional<double> duration_seconds;
  std::optional<std::uint32_t> sample_rate;
  std::optional<std::uint8_t> channels;
  std::optional<std::string> content_key;      // from version 11
  std::optional<std::string> peak_cache_file;  // from version 12
  std::optional<std::uint64_t> frame_total;    // from version 12
  bool operator==(const ProjectAudioAsset&) const = default;
};

inline constexpr std::uint32_t kInsertOutputChannelsSince = 18;
inline constexpr std::uint32_t kInsertMultiOutputSince = 19;
inline constexpr std::uint32_t kInsertRoleSince = 36;
inline constexpr std::uint32_t kAssetContentKeySince = 11;
inline constexpr std::uint32_t kAssetPeakCacheSince = 12;

// Plug-in format file codes: 0 Vst3, 1 Clap, 2 Au, 3 Lv2, 4 Vst2, 255 Unknown; codes of 5 or
// more read as Unknown.
PluginFormat plugin_format_from_code(std::uint8_t code) noexcept;
std::uint8_t plugin_format_code(PluginFormat format) noexcept;
// Role file tags: 0 unspecified, 1 effect, 2 instrument.
std::uint8_t insert_role_tag(std::uint8_t model_role) noexcept;

ProjectResult<ProjectInsertSlot> read_insert_slot(PayloadReader& reader, std::uint32_t version);
// Fields 1 to 5 and 6 to 11 of a plug-in reference.
ProjectResult<ProjectPluginRef> read_plugin_ref(PayloadReader& reader);
ProjectResult<void> read_plugin_ref_tail(PayloadReader& reader, ProjectPluginRef& ref);
ProjectResult<ProjectAudioAsset> read_audio_asset(PayloadReader& reader, std::uint32_t version);

inline constexpr std::size_t kMinInsertSlotBytes = 10;
inline constexpr std::size_t kMinAudioAssetBytes = 13;

}  // namespace tovel_ui

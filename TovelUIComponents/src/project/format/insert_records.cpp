#include "project/format/insert_records.h"

#include <algorithm>
#include <utility>

namespace tovel_ui {

PluginFormat plugin_format_from_code(std::uint8_t code) noexcept {
  switch (code) {
    case 0: return PluginFormat::Vst3;
    case 1: return PluginFormat::Clap;
    case 2: return PluginFormat::Au;
    case 3: return PluginFormat::Lv2;
    case 4: return PluginFormat::Vst2;
    default: return PluginFormat::Unknown;
  }
}

std::uint8_t plugin_format_code(PluginFormat format) noexcept {
  switch (format) {
    case PluginFormat::Vst3: return 0;
    case PluginFormat::Clap: return 1;
    case PluginFormat::Au: return 2;
    case PluginFormat::Lv2: return 3;
    case PluginFormat::Vst2: return 4;
    case PluginFormat::Unknown: break;
  }
  return 255;
}

std::uint8_t insert_role_tag(std::uint8_t model_role) noexcept {
  switch (model_role) {
    case kInsertRoleEffect: return 1;
    case kInsertRoleInstrument: return 2;
    default: return 0;
  }
}

ProjectResult<ProjectPluginRef> read_plugin_ref(PayloadReader& reader) {
  ProjectPluginRef ref;
  TOVEL_TRY_READ(ref.instance_id, reader.take_string());
  std::uint8_t code = 0;
  TOVEL_TRY_READ(code, reader.take_u8());
  ref.format = plugin_format_from_code(code);
  TOVEL_TRY_READ(ref.module_path, reader.take_option_path());
  TOVEL_TRY_READ(ref.class_id, reader.take_string());
  TOVEL_TRY_READ(ref.display_name, reader.take_string());
  return ref;
}

ProjectResult<void> read_plugin_ref_tail(PayloadReader& reader, ProjectPluginRef& ref) {
  TOVEL_TRY_READ(ref.class_id_copy, reader.take_string());
  std::optional<std::uint8_t> code;
  TOVEL_TRY_READ(code, reader.take_option_u8());
  ref.format_copy = code ? std::optional<PluginFormat>(plugin_format_from_code(*code)) : std::nullopt;
  TOVEL_TRY_READ(ref.state, reader.take_blob());
  TOVEL_TRY_READ(ref.info_text, reader.take_option_string());
  TOVEL_TRY_READ(ref.display_name_copy, reader.take_option_string());
  TOVEL_TRY_READ(ref.reserved_text, reader.take_option_string());
  return {};
}

ProjectResult<ProjectInsertSlot> read_insert_slot(PayloadReader& reader, std::uint32_t version) {
  ProjectInsertSlot slot;
  TOVEL_TRY_READ(slot.id, reader.take_string());
  TOVEL_TRY_READ(slot.position, reader.take_u32());
  TOVEL_TRY_READ(slot.bypassed, reader.take_bool());
  if (version >= kInsertOutputChannelsSince) {
    std::uint32_t count = 0;
    TOVEL_TRY_READ(count, reader.take_u32());
    auto& kept = slot.enabled_audio_output_channels;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint8_t b = 0;
      TOVEL_TRY_READ(b, reader.take_u8());
      if (b >= 1 && b <= 32 && std::find(kept.begin(), kept.end(), b) == kept.end()) kept.push_back(b);
    }
    if (version < kProjectFormatVersion) std::erase_if(kept, [](std::uint8_t c) { return c != 1 && c != 2; });
  }
  if (version >= kInsertMultiOutputSince) TOVEL_TRY_READ(slot.multi_output_expanded, reader.take_bool());
  if (version >= kInsertRoleSince) {
    std::uint8_t tag = 0;
    TOVEL_TRY_READ(tag, reader.take_u8());
    switch (tag) {
      case 0: slot.role = kInsertRoleUnspecified; break;
      case 1: slot.role = kInsertRoleEffect; break;
      case 2: slot.role = kInsertRoleInstrument; break;
      default: return std::unexpected(ProjectFileError::bad_tag("bad insert role tag ", tag));
    }
  }
  std::uint8_t plugin = 0;
  TOVEL_TRY_READ(plugin, reader.take_u8());
  if (plugin > 1) return std::unexpected(ProjectFileError::bad_tag("bad plugin option tag ", plugin));
  if (plugin == 1) {
    ProjectPluginRef ref;
    TOVEL_TRY_READ(ref, read_plugin_ref(reader));
    auto tail = read_plugin_ref_tail(reader, ref);
    if (!tail) return std::unexpected(std::move(tail.error()));
    slot.plugin = std::move(ref);
  }
  return slot;
}

ProjectResult<ProjectAudioAsset> read_audio_asset(PayloadReader& reader, std::uint32_t version) {
  ProjectAudioAsset a;
  TOVEL_TRY_READ(a.id, reader.take_string());
  TOVEL_TRY_READ(a.name, reader.take_string());
  TOVEL_TRY_READ(a.path, reader.take_option_string());
  TOVEL_TRY_READ(a.source_path, reader.take_option_path());
  TOVEL_TRY_READ(a.duration_seconds, reader.take_option_f64());
  TOVEL_TRY_READ(a.sample_rate, reader.take_option_u32());
  TOVEL_TRY_READ(a.channels, reader.take_option_u8());
  if (version >= kAssetContentKeySince) TOVEL_TRY_READ(a.content_key, reader.take_option_string());
  if (version >= kAssetPeakCacheSince) {
    TOVEL_TRY_READ(a.peak_cache_file, reader.take_option_string());
    TOVEL_TRY_READ(a.frame_total, reader.take_option_u64());
  }
  return a;
}

}  // namespace tovel_ui

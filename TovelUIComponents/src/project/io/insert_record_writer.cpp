#include "project/io/insert_record_writer.h"

namespace tovel_ui {

void write_insert_slot(PayloadWriter& writer, const ProjectInsertSlot& slot) {
  writer.write_string(slot.id);
  writer.write_u32(slot.position);
  writer.write_bool(slot.bypassed);
  writer.write_blob(slot.enabled_audio_output_channels);
  writer.write_bool(slot.multi_output_expanded);
  writer.write_u8(insert_role_tag(slot.role));
  writer.write_u8(slot.plugin ? 1 : 0);
  if (!slot.plugin) return;
  const ProjectPluginRef& ref = *slot.plugin;
  writer.write_string(ref.instance_id);
  writer.write_u8(plugin_format_code(ref.format));
  writer.write_option_path(ref.module_path);
  writer.write_string(ref.class_id);
  writer.write_string(ref.display_name);
  writer.write_string(ref.class_id_copy);
  writer.write_option(ref.format_copy, [](PayloadWriter& w, PluginFormat f) { w.write_u8(plugin_format_code(f)); });
  writer.write_blob(ref.state);
  writer.write_option_string(ref.info_text);
  writer.write_option_string(ref.display_name_copy);
  writer.write_option_string(ref.reserved_text);
}

void write_audio_asset(PayloadWriter& writer, const ProjectAudioAsset& asset) {
  writer.write_string(asset.id);
  writer.write_string(asset.name);
  writer.write_option_string(asset.path);
  writer.write_option_path(asset.source_path);
  writer.write_option_f64(asset.duration_seconds);
  writer.write_option_u32(asset.sample_rate);
  writer.write_option_u8(asset.channels);
  writer.write_option_string(asset.content_key);
  writer.write_option_string(asset.peak_cache_file);
  writer.write_option_u64(asset.frame_total);
}

}  // namespace tovel_ui

#include <gtest/gtest.h>

#include "payload_test_support.h"
#include "project/format/insert_records.h"
#include "project/io/insert_record_writer.h"

namespace tovel_ui {
namespace {

using namespace payload_test;

ProjectPluginRef sample_ref() {
  ProjectPluginRef ref;
  ref.instance_id = "insert-1";
  ref.format = PluginFormat::Clap;
  ref.module_path = std::filesystem::path("/usr/lib/clap/verb.clap");
  ref.class_id = "com.example.verb";
  ref.display_name = "Verb";
  ref.class_id_copy = "com.example.verb";
  ref.format_copy = PluginFormat::Clap;
  ref.state = {0, 1, 2, 0xFF};
  ref.info_text = "note";
  ref.display_name_copy = "Verb";
  return ref;
}

ProjectInsertSlot sample_slot() {
  ProjectInsertSlot slot;
  slot.id = "insert-1";
  slot.position = 2;
  slot.bypassed = true;
  slot.enabled_audio_output_channels = {1, 2};
  slot.multi_output_expanded = true;
  slot.role = kInsertRoleInstrument;
  slot.plugin = sample_ref();
  return slot;
}

// Writes the slot as a file of `version` holds it.
Bytes encode_slot_at(const ProjectInsertSlot& s, std::uint32_t version, std::uint8_t role_tag) {
  PayloadWriter w;
  w.write_string(s.id);
  w.write_u32(s.position);
  w.write_bool(s.bypassed);
  if (version >= 18) w.write_blob(s.enabled_audio_output_channels);
  if (version >= 19) w.write_bool(s.multi_output_expanded);
  if (version >= 36) w.write_u8(role_tag);
  const Bytes full = encode([&](PayloadWriter& fw) { write_insert_slot(fw, s); });
  const std::size_t head = 4 + s.id.size() + 4 + 1 + 4 + s.enabled_audio_output_channels.size() + 1 + 1;
  Bytes out = std::move(w).take_bytes();
  out.insert(out.end(), full.begin() + static_cast<std::ptrdiff_t>(head), full.end());
  return out;
}

TEST(InsertRecords, EveryVersionReadsItsFieldsAndDefaultsTheRest) {
  const ProjectInsertSlot full = sample_slot();
  for (std::uint32_t v = 1; v <= kProjectFormatVersion; ++v) {
    ProjectInsertSlot expected = full;
    if (v < 18) expected.enabled_audio_output_channels.clear();
    if (v < 19) expected.multi_output_expanded = false;
    if (v < 36) expected.role = kInsertRoleUnspecified;
    EXPECT_EQ(decode_all<ProjectInsertSlot>(encode_slot_at(full, v, 2), v, read_insert_slot), expected) << v;
  }
  EXPECT_EQ(encode_slot_at(full, 48, 2), encode([&](PayloadWriter& w) { write_insert_slot(w, full); }));
}

TEST(InsertRecords, RolesTranslateBothWays) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {
      {0, kInsertRoleUnspecified}, {1, kInsertRoleEffect}, {2, kInsertRoleInstrument}};
  for (auto [tag, role] : cases) {
    ProjectInsertSlot s;
    s.id = "i";
    s.role = role;
    const Bytes bytes = encode([&](PayloadWriter& w) { write_insert_slot(w, s); });
    EXPECT_EQ(bytes[bytes.size() - 2], tag);
    EXPECT_EQ(decode_all<ProjectInsertSlot>(bytes, 48, read_insert_slot).role, role);
  }
  ProjectInsertSlot s;
  s.id = "i";
  Bytes bytes = encode([&](PayloadWriter& w) { write_insert_slot(w, s); });
  // An empty slot ends with the role and one zero byte.
  EXPECT_EQ(bytes.size(), 5u + 4 + 1 + 4 + 1 + 1 + 1);
  EXPECT_EQ(bytes.back(), 0);
  bytes[bytes.size() - 2] = 3;
  PayloadReader role(bytes);
  EXPECT_EQ(error_of(read_insert_slot(role, 48)), "bad insert role tag 3");
  bytes[bytes.size() - 2] = 0;
  bytes.back() = 2;
  PayloadReader plugin(bytes);
  EXPECT_EQ(error_of(read_insert_slot(plugin, 48)), "bad plugin option tag 2");
}

TEST(InsertRecords, OutputChannelListIsFiltered) {
  ProjectInsertSlot s;
  s.id = "i";
  s.enabled_audio_output_channels = {2, 0, 33, 2, 5};
  const Bytes v48 = encode_slot_at(s, 48, 0);
  EXPECT_EQ(decode_all<ProjectInsertSlot>(v48, 48, read_insert_slot).enabled_audio_output_channels,
            (std::vector<std::uint8_t>{2, 5}));
  EXPECT_EQ(decode_all<ProjectInsertSlot>(encode_slot_at(s, 47, 0), 47, read_insert_slot).enabled_audio_output_channels,
            (std::vector<std::uint8_t>{2}));
  s.enabled_audio_output_channels = {32, 1, 3, 2, 1};
  EXPECT_EQ(decode_all<ProjectInsertSlot>(encode_slot_at(s, 20, 0), 20, read_insert_slot).enabled_audio_output_channels,
            (std::vector<std::uint8_t>{1, 2}));
}

TEST(InsertRecords, FormatCodes) {
  const std::pair<std::uint8_t, PluginFormat> reads[] = {
      {0, PluginFormat::Vst3}, {1, PluginFormat::Clap}, {2, PluginFormat::Au}, {3, PluginFormat::Lv2},
      {4, PluginFormat::Vst2}, {5, PluginFormat::Unknown}, {7, PluginFormat::Unknown}, {255, PluginFormat::Unknown}};
  for (auto [code, format] : reads) {
    EXPECT_EQ(plugin_format_from_code(code), format) << int(code);
    ProjectInsertSlot s = sample_slot();
    s.plugin->format = format;
    s.plugin->format_copy = format;
    const ProjectInsertSlot read =
        decode_all<ProjectInsertSlot>(encode([&](PayloadWriter& w) { write_insert_slot(w, s); }), 48, read_insert_slot);
    EXPECT_EQ(read.plugin->format, format);
    EXPECT_EQ(read.plugin->format_copy, std::optional<PluginFormat>(format));
  }
  EXPECT_EQ(plugin_format_code(PluginFormat::Unknown), 255);
  EXPECT_EQ(plugin_format_code(PluginFormat::Vst2), 4);
}

TEST(InsertRecords, PluginOptionTagsAreChecked) {
  ProjectInsertSlot s = sample_slot();
  s.plugin->module_path.reset();
  const Bytes bytes = encode([&](PayloadWriter& w) { write_insert_slot(w, s); });
  // The module path's tag follows the instance id and the format code.
  const std::size_t at = 4 + 8 + 4 + 1 + 4 + 2 + 1 + 1 + 1 + 4 + 8 + 1;
  ASSERT_EQ(bytes[at], 0);
  Bytes bad = bytes;
  bad[at] = 5;
  PayloadReader r(bad);
  EXPECT_EQ(error_of(read_insert_slot(r, 48)), "bad option tag 5");
}

ProjectAudioAsset sample_asset() {
  ProjectAudioAsset a;
  a.id = "Assets/Audio/kick.wav";
  a.name = "kick.wav";
  a.path = "Assets/Audio/kick.wav";
  a.source_path = std::filesystem::path("/home/u/kick.wav");
  a.duration_seconds = 1.25;
  a.sample_rate = 44100;
  a.channels = 2;
  a.content_key = "000000000001f4a0-1a2b3c4d";
  a.peak_cache_file = "Cache/Waveforms/kick.hbpeaks";
  a.frame_total = 55125;
  return a;
}

TEST(AudioAssetRecords, VersionsAndRoundTrip) {
  const ProjectAudioAsset full = sample_asset();
  const Bytes bytes = encode([&](PayloadWriter& w) { write_audio_asset(w, full); });
  EXPECT_EQ(decode_all<ProjectAudioAsset>(bytes, 48, read_audio_asset), full);

  const std::size_t key_bytes = 1 + 4 + full.content_key->size();
  const std::size_t peak_bytes = 1 + 4 + full.peak_cache_file->size() + 1 + 8;
  const Bytes v10(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(key_bytes + peak_bytes));
  const Bytes v11(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(peak_bytes));
  ProjectAudioAsset expected = full;
  expected.peak_cache_file.reset();
  expected.frame_total.reset();
  for (std::uint32_t v = 11; v <= 11; ++v) EXPECT_EQ(decode_all<ProjectAudioAsset>(v11, v, read_audio_asset), expected);
  expected.content_key.reset();
  for (std::uint32_t v = 1; v <= 10; ++v) EXPECT_EQ(decode_all<ProjectAudioAsset>(v10, v, read_audio_asset), expected);
  for (std::uint32_t v = 12; v <= 48; ++v) EXPECT_EQ(decode_all<ProjectAudioAsset>(bytes, v, read_audio_asset), full);

  ProjectAudioAsset bare;
  bare.id = "a";
  EXPECT_EQ(decode_all<ProjectAudioAsset>(encode([&](PayloadWriter& w) { write_audio_asset(w, bare); }), 48,
                                          read_audio_asset),
            bare);
}

TEST(InsertRecords, EveryPrefixFailsAtTheEndOfTheData) {
  for (std::uint32_t v : {1u, 18u, 19u, 36u, 48u}) expect_every_prefix_fails(encode_slot_at(sample_slot(), v, 2), v, read_insert_slot);
  expect_every_prefix_fails(encode([](PayloadWriter& w) { write_audio_asset(w, sample_asset()); }), 48, read_audio_asset);
}

}  // namespace
}  // namespace tovel_ui

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "project/format/instrument_records.h"
#include "project/io/instrument_records.h"
#include "record_test_support.h"

namespace tovel_ui {
namespace {

using namespace record_test;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

auto read_sf = [](PayloadReader& r, std::uint32_t v) { return read_soundfont_settings(r, v); };
auto read_inst = [](PayloadReader& r, std::uint32_t v) { return read_track_instrument(r, v); };

Bytes encode_sf(const std::optional<ProjectSoundfontSettings>& s) {
  PayloadWriter w;
  write_soundfont_settings(w, s);
  return w.bytes();
}

Bytes encode_inst(const std::optional<ProjectTrackInstrument>& i) {
  PayloadWriter w;
  write_track_instrument(w, i);
  return w.bytes();
}

ProjectSoundfontSettings sample_soundfont() {
  ProjectSoundfontSettings s;
  s.path = "Assets/Samples/strings.sf2";
  s.bank = 128;
  s.patch = 48;
  s.volume = 0.75f;
  s.reverb_chorus = false;
  s.polyphony = 200;
  s.envelope = {15.0f, 250.0f, 0.5f, 1200.0f};
  s.quality = SoundfontQuality::Ultra;
  return s;
}

ProjectTrackInstrument sample_instrument() {
  ProjectTrackInstrument i;
  i.instrument = "Clarinet in B\xE2\x99\xAD";
  i.voice = "Solo";
  i.preset = "Warm";
  i.model_path = "Assets/Models/clarinet.onnx";
  i.bow_pressure = 0.1f;
  i.vibrato = 0.2f;
  i.dynamics = 0.3f;
  i.expression = 0.4f;
  i.params = {{"velocity", 64.0f}, {"breath", -3.5f}};
  return i;
}

TEST(SoundfontSettingsRecord, RoundTripsFromVersion29AndIsAbsentBefore28) {
  for (const auto& value : {std::optional<ProjectSoundfontSettings>{}, std::optional{sample_soundfont()},
                            std::optional{ProjectSoundfontSettings{}}}) {
    const Bytes bytes = encode_sf(value);
    for (std::uint32_t v : {29u, 40u, 48u}) {
      auto back = decode_all(bytes, v, read_sf);
      ASSERT_TRUE(back.has_value()) << error_of(back);
      EXPECT_EQ(*back, value) << "version " << v;
    }
  }
  // Before version 28 nothing is read, whatever follows.
  const Bytes bytes = encode_sf(sample_soundfont());
  PayloadReader reader(bytes, 27);
  auto none = read_soundfont_settings(reader, 27);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  EXPECT_EQ(reader.position(), 0u);
}

TEST(SoundfontSettingsRecord, Version28HasNeutralEnvelopeAndStandardQuality) {
  PayloadWriter w;
  w.write_u8(1);
  w.write_option_path(std::filesystem::path("a.sf2"));
  w.write_u8(7);  // any nonzero presence byte
  w.write_u32(2);
  w.write_u32(9);
  w.write_f32(1.7f);
  w.write_bool(true);
  w.write_u32(1000);
  auto back = decode_all(w.bytes(), 28, read_sf);
  ASSERT_TRUE(back.has_value()) << error_of(back);
  ASSERT_TRUE(back->has_value());
  const auto& s = **back;
  EXPECT_EQ(s.path, std::filesystem::path("a.sf2"));
  EXPECT_EQ(s.bank, 2);
  EXPECT_EQ(s.patch, 9);
  EXPECT_EQ(s.volume, 1.0f);
  EXPECT_EQ(s.polyphony, 256u);
  EXPECT_EQ(s.envelope, (SoundfontEnvelope{0.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(s.quality, SoundfontQuality::Standard);
}

TEST(SoundfontSettingsRecord, WriterClampsAndReaderNormalises) {
  struct Case {
    std::optional<std::int32_t> bank, patch;
    Bytes preset_bytes;  // presence, bank, patch
    std::optional<std::int32_t> read_bank, read_patch;
  };
  const Case cases[] = {
      {-3, 5, {1, 0, 0, 0, 0, 5, 0, 0, 0}, 0, 5},
      {4, std::nullopt, {0, 0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt, std::nullopt},
      {std::nullopt, 4, {0, 0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt, std::nullopt},
      {0x7FFFFFFF, 0, {1, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, 0x7FFFFFFF, 0},
  };
  for (const auto& c : cases) {
    ProjectSoundfontSettings s;
    s.bank = c.bank;
    s.patch = c.patch;
    const Bytes bytes = encode_sf(s);
    ASSERT_GE(bytes.size(), 11u);
    EXPECT_EQ(Bytes(bytes.begin() + 2, bytes.begin() + 11), c.preset_bytes);
    auto back = decode_all(bytes, 48, read_sf);
    ASSERT_TRUE(back.has_value() && back->has_value());
    EXPECT_EQ((*back)->bank, c.read_bank);
    EXPECT_EQ((*back)->patch, c.read_patch);
  }

  ProjectSoundfontSettings s;
  s.envelope = {-5.0f, 20000.0f, kNaN, kInf};
  auto back = decode_all(encode_sf(s), 48, read_sf);
  ASSERT_TRUE(back.has_value() && back->has_value());
  EXPECT_EQ((*back)->envelope, (SoundfontEnvelope{0.0f, 10000.0f, 1.0f, 0.0f}));

  for (auto [stored, read] : {std::pair{0u, 1u}, {1000u, 256u}, {1u, 1u}, {256u, 256u}}) {
    s.polyphony = stored;
    back = decode_all(encode_sf(s), 48, read_sf);
    ASSERT_TRUE(back.has_value() && back->has_value());
    EXPECT_EQ((*back)->polyphony, read);
  }
  for (auto [stored, read] : {std::pair{1.7f, 1.0f}, {-0.5f, 0.0f}, {0.25f, 0.25f}}) {
    s.volume = stored;
    back = decode_all(encode_sf(s), 48, read_sf);
    ASSERT_TRUE(back.has_value() && back->has_value());
    EXPECT_EQ((*back)->volume, read);
  }
  // Bank and patch above the i32 range keep its upper bound.
  PayloadWriter w;
  w.write_u8(1);
  w.write_u8(0);
  w.write_u8(1);
  w.write_u32(0xFFFFFFFFu);
  w.write_u32(0x80000000u);
  w.write_f32(1.0f);
  w.write_bool(true);
  w.write_u32(64);
  back = decode_all(w.bytes(), 28, read_sf);
  ASSERT_TRUE(back.has_value() && back->has_value());
  EXPECT_EQ((*back)->bank, 0x7FFFFFFF);
  EXPECT_EQ((*back)->patch, 0x7FFFFFFF);
}

TEST(SoundfontSettingsRecord, QualityNames) {
  struct Case {
    const char* name;
    SoundfontQuality quality;
  };
  const Case cases[] = {{"high", SoundfontQuality::High},      {"ultra", SoundfontQuality::Ultra},
                        {"standard", SoundfontQuality::Standard}, {"", SoundfontQuality::Standard},
                        {"HIGH", SoundfontQuality::Standard},  {"Ultra", SoundfontQuality::Standard},
                        {"high ", SoundfontQuality::Standard}};
  for (const auto& c : cases) EXPECT_EQ(soundfont_quality_from_name(c.name), c.quality) << c.name;
  for (auto q : {SoundfontQuality::Standard, SoundfontQuality::High, SoundfontQuality::Ultra}) {
    EXPECT_EQ(soundfont_quality_from_name(soundfont_quality_name(q)), q);
  }
}

TEST(TrackInstrumentRecord, RoundTripsFromVersion38AndIsAbsentBefore37) {
  ProjectTrackInstrument empty_params = sample_instrument();
  empty_params.params.clear();
  empty_params.model_path.reset();
  for (const auto& value : {std::optional<ProjectTrackInstrument>{}, std::optional{sample_instrument()},
                            std::optional{empty_params}, std::optional{default_track_instrument_record()}}) {
    const Bytes bytes = encode_inst(value);
    for (std::uint32_t v : {38u, 48u}) {
      auto back = decode_all(bytes, v, read_inst);
      ASSERT_TRUE(back.has_value()) << error_of(back);
      EXPECT_EQ(*back, value);
    }
  }
  const Bytes bytes = encode_inst(sample_instrument());
  PayloadReader reader(bytes, 36);
  auto none = read_track_instrument(reader, 36);
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
  EXPECT_EQ(reader.position(), 0u);
}

TEST(TrackInstrumentRecord, Version37GetsTheDefaultParamsWhateverTheInstrument) {
  ProjectTrackInstrument flute = sample_instrument();
  flute.instrument = "Flute";
  Bytes bytes = encode_inst(flute);
  bytes.resize(bytes.size() - 4 - (4 + 8 + 4) - (4 + 6 + 4));  // drop the params list
  auto back = decode_all(bytes, 37, read_inst);
  ASSERT_TRUE(back.has_value() && back->has_value()) << error_of(back);
  EXPECT_EQ((*back)->instrument, "Flute");
  EXPECT_EQ((*back)->params, (std::vector<InstrumentParam>{{"velocity", 72.0f}, {"dynamics", 72.0f}}));
}

TEST(TrackInstrumentRecord, LevelsAreClampedOnWriteAndRead) {
  ProjectTrackInstrument i = sample_instrument();
  i.bow_pressure = 2.5f;
  i.vibrato = -1.0f;
  auto back = decode_all(encode_inst(i), 48, read_inst);
  ASSERT_TRUE(back.has_value() && back->has_value());
  EXPECT_EQ((*back)->bow_pressure, 1.0f);
  EXPECT_EQ((*back)->vibrato, 0.0f);

  PayloadWriter w;
  w.write_u8(1);
  w.write_u8(0);
  for (int k = 0; k < 3; ++k) w.write_string("x");
  for (float level : {2.5f, -4.0f, 0.5f, 7.0f}) w.write_f32(level);
  w.write_u32(0);
  back = decode_all(w.bytes(), 48, read_inst);
  ASSERT_TRUE(back.has_value() && back->has_value());
  EXPECT_EQ((*back)->bow_pressure, 1.0f);
  EXPECT_EQ((*back)->vibrato, 0.0f);
  EXPECT_EQ((*back)->dynamics, 0.5f);
  EXPECT_EQ((*back)->expression, 1.0f);
}

TEST(InstrumentRecords, BadOptionTagsAndTruncation) {
  Bytes sf = encode_sf(sample_soundfont());
  sf[1] = 2;
  EXPECT_EQ(error_of(decode_all(sf, 48, read_sf)), "bad option tag 2");
  Bytes inst = encode_inst(sample_instrument());
  inst[1] = 9;
  EXPECT_EQ(error_of(decode_all(inst, 48, read_inst)), "bad option tag 9");

  expect_every_prefix_truncated(encode_sf(sample_soundfont()), 48, read_sf);
  expect_every_prefix_truncated(encode_inst(sample_instrument()), 48, read_inst);
  // A declared params count far beyond the data fails at the end of the data.
  Bytes huge = encode_inst(ProjectTrackInstrument{});
  huge.resize(huge.size() - 4);
  for (int k = 0; k < 4; ++k) huge.push_back(0xFF);
  auto r = decode_all(huge, 48, read_inst);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(error_of(r), "unexpected EOF reading u32 (needed 4, remaining 0)");
}

}  // namespace
}  // namespace tovel_ui

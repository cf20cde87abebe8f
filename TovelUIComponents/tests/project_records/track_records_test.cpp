#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "layout_at_version.h"
#include "project/format/track_records.h"
#include "project/io/track_records.h"
#include "record_test_support.h"

namespace tovel_ui {
namespace {

using namespace record_test;

auto read_track = [](PayloadReader& r, std::uint32_t v) { return read_project_track(r, v); };

Bytes encode(const ProjectTrack& t) {
  PayloadWriter w;
  write_project_track(w, t);
  return w.bytes();
}

// The track as a file of version `v` holds it (fields it lacks at their defaults).
Bytes encode_at(std::uint32_t v, const ProjectTrack& t) {
  PayloadWriter w;
  write_track_at(w, v, track_at(v, t));
  return w.bytes();
}

ProjectClip midi_clip() {
  ProjectClip c{"clip-2", "Melody", 4.0, 8.5, 0.25f, 0.8f, true, project_clip_content::Midi{}, {}};
  auto& midi = std::get<project_clip_content::Midi>(c.content);
  ProjectNote note;
  note.pitch = 64;
  note.start_beat = 1.5f;
  note.channel = 3;
  note.id = 77;
  midi.notes = {note};
  ControllerLane lane;
  lane.kind = kControllerLaneControlChange;
  lane.controller = 11;
  midi.controller_lanes = {lane};
  midi.sysex_events = {SysExEvent{{0xF0, 0x7E, 0xF7}, 96, 0.5f, 0}};
  midi.articulation_points = {ArticulationPoint{0, 2.0f, 4}, ArticulationPoint{0, 3.0f, 0}};
  c.settings.stretch_mode = 4;
  c.settings.stretch_variant = 6;
  c.settings.time_ratio = 1.25;
  c.settings.source_bpm = 98.5;
  c.settings.warp_markers = {WarpMarker{5, 48000, 2.0, true}};
  c.settings.flag_16 = false;
  c.settings.setting_17 = 0.1f;
  c.settings.fade_in_length = 12.0f;
  return c;
}

ProjectTrack sample_track() {
  ProjectTrack t;
  t.id = "track-1";
  t.name = "Cordes \xC3\xA9lectriques";
  t.kind = TrackKind::Instrument;
  t.parent_id = "folder-1";
  t.collapsed = true;
  t.color = "#4FC9D8";
  t.volume = 0.5f;
  t.pan = -0.25f;
  t.muted = true;
  t.armed = true;
  t.input_monitor = InputMonitorMode::Auto;
  t.legacy_input = LegacyTrackInput{2, "Entr\xC3\xA9" "e 1", 3, {}};
  t.input_source = "conn-7";
  t.output = track_output::ToChannel{"Sortie 3", 2};
  t.audio_format = 0;
  t.midi_input = track_midi_input::Device{"Keys"};
  t.midi_channel = 10;
  t.keep_note_channels = true;
  t.sends = {ProjectSend{"send-1", "return-1", false, true, -6.5f}};
  ProjectInsertSlot slot;
  slot.id = "ins-1";
  slot.position = 1;
  slot.bypassed = true;
  slot.role = kInsertRoleInstrument;
  t.inserts = {slot};
  t.automation_lanes = {
      ProjectAutomationLane{"lane-1", "Volume", false, 3, "ins-1", "p1", "Cutoff", "", false,
                            {{0.0f, 0.5f, 2, 0.3f}, {4.0f, 1.0f, 1, -0.2f}}},
  };
  ProjectClip audio{"clip-1", "Take", 0.0, 4.0, 0.5f, 1.0f, false,
                    project_clip_content::Audio{"asset-1", std::filesystem::path("Assets/Audio/a.wav")}, {}};
  ProjectClip empty{"clip-0", "", 1.0, 1.0, 0.0f, 1.0f, false, project_clip_content::Empty{}, {}};
  ProjectClip recording{"clip-3", "Rec", 2.0, 2.0, 0.0f, 1.0f, false,
                        project_clip_content::Recording{"asset-2", "Recordings/r.raw", std::filesystem::path("r2.raw"),
                                                        "s32le", 48000, 6, 123, 456},
                        {}};
  ProjectClip video{"clip-4", "Film", 0.0, 16.0, 0.0f, 1.0f, false,
                    project_clip_content::Video{"asset-3", std::nullopt}, {}};
  t.clips = {audio, empty, midi_clip(), recording, video};
  t.height = 140.0f;
  ProjectSoundfontSettings sf;
  sf.path = "Assets/Samples/gm.sf2";
  sf.bank = 0;
  sf.patch = 40;
  sf.volume = 0.6f;
  sf.polyphony = 32;
  sf.envelope = {5.0f, 100.0f, 0.7f, 300.0f};
  sf.quality = SoundfontQuality::High;
  t.soundfont = sf;
  t.automation_read = false;
  ProjectTrackInstrument inst = default_track_instrument_record();
  inst.params = {{"expression", 20.0f}};
  t.instrument = inst;
  t.ara_binding = ProjectAraBinding{"plugin", "session 1", "session 2"};
  t.timebase = 1;
  t.takes = {ProjectTake{"take-1", "Take 1", "clip-1", true, "2026-12-17T20:00:00Z"}};
  t.takes_expanded = true;
  t.mpe = MpeTrackConfiguration{MpeMode::Upper, 7, 48.0f, 12.0f};
  t.freeze = ProjectFreezeState{"Cache/Freeze/track-1.wav", "clip-9", {"clip-1", "clip-2"}, {"ins-1"}};
  return t;
}

TEST(ProjectTrackRecord, TableEncoderMatchesTheWriterAtTheNewestVersion) {
  ProjectTrack t = sample_track();
  EXPECT_EQ(encode_at(48, t), encode(t));
  t.output = track_output::ToTrack{"bus-1"};
  t.midi_input = track_midi_input::AllInputs{};
  t.midi_channel.reset();
  EXPECT_EQ(encode_at(48, t), encode(t));
}

TEST(ProjectTrackRecord, EveryVersionReadsItsLayoutWithDefaultsForTheRest) {
  std::vector<ProjectTrack> samples = {sample_track(), ProjectTrack{}};
  ProjectTrack midi = sample_track();
  midi.kind = TrackKind::Midi;
  midi.output = track_output::ToInstrumentTrack{"track-9"};
  midi.legacy_input = LegacyTrackInput{4, "jam:abc", 0, {1, 2}};
  midi.soundfont.reset();
  midi.instrument.reset();
  midi.freeze.reset();
  midi.ara_binding.reset();
  samples.push_back(midi);
  ProjectTrack bus = sample_track();
  bus.kind = TrackKind::Bus;
  bus.output = track_output::None{};
  bus.midi_input = track_midi_input::None{};
  bus.legacy_input = LegacyTrackInput{3, "Sortie 1", 0, {}};
  samples.push_back(bus);
  for (std::size_t s = 0; s < samples.size(); ++s) {
    for (std::uint32_t v = 1; v <= kProjectFormatVersion; ++v) {
      const Bytes bytes = encode_at(v, samples[s]);
      auto back = decode_all(bytes, v, read_track);
      ASSERT_TRUE(back.has_value()) << "sample " << s << " version " << v << ": " << error_of(back);
      EXPECT_EQ(*back, track_at(v, samples[s])) << "sample " << s << " version " << v;
    }
  }
}

TEST(ProjectTrackRecord, EveryTruncationFailsWithEndOfData) {
  for (std::uint32_t v : {1u, 2u, 3u, 16u, 28u, 33u, 34u, 37u, 43u, 44u, 46u, 48u}) {
    expect_every_prefix_truncated(encode_at(v, sample_track()), v, read_track);
  }
}

TEST(ProjectTrackRecord, RoutingOfVersionsBeforeThreeFollowsTheKind) {
  struct Case {
    TrackKind kind;
    std::optional<std::string> legacy_output_name;
    TrackOutput output;
    TrackMidiInput midi_input;
  };
  const Case cases[] = {
      {TrackKind::Midi, std::nullopt, track_output::None{}, track_midi_input::AllInputs{}},
      {TrackKind::Instrument, std::nullopt, track_output::Master{}, track_midi_input::AllInputs{}},
      {TrackKind::Audio, std::nullopt, track_output::Master{}, track_midi_input::None{}},
      {TrackKind::Audio, "bus-1", track_output::ToTrack{"bus-1"}, track_midi_input::None{}},
      {TrackKind::Midi, "bus-2", track_output::ToTrack{"bus-2"}, track_midi_input::AllInputs{}},
  };
  for (const auto& c : cases) {
    PayloadWriter w;
    w.write_string("t");
    w.write_string("T");
    w.write_u8(static_cast<std::uint8_t>(c.kind));
    w.write_string("#000000");
    w.write_f32(1.0f);
    w.write_f32(0.0f);
    for (int k = 0; k < 3; ++k) w.write_bool(false);
    w.write_u8(1);
    w.write_option_string(c.legacy_output_name);
    for (int k = 0; k < 4; ++k) w.write_u32(0);
    auto back = decode_all(w.bytes(), 2, read_track);
    ASSERT_TRUE(back.has_value()) << error_of(back);
    EXPECT_EQ(back->output, c.output);
    EXPECT_EQ(back->midi_input, c.midi_input);
    EXPECT_EQ(back->audio_format, 1);
    EXPECT_FALSE(back->midi_channel.has_value());
    EXPECT_FALSE(back->legacy_input.has_value());
    EXPECT_EQ(back->input_monitor, InputMonitorMode::On);
  }
  // From version 3 on the legacy name is read and dropped.
  ProjectTrack t;
  t.output = track_output::Master{};
  PayloadWriter w;
  write_track_at(w, 47, t);
  auto back = decode_all(w.bytes(), 47, read_track);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->output, TrackOutput{track_output::Master{}});
}

TEST(ProjectTrackRecord, WriterAndReaderNormalisations) {
  struct Case {
    std::optional<std::uint8_t> stored;
    std::optional<std::uint8_t> read;
  };
  for (const Case c : {Case{0, 1}, Case{200, 16}, Case{16, 16}, Case{1, 1}, Case{std::nullopt, std::nullopt}}) {
    ProjectTrack t;
    t.midi_channel = c.stored;
    auto back = decode_all(encode(t), 48, read_track);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->midi_channel, c.read);
  }
  // A stored 0 or 200 in a file reads as 1 or 16 too.
  for (const Case c : {Case{0, 1}, Case{200, 16}}) {
    ProjectTrack t;
    t.midi_channel = 5;
    Bytes bytes = encode(t);
    const std::size_t channel_at = 4 + 4 + 1 + 1 + 1 + 4 + 4 + 4 + 3 + 1 + 1 + 1 + 1 + 1 + 1;
    ASSERT_EQ(bytes[channel_at], 5);
    bytes[channel_at] = *c.stored;
    auto back = decode_all(bytes, 48, read_track);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->midi_channel, c.read);
  }

  ProjectTrack t;
  t.mpe = MpeTrackConfiguration{MpeMode::Lower, 0, std::numeric_limits<float>::infinity(), 500.0f};
  auto back = decode_all(encode(t), 48, read_track);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->mpe, (MpeTrackConfiguration{MpeMode::Lower, 1, 2.0f, 96.0f}));

  t.mpe = MpeTrackConfiguration{static_cast<MpeMode>(9), 40, std::nanf(""), 0.5f};
  back = decode_all(encode(t), 48, read_track);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->mpe, (MpeTrackConfiguration{MpeMode::Auto, 15, 2.0f, 1.0f}));
}

TEST(ProjectTrackRecord, UnmappedTagsOfAraAndFreezeReadAsGivenRules) {
  ProjectTrack t;
  t.ara_binding = ProjectAraBinding{"a", "b", "c"};
  t.timebase = 7;
  Bytes bytes = encode(t);
  // The ARA tag sits after the instrument's presence byte: find it from the end.
  // Tail: ara(1 + 3 strings of 1) | timebase 1 | takes 4 | expanded 1 | mpe 10 | freeze 1.
  const std::size_t ara_at = bytes.size() - (1 + 3 * 5) - 1 - 4 - 1 - 10 - 1;
  ASSERT_EQ(bytes[ara_at], 1);
  // Tag 7 means absent with nothing following: drop the three texts.
  Bytes altered(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(ara_at));
  altered.push_back(7);
  altered.insert(altered.end(), bytes.begin() + static_cast<std::ptrdiff_t>(ara_at + 16), bytes.end());
  auto back = decode_all(altered, 48, read_track);
  ASSERT_TRUE(back.has_value()) << error_of(back);
  EXPECT_FALSE(back->ara_binding.has_value());
  EXPECT_EQ(back->timebase, 7);

  // Any nonzero freeze tag is followed by the state.
  t = ProjectTrack{};
  t.freeze = ProjectFreezeState{"r.wav", "c", {}, {"i"}};
  bytes = encode(t);
  const std::size_t freeze_at = bytes.size() - (1 + 9 + 5 + 4 + 9);
  ASSERT_EQ(bytes[freeze_at], 1);
  bytes[freeze_at] = 0xEE;
  back = decode_all(bytes, 48, read_track);
  ASSERT_TRUE(back.has_value()) << error_of(back);
  EXPECT_EQ(back->freeze, t.freeze);
}

TEST(ProjectTrackRecord, LegacyInputTagFourWithoutNumbersReadsAsTagZero) {
  ProjectTrack t;
  t.legacy_input = LegacyTrackInput{4, "dev", 0, {}};
  auto back = decode_all(encode_at(20, t), 20, read_track);
  ASSERT_TRUE(back.has_value()) << error_of(back);
  EXPECT_EQ(back->legacy_input, LegacyTrackInput{});
  t.input_source = "conn-1";
  back = decode_all(encode_at(34, t), 34, read_track);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->input_source, "conn-1");
  EXPECT_FALSE(back->legacy_input.has_value());
}

TEST(ProjectTrackRecord, RefusedBytesNameTheirEnumeration) {
  // Byte offsets in a version-48 encoding of a default track (empty texts).
  constexpr std::size_t kKind = 8, kParent = 9, kMonitor = 26, kInputSource = 27, kOutput = 28, kFormat = 29,
                        kMidiInput = 30, kChannel = 31;
  struct Case {
    std::uint32_t version;
    std::size_t at;
    std::uint8_t byte;
    const char* message;
  };
  const Case cases[] = {
      {48, kKind, 8, "unknown track type 8"},
      {48, kKind, 255, "unknown track type 255"},
      {48, kParent, 2, "bad option tag 2"},
      {48, kMonitor, 3, "unknown input monitor mode 3"},
      {48, kInputSource, 5, "bad option tag 5"},
      {48, kOutput, 5, "unknown track output routing 5"},
      {48, kFormat, 2, "unknown track audio format 2"},
      {48, kMidiInput, 3, "unknown track MIDI input routing 3"},
      {48, kChannel, 2, "bad option tag 2"},
  };
  const Bytes base = encode(ProjectTrack{});
  for (const auto& c : cases) {
    Bytes bytes = base;
    bytes[c.at] = c.byte;
    EXPECT_EQ(error_of(decode_all(bytes, c.version, read_track)), c.message) << c.message;
  }
  // Legacy input of version 3..33 (it sits where the input source is in newer files).
  Bytes legacy = encode_at(20, ProjectTrack{});
  legacy[25] = 5;  // no parent or collapsed byte before version 30
  EXPECT_EQ(error_of(decode_all(legacy, 20, read_track)), "unknown track input routing 5");
  // Failures in nested records fail the track.
  ProjectTrack t;
  t.clips = {ProjectClip{}};
  Bytes nested = encode(t);
  const std::size_t tag_at = kChannel + 1 + 1 + 1 + 4 + 4 + 4 + 4 + 4 + 4 + 8 + 8 + 4 + 4 + 1;
  ASSERT_EQ(nested[tag_at], 0);
  nested[tag_at] = 9;
  EXPECT_EQ(error_of(decode_all(nested, 48, read_track)), "unknown clip source tag 9");
}

}  // namespace
}  // namespace tovel_ui

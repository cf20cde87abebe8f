#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "layout_at_version.h"
#include "project/format/clip_records.h"
#include "project/io/clip_records.h"
#include "record_test_support.h"

namespace tovel_ui {
namespace {

using namespace record_test;

auto read_clip = [](PayloadReader& r, std::uint32_t v) { return read_project_clip(r, v); };
auto read_lane = [](PayloadReader& r, std::uint32_t v) { return read_project_automation_lane(r, v); };

Bytes encode(const ProjectClip& c) {
  PayloadWriter w;
  write_project_clip(w, c);
  return w.bytes();
}

Bytes encode_at(std::uint32_t v, const ProjectClip& c) {
  PayloadWriter w;
  write_clip_at(w, v, clip_at(v, c));
  return w.bytes();
}

ProjectClip clip_with(ProjectClipContent content) {
  ProjectClip c;
  c.id = "clip-1";
  c.name = "Clip";
  c.start_beat = 2.0;
  c.length_beats = 3.5;
  c.content = std::move(content);
  c.settings.stretch_mode = 2;
  c.settings.sample_rate = 44100;
  c.settings.second_sample_rate = 48000;
  c.settings.source_end_frame = 96000;
  c.settings.setting_8 = -1.5;
  c.settings.target_bpm = 140.0;
  c.settings.preserve_pitch = true;
  c.settings.pitch_semitones = -2.0f;
  c.settings.flag_15 = true;
  c.settings.reverse = true;
  c.settings.flag_19 = true;
  c.settings.fade_out_length = 30.0f;
  c.settings.setting_22 = 0.5f;
  c.settings.setting_23 = 0.75f;
  c.settings.warp_markers = {WarpMarker{1, 0, 0.0, false}, WarpMarker{2, 1000, 1.0, true}};
  return c;
}

project_clip_content::Midi sample_midi() {
  project_clip_content::Midi midi;
  ProjectNote note;
  note.pitch = 72;
  note.velocity = 90;
  note.id = 5;
  note.expression.pressure = {ExpressionPoint{0.0f, 0.5f, 0}};
  midi.notes = {note, ProjectNote{}};
  ControllerLane lane;
  lane.kind = kControllerLanePitchBend;
  midi.controller_lanes = {lane};
  midi.sysex_events = {SysExEvent{{0xF0, 0x01, 0xF7}, 10, 0.25f, 0}, SysExEvent{{0x01}, 20, 0.5f, 1}};
  midi.articulation_points = {ArticulationPoint{0, 1.0f, 8}};
  return midi;
}

std::vector<ProjectClip> sample_clips() {
  return {
      clip_with(project_clip_content::Empty{}),
      clip_with(project_clip_content::Audio{"asset-1", std::filesystem::path("Assets/Audio/kick.wav")}),
      clip_with(project_clip_content::Audio{"asset-2", std::nullopt}),
      clip_with(sample_midi()),
      clip_with(project_clip_content::Midi{}),
      clip_with(project_clip_content::Recording{"asset-3", "rec/take.raw", std::nullopt, "s32le", 96000, 6, 0,
                                                std::numeric_limits<std::uint64_t>::max()}),
      clip_with(project_clip_content::Video{"asset-4", std::filesystem::path("Assets/Video/a.mp4")}),
  };
}

TEST(ProjectClipRecord, EveryVersionReadsItsLayoutWithDefaultsForTheRest) {
  const auto clips = sample_clips();
  for (std::size_t i = 0; i < clips.size(); ++i) {
    EXPECT_EQ(encode_at(48, clips[i]), encode(clips[i])) << "clip " << i;
    for (std::uint32_t v = 1; v <= kProjectFormatVersion; ++v) {
      if (!content_stored_at(clips[i].content, v)) continue;
      auto back = decode_all(encode_at(v, clips[i]), v, read_clip);
      ASSERT_TRUE(back.has_value()) << "clip " << i << " version " << v << ": " << error_of(back);
      EXPECT_EQ(*back, clip_at(v, clips[i])) << "clip " << i << " version " << v;
    }
  }
}

TEST(ProjectClipRecord, MidiListsAppearWithTheirVersions) {
  const ProjectClip clip = clip_with(sample_midi());
  struct Case {
    std::uint32_t version;
    std::size_t lanes, sysex, articulations;
  };
  for (const Case c : {Case{4, 0, 0, 0}, Case{5, 1, 0, 0}, Case{22, 1, 0, 0}, Case{23, 1, 2, 0}, Case{25, 1, 2, 1}}) {
    auto back = decode_all(encode_at(c.version, clip), c.version, read_clip);
    ASSERT_TRUE(back.has_value()) << error_of(back);
    const auto& midi = std::get<project_clip_content::Midi>(back->content);
    EXPECT_EQ(midi.controller_lanes.size(), c.lanes) << c.version;
    EXPECT_EQ(midi.sysex_events.size(), c.sysex) << c.version;
    EXPECT_EQ(midi.articulation_points.size(), c.articulations) << c.version;
  }
}

TEST(ProjectClipRecord, ContentTagsBeforeTheirVersionAreRefused) {
  struct Case {
    std::uint32_t version;
    std::uint8_t tag;
    const char* message;  // empty: reads
  };
  const Case cases[] = {
      {13, 3, "unknown clip source tag 3"}, {14, 3, ""}, {32, 4, "unknown clip source tag 4"},
      {33, 4, ""},                          {48, 5, "unknown clip source tag 5"}, {48, 255, "unknown clip source tag 255"},
  };
  constexpr std::size_t kTagAt = 4 + 6 + 4 + 4 + 8 + 8 + 4 + 4 + 1;
  for (const auto& c : cases) {
    // A recording (tag 3) or video (other tags) clip laid out for the version; files before
    // version 16 hold no settings.
    ProjectClip clip = c.tag == 3 ? sample_clips()[5] : sample_clips()[6];
    PayloadWriter w;
    write_clip_at(w, std::max(c.version, kClipRecordingSince), clip_at(c.version, clip));
    Bytes bytes = w.bytes();
    bytes[kTagAt] = c.tag;
    auto back = decode_all(bytes, c.version, read_clip);
    if (*c.message == '\0') {
      EXPECT_TRUE(back.has_value()) << c.version << ": " << error_of(back);
    } else {
      EXPECT_EQ(error_of(back), c.message) << c.version;
    }
  }
  // A bad option tag inside a payload.
  Bytes audio = encode(sample_clips()[1]);
  audio[kTagAt + 1 + 4 + 7] = 3;
  EXPECT_EQ(error_of(decode_all(audio, 48, read_clip)), "bad option tag 3");
}

TEST(ProjectClipRecord, SettingsDefaultsAndNormalisation) {
  // Before version 16 the clip carries the defaults.
  auto back = decode_all(encode_at(15, sample_clips()[1]), 15, read_clip);
  ASSERT_TRUE(back.has_value());
  const ClipSettings& s = back->settings;
  EXPECT_EQ(s.time_ratio, 1.0);
  EXPECT_EQ(s.setting_17, 0.5f);
  EXPECT_TRUE(s.flag_16);
  EXPECT_FALSE(s.source_bpm.has_value());
  EXPECT_TRUE(s.warp_markers.empty());
  EXPECT_EQ(s, ClipSettings{});
  // Written again, the defaults are stored explicitly and read back the same.
  auto again = decode_all(encode(*back), 48, read_clip);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *back);

  struct Case {
    std::uint8_t mode, variant, read_mode, read_variant;
  };
  for (const Case c : {Case{9, 200, 0, 0}, Case{4, 6, 4, 6}, Case{5, 7, 0, 0}}) {
    ProjectClip clip = sample_clips()[0];
    clip.settings.stretch_mode = c.mode;
    clip.settings.stretch_variant = c.variant;
    clip.settings.length_fitted = true;
    back = decode_all(encode(clip), 16, read_clip);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->settings.stretch_mode, c.read_mode);
    EXPECT_EQ(back->settings.stretch_variant, c.read_variant);
    EXPECT_FALSE(back->settings.length_fitted);
  }
}

TEST(ProjectClipRecord, RecordingKeepsTheLowSixteenBitsOfItsChannels) {
  ProjectClip clip = sample_clips()[5];
  Bytes bytes = encode(clip);
  auto back = decode_all(bytes, 48, read_clip);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(std::get<project_clip_content::Recording>(back->content).channels, 6);
  // The channels field is a u32 on file: 0x00010006 keeps 6.
  const std::size_t channels_at = 4 + 6 + 4 + 4 + 8 + 8 + 4 + 4 + 1 + 1 + (4 + 7) + (4 + 12) + 1 + (4 + 5) + 4;
  ASSERT_EQ(bytes[channels_at], 6);
  bytes[channels_at + 2] = 1;
  back = decode_all(bytes, 48, read_clip);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(std::get<project_clip_content::Recording>(back->content).channels, 6);
}

TEST(ProjectClipRecord, EveryTruncationFailsWithEndOfData) {
  for (const auto& clip : sample_clips()) {
    for (std::uint32_t v : {1u, 15u, 16u, 33u, 48u}) {
      if (!content_stored_at(clip.content, v)) continue;
      expect_every_prefix_truncated(encode_at(v, clip), v, read_clip);
    }
  }
}

ProjectAutomationLane sample_lane() {
  return ProjectAutomationLane{"lane-1", "Send", false, 4, "", "", "", "send-2", false,
                               {{0.0f, 0.25f, 1, 0.5f}, {2.0f, 0.75f, 2, -1.0f}}};
}

TEST(ProjectAutomationLaneRecord, EveryVersionReadsItsLayoutWithDefaultsForTheRest) {
  ProjectAutomationLane unknown_kind = sample_lane();
  unknown_kind.target_kind = 200;  // passed on as read
  for (const auto& lane : {sample_lane(), unknown_kind, ProjectAutomationLane{}}) {
    PayloadWriter newest;
    write_project_automation_lane(newest, lane);
    for (std::uint32_t v = 1; v <= kProjectFormatVersion; ++v) {
      PayloadWriter w;
      write_lane_at(w, v, lane_at(v, lane));
      if (v == kProjectFormatVersion) {
        EXPECT_EQ(w.bytes(), newest.bytes());
      }
      auto back = decode_all(w.bytes(), v, read_lane);
      ASSERT_TRUE(back.has_value()) << v << ": " << error_of(back);
      EXPECT_EQ(*back, lane_at(v, lane)) << v;
      if (v == 1 || v == 2 || v == 20 || v == 21 || v == 48) {
        expect_every_prefix_truncated(w.bytes(), v, read_lane);
      }
    }
  }
  PayloadWriter w;
  write_lane_at(w, 1, sample_lane());
  auto v1 = decode_all(w.bytes(), 1, read_lane);
  ASSERT_TRUE(v1.has_value());
  EXPECT_EQ(v1->target_kind, 0);
  EXPECT_TRUE(v1->enabled);
  EXPECT_EQ(v1->points[1].curve, 0);
  EXPECT_EQ(v1->points[1].tension, 0.0f);
}

}  // namespace
}  // namespace tovel_ui

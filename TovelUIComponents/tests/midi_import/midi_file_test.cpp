#include <gtest/gtest.h>

#include <string>

#include "components/timeline/midi_import/midi_file.h"
#include "smf_builder.h"

namespace tovel_ui {
namespace {

using smf_test::Bytes;
using smf_test::Track;

std::vector<MidiImportClip> parse_ok(const Bytes& bytes) {
  auto r = parse_midi_bytes(bytes);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text());
  return r ? *r : std::vector<MidiImportClip>{};
}

std::string parse_error(const Bytes& bytes) {
  auto r = parse_midi_bytes(bytes);
  return r ? std::string("<ok>") : r.error().text();
}

TEST(MidiFileReader, NotesPairLastInFirstOutAndDropZeroLengths) {
  Track t;
  t.ev(0, {0x90, 60, 100})   // A on at 0
      .ev(10, {0x90, 60, 90})  // B on at 10
      .ev(10, {0x80, 60, 0})   // off at 20 ends B
      .ev(10, {0x90, 60, 0})   // vel-0 on at 30 ends A
      .ev(0, {0x90, 62, 80})
      .ev(0, {0x80, 62, 0})    // same tick: no note
      .ev(0, {0x80, 64, 0})    // nothing pending
      .ev(0, {0x90, 65, 200})  // velocity above 127 clamps
      .ev(1, {0x80, 65, 0})    // 1 tick at 960 ppq: minimum length
      .end();
  auto clips = parse_ok(smf_test::file(0, 960, {t}));
  ASSERT_EQ(clips.size(), 1u);
  const auto& n = clips[0].notes;
  ASSERT_EQ(n.size(), 3u);
  EXPECT_FLOAT_EQ(n[0].start_beat, 0.0f);
  EXPECT_FLOAT_EQ(n[0].length_beats, 30.0f / 960.0f);
  EXPECT_EQ(n[0].velocity, 100);
  EXPECT_FLOAT_EQ(n[1].start_beat, 10.0f / 960.0f);
  EXPECT_FLOAT_EQ(n[1].length_beats, 0.03125f);  // 10 ticks, below the minimum
  EXPECT_EQ(n[1].velocity, 90);
  EXPECT_EQ(n[2].pitch, 65);
  EXPECT_EQ(n[2].velocity, 127);
  EXPECT_FLOAT_EQ(n[2].length_beats, 0.03125f);
  EXPECT_NE(n[0].id, n[1].id);
  EXPECT_TRUE(clips[0].has_channel);
  EXPECT_FLOAT_EQ(clips[0].length, std::max(31.0f / 960.0f, n[2].start_beat + n[2].length_beats));
}

TEST(MidiFileReader, ControllerValuesAndLaneOrder) {
  Track t;
  t.ev(0, {0x90, 60, 100})
      .ev(0, {0xE0, 0x00, 0x40})  // bend 0x2000
      .ev(0, {0xB0, 64, 127})
      .ev(0, {0xB0, 7, 0})
      .ev(0, {0xD0, 127})
      .ev(96, {0xB0, 7, 64})
      .ev(0, {0xB0, 7, 100})  // same position: overwrites
      .ev(0, {0x80, 60, 0})
      .end();
  auto clips = parse_ok(smf_test::file(1, 96, {t}));
  ASSERT_EQ(clips.size(), 1u);
  const auto& lanes = clips[0].controller_lanes;
  ASSERT_EQ(lanes.size(), 4u);
  EXPECT_EQ(lanes[0].kind, kControllerLaneControlChange);
  EXPECT_EQ(lanes[0].controller, 7);
  ASSERT_EQ(lanes[0].points.size(), 2u);
  EXPECT_FLOAT_EQ(lanes[0].points[1].beat, 1.0f);
  EXPECT_FLOAT_EQ(lanes[0].points[1].value, 100.0f / 127.0f);
  EXPECT_EQ(lanes[1].controller, 64);
  EXPECT_FLOAT_EQ(lanes[1].points[0].value, 1.0f);
  EXPECT_EQ(lanes[2].kind, kControllerLanePitchBend);
  EXPECT_FLOAT_EQ(lanes[2].points[0].value, 8192.0f / 16383.0f);
  EXPECT_EQ(lanes[3].kind, kControllerLaneChannelPressure);
  for (const auto& l : lanes) {
    EXPECT_FLOAT_EQ(l.height, 80.0f);
    EXPECT_TRUE(l.visible);
    EXPECT_FALSE(l.second_flag);
  }
}

TEST(MidiFileReader, ChannelSplitNamesAndMergedLanes) {
  Track named;
  named.meta(0, 0x03, "  Piano ")
      .meta(0, 0x06, "Intro")
      .ev(0, {0xF0, 0x03, 0x7E, 0x01, 0xF7})
      .ev(0, {0x90, 60, 100})
      .ev(0, {0x99, 36, 100})
      .ev(0, {0xB2, 10, 64})  // lanes of a channel without notes are lost
      .ev(48, {0x80, 60, 0})
      .ev(0, {0x89, 36, 0})
      .meta(0, 0x03, "   ")  // a blank name keeps the earlier one
      .end();
  Track controllers_only;
  controllers_only.ev(0, {0xB0, 7, 10}).ev(0, {0xB5, 7, 20}).ev(10, {0xB1, 1, 5}).end();
  Track tempo_only;
  tempo_only.ev(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}).end(192);
  auto clips = parse_ok(smf_test::file(1, 96, {tempo_only, named, controllers_only}));
  ASSERT_EQ(clips.size(), 4u);
  EXPECT_TRUE(clips[0].notes.empty());
  EXPECT_TRUE(clips[0].controller_lanes.empty());
  EXPECT_FALSE(clips[0].has_channel);
  EXPECT_FLOAT_EQ(clips[0].length, 2.0f);

  EXPECT_EQ(clips[1].name, "Piano Ch 1");
  EXPECT_EQ(clips[2].name, "Piano Ch 10");
  EXPECT_EQ(clips[2].channel, 9);
  EXPECT_EQ(clips[1].markers.size(), 1u);
  EXPECT_EQ(clips[1].sysex_messages.size(), 1u);
  EXPECT_TRUE(clips[2].markers.empty());
  EXPECT_TRUE(clips[2].sysex_messages.empty());
  EXPECT_TRUE(clips[1].controller_lanes.empty());
  EXPECT_EQ(clips[1].sysex_messages[0].data, (std::vector<std::uint8_t>{0x7E, 0x01, 0xF7}));
  EXPECT_EQ(clips[1].sysex_messages[0].kind, 0);

  const auto& merged = clips[3].controller_lanes;
  ASSERT_EQ(merged.size(), 2u);
  EXPECT_EQ(merged[0].controller, 1);
  ASSERT_EQ(merged[1].points.size(), 1u);
  EXPECT_FLOAT_EQ(merged[1].points[0].value, 20.0f / 127.0f);  // the higher channel's value
  EXPECT_FALSE(clips[3].name.has_value());
}

TEST(MidiFileReader, TextsAreRepairedAndTrimmed) {
  Track t;
  t.meta(0, 0x03, "caf\xE9").meta(0, 0x06, "  ").meta(5, 0x06, " \xFF end ").end();
  auto clips = parse_ok(smf_test::file(0, 0, {t}));  // division 0 reads as 1
  ASSERT_EQ(clips.size(), 1u);
  EXPECT_EQ(clips[0].name, "caf\xEF\xBF\xBD");
  ASSERT_EQ(clips[0].markers.size(), 2u);
  EXPECT_EQ(clips[0].markers[0].text, "");
  EXPECT_EQ(clips[0].markers[1].text, "\xEF\xBF\xBD end");
  EXPECT_EQ(clips[0].markers[1].tick, 5u);
  EXPECT_FLOAT_EQ(clips[0].markers[1].position, 5.0f);
}

TEST(MidiFileReader, TrackChunks) {
  Track a;
  a.ev(0, {0x90, 60, 1}).ev(4, {0x80, 60, 0}).end();
  Bytes two = smf_test::file(1, 4, {a, a}, 3);
  EXPECT_EQ(parse_ok(two).size(), 2u);  // declared 3, holds 2

  // A chunk of another type is skipped and not counted.
  Bytes alien = smf_test::file(1, 4, {a}, 2);
  Bytes extra = smf_test::chunk("XFIH", {1, 2, 3});
  alien.insert(alien.begin() + 14, extra.begin(), extra.end());
  Bytes second = smf_test::chunk("MTrk", a.data);
  alien.insert(alien.end(), second.begin(), second.end());
  EXPECT_EQ(parse_ok(alien).size(), 2u);

  // Zero declared tracks: an empty list.
  EXPECT_TRUE(parse_ok(smf_test::file(0, 96, {a}, 0)).empty());

  // Bytes after end of track are ignored; a track without one ends at its last byte.
  Track trailing = a;
  trailing.data.push_back(0xF4);
  EXPECT_EQ(parse_ok(smf_test::file(0, 96, {trailing})).size(), 1u);
}

TEST(MidiFileReader, RefusedFiles) {
  Track ok;
  ok.end();
  Bytes header_len_8 = smf_test::file(0, 96, {ok});
  header_len_8[7] = 8;  // header claims 8 bytes: 2 more than the file's 6 before the track
  struct Case {
    const char* what;
    Bytes bytes;
    const char* error;
  } cases[] = {
      {"empty", {}, "truncated MIDI chunk"},
      {"bad magic", {'R', 'I', 'F', 'F', 0, 0, 0, 6}, "invalid MIDI header"},
      {"short header", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0}, "truncated MIDI chunk"},
      {"header length 5", {'M', 'T', 'h', 'd', 0, 0, 0, 5, 0, 0, 0, 1, 0, 96}, "invalid MIDI header"},
      {"format 2", smf_test::file(2, 96, {ok}), "unsupported MIDI format 2"},
      {"smpte", smf_test::file(1, 0xE728, {ok}), "Le timing MIDI SMPTE n'est pas encore pris en charge"},
      {"running status at start", smf_test::file(0, 96, {Track{}.ev(0, {60, 100})}), "invalid MIDI header"},
      {"running status after meta",
       smf_test::file(0, 96, {Track{}.ev(0, {0x90, 60, 100}).meta(0, 0x01, "x").ev(0, {60, 0})}),
       "invalid MIDI header"},
      {"running status after sysex",
       smf_test::file(0, 96, {Track{}.ev(0, {0x90, 60, 100}).ev(0, {0xF7, 0x01, 0x01}).ev(0, {60, 0})}),
       "invalid MIDI header"},
      {"system common", smf_test::file(0, 96, {Track{}.ev(0, {0xF2, 0, 0})}), "invalid MIDI header"},
      {"real time", smf_test::file(0, 96, {Track{}.ev(0, {0xF8})}), "invalid MIDI header"},
      {"five-byte quantity", smf_test::file(0, 96, {Track{}.ev(0, {0xFF, 0x01, 0x81, 0x81, 0x81, 0x81, 0x00})}),
       "invalid MIDI header"},
      {"missing data byte", smf_test::file(0, 96, {Track{}.ev(0, {0x90, 60})}), "truncated MIDI chunk"},
      {"delta without event", smf_test::file(0, 96, {Track{}.ev(0, {})}), "truncated MIDI chunk"},
      {"sysex longer than track", smf_test::file(0, 96, {Track{}.ev(0, {0xF0, 0x05, 1})}), "truncated MIDI chunk"},
      {"header bytes missing", Bytes(header_len_8.begin(), header_len_8.begin() + 15), "truncated MIDI chunk"},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_error(c.bytes), c.error) << c.what;
}

TEST(MidiFileReader, EveryPrefixIsTruncatedOrHasFewerTracks) {
  Track a;
  a.meta(0, 0x03, "one").ev(0, {0x90, 60, 100}).ev(10, {0xB0, 7, 3}).ev(0, {0xF0, 2, 1, 0xF7}).ev(5, {0x80, 60, 0}).end();
  Track b;
  b.ev(0, {0xE1, 0, 0x40}).ev(300, {0x91, 50, 20}).ev(200, {50, 0}).end();
  const Bytes whole = smf_test::file(1, 96, {a, b});
  const auto full = parse_ok(whole);
  for (std::size_t n = 0; n < whole.size(); ++n) {
    auto r = parse_midi_bytes(std::span(whole.data(), n));
    if (r) {
      EXPECT_LT(r->size(), full.size()) << n;
    } else {
      EXPECT_EQ(r.error().text(), "truncated MIDI chunk") << n;
    }
  }
}

TEST(MidiFileReader, ControllerPointHelpers) {
  std::vector<ControllerLane> lanes;
  add_controller_point(lanes, kControllerLanePitchBend, 5, 2.0f, 0.5f);
  add_controller_point(lanes, kControllerLanePitchBend, 9, 1.0f, 2.0f);    // same lane whatever the number
  add_controller_point(lanes, kControllerLanePitchBend, 0, 1.0005f, 0.25f);  // within 0.001: overwrite
  add_controller_point(lanes, kControllerLaneControlChange, 1, -3.0f, -1.0f);
  ASSERT_EQ(lanes.size(), 2u);
  ASSERT_EQ(lanes[0].points.size(), 2u);
  EXPECT_FLOAT_EQ(lanes[0].points[0].beat, 1.0f);
  EXPECT_FLOAT_EQ(lanes[0].points[0].value, 0.25f);
  EXPECT_FLOAT_EQ(lanes[0].points[1].beat, 2.0f);
  EXPECT_FLOAT_EQ(lanes[1].points[0].beat, 0.0f);
  EXPECT_FLOAT_EQ(lanes[1].points[0].value, 0.0f);
}

TEST(MidiFileReader, ReadAndParseFailuresGiveNothing) {
  EXPECT_FALSE(parse_midi_file("/nonexistent/dir/file.mid").has_value());
  EXPECT_FALSE(parse_midi_file("/").has_value());
}

}  // namespace
}  // namespace tovel_ui

#include <gtest/gtest.h>

#include "payload_test_support.h"
#include "project/format/connection_records.h"
#include "project/format/song_text_records.h"
#include "project/io/song_text_record_writer.h"

namespace tovel_ui {
namespace {

using namespace payload_test;

std::vector<SongTextEvent> sample_events() {
  song_text_kind::Lyric lyric;
  lyric.text = "la la";
  lyric.syllable_mode = 1;
  lyric.lyric_flag = true;
  lyric.length = 2.0;
  lyric.syllables = {{"la", 4.0, 0.5}, {"la", 4.5, std::nullopt}};
  return {
      {"c1", 0.0, song_text_kind::Chord{"Am7"}},
      {"l1", 4.0, lyric},
      {"s1", 8.0, song_text_kind::Section{"Chorus", 7, "#72d7d7"}},
  };
}

ProjectResult<std::vector<SongTextEvent>> read_events(PayloadReader& r, std::uint32_t v) {
  return read_song_text_events(r, v);
}

TEST(SongTextRecords, EventsRoundTripFromVersion27) {
  const auto events = sample_events();
  const Bytes bytes = encode([&](PayloadWriter& w) { write_song_text_events(w, events); });
  for (std::uint32_t v = 27; v <= 48; ++v) EXPECT_EQ(decode_all<std::vector<SongTextEvent>>(bytes, v, read_events), events);
  // Before version 24 the document has no song text: nothing is read.
  for (std::uint32_t v = 1; v < 24; ++v) {
    PayloadReader r(bytes, v);
    auto read = read_song_text_events(r, v);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->empty());
    EXPECT_EQ(r.position(), 0u);
  }
}

Bytes encode_cues(const std::vector<LegacySongTextCue>& cues) {
  return encode([&](PayloadWriter& w) {
    w.write_list(cues, [](PayloadWriter& cw, const LegacySongTextCue& c) {
      cw.write_string(c.id);
      cw.write_f64(c.beat);
      cw.write_string(c.chord);
      cw.write_string(c.lyric);
    });
  });
}

TEST(SongTextRecords, LegacyCuesSplitIntoEvents) {
  const std::vector<LegacySongTextCue> cues = {
      {"a", 1.0, "C", "hello"},
      {"b", 2.0, "G7", "   "},
      {"c", 3.0, "\xE2\x80\x83", " world "},  // an em space is blank
      {"d", 4.0, "", "\t"},
  };
  song_text_kind::Lyric hello;
  hello.text = "hello";
  song_text_kind::Lyric world;
  world.text = " world ";
  const std::vector<SongTextEvent> expected = {
      {"a:chord", 1.0, song_text_kind::Chord{"C"}},
      {"a:lyric", 1.0, hello},
      {"b", 2.0, song_text_kind::Chord{"G7"}},
      {"c", 3.0, world},
  };
  for (std::uint32_t v = 24; v <= 26; ++v) {
    EXPECT_EQ(decode_all<std::vector<SongTextEvent>>(encode_cues(cues), v, read_events), expected) << v;
  }
}

TEST(SongTextRecords, CountBoundsUseTheBytesLeft) {
  struct Case {
    std::uint32_t version;
    std::uint32_t count;
    std::size_t bytes_after;
    const char* text;  // nullptr: the count check passes (and the items then run out)
  };
  const Case cases[] = {
      {25, 2, 40, nullptr},
      {25, 3, 59, "invalid legacy Song Text cue count"},
      {25, 1000001, 100000000, "invalid legacy Song Text cue count"},
      {27, 2, 34, nullptr},
      {27, 3, 50, "invalid Song Text event count"},
      {27, 1000000, 17000000, nullptr},
      {27, 1000001, 17000017, "invalid Song Text event count"},
  };
  for (const auto& c : cases) {
    Bytes bytes = encode([&](PayloadWriter& w) { w.write_u32(c.count); });
    // Bytes that cannot start an item: a string length far past the end.
    bytes.resize(4 + c.bytes_after, 0xFF);
    PayloadReader r(bytes, c.version);
    const std::string text = error_of(read_song_text_events(r, c.version));
    if (c.text) {
      EXPECT_EQ(text, c.text) << c.count;
    } else {
      EXPECT_EQ(text.rfind("unexpected EOF reading string bytes", 0), 0u) << c.count << ": " << text;
    }
  }
}

TEST(SongTextRecords, EventTagsAndSyllablesAreChecked) {
  const auto lyric_with = [](std::uint8_t mode, std::uint32_t syllables, std::size_t bytes_after) {
    Bytes b = encode([&](PayloadWriter& w) {
      w.write_string("l");
      w.write_f64(0.0);
      w.write_u8(1);
      w.write_string("t");
      w.write_u8(mode);
      w.write_bool(false);
      w.write_option_f64(std::nullopt);
      w.write_u32(syllables);
    });
    b.resize(b.size() + bytes_after, 0xFF);
    return b;
  };
  struct Case {
    Bytes bytes;
    const char* text;
  };
  const Case cases[] = {
      {encode([](PayloadWriter& w) {
         w.write_string("x");
         w.write_f64(0.0);
         w.write_u8(3);
       }),
       "bad song text event kind tag 3"},
      {lyric_with(2, 0, 0), "bad lyric syllable mode tag 2"},
      {lyric_with(1, 3, 38), "invalid Song Text syllable count"},
      {lyric_with(1, 3, 39), "unexpected EOF reading string bytes (needed 4294967295, remaining 35)"},
      {lyric_with(1, 100001, 100001 * 13), "invalid Song Text syllable count"},
      {encode([](PayloadWriter& w) {
         w.write_string("s");
         w.write_f64(0.0);
         w.write_u8(2);
         w.write_string("n");
         w.write_u8(8);
       }),
       "bad song section type tag 8"},
      {encode([](PayloadWriter& w) {
         w.write_string("l");
         w.write_f64(0.0);
         w.write_u8(1);
         w.write_string("t");
         w.write_u8(0);
         w.write_bool(false);
         w.write_u8(2);
       }),
       "bad option tag 2"},
  };
  for (const auto& c : cases) {
    PayloadReader r(c.bytes);
    EXPECT_EQ(error_of(read_song_text_event(r)), c.text);
  }
}

ProjectAudioConnection sample_connection(std::string id) {
  ProjectAudioConnection c;
  c.id = std::move(id);
  c.name = "Main out";
  c.direction = "output";
  c.channel_layout = "custom";
  c.channel_count = 4;
  c.device = "hw:0";
  c.enabled = false;
  c.port_map = {{0, "hw:0", "Sortie 1", 1}, {3, "hw:0", "", 4}};
  return c;
}

ProjectResult<std::vector<ProjectAudioConnection>> read_connections(PayloadReader& r, std::uint32_t v) {
  return read_audio_connections(r, v);
}

TEST(ConnectionRecords, RoundTripFromVersion34) {
  std::vector<ProjectAudioConnection> list = {sample_connection("a"), sample_connection("b")};
  list[1].direction = "input";
  list[1].channel_layout = "mono";
  list[1].channel_count = 1;
  list[1].device.reset();
  list[1].port_map.clear();
  const Bytes bytes = encode([&](PayloadWriter& w) { write_audio_connections(w, list); });
  for (std::uint32_t v = 34; v <= 48; ++v) {
    EXPECT_EQ(decode_all<std::vector<ProjectAudioConnection>>(bytes, v, read_connections), list);
  }
  PayloadReader old(bytes, 33);
  EXPECT_TRUE(read_audio_connections(old, 33)->empty());
  EXPECT_EQ(old.position(), 0u);
}

TEST(ConnectionRecords, FieldChecks) {
  struct Case {
    const char* name;
    std::function<void(ProjectAudioConnection&)> change;
    const char* text;  // nullptr: accepted
  };
  const Case cases[] = {
      {"empty id", [](auto& c) { c.id.clear(); }, "audio connection with empty id"},
      {"direction", [](auto& c) { c.direction = "Input"; }, "unknown audio connection direction Input"},
      {"direction prefix", [](auto& c) { c.direction = "outputs"; }, "unknown audio connection direction outputs"},
      {"layout", [](auto& c) { c.channel_layout = "Stereo"; }, "unknown audio channel layout Stereo"},
      {"channels 1024", [](auto& c) { c.channel_count = 1024; }, nullptr},
      {"channels 1025", [](auto& c) { c.channel_count = 1025; }, "invalid audio connection channel count"},
      {"port map 1024", [](auto& c) { c.port_map.assign(1024, {0, "d", "", 1}); }, nullptr},
      {"port map 1025", [](auto& c) { c.port_map.assign(1025, {0, "d", "", 1}); }, "invalid audio connection binding count"},
  };
  for (const auto& c : cases) {
    ProjectAudioConnection conn = sample_connection("x");
    c.change(conn);
    const Bytes bytes = encode([&](PayloadWriter& w) { write_audio_connection(w, conn); });
    PayloadReader r(bytes);
    auto read = read_audio_connection(r);
    if (c.text) {
      EXPECT_EQ(error_of(read), c.text) << c.name;
    } else {
      ASSERT_TRUE(read) << c.name << ": " << error_of(read);
      EXPECT_EQ(*read, conn) << c.name;
    }
  }
}

TEST(ConnectionRecords, CountsUseTheBytesLeft) {
  // Port-map count: 12 bytes per entry.
  const auto with_port_count = [](std::uint32_t count, std::size_t bytes_after) {
    Bytes b = encode([&](PayloadWriter& w) {
      ProjectAudioConnection c = sample_connection("x");
      c.port_map.clear();
      write_audio_connection(w, c);
    });
    for (int i = 0; i < 4; ++i) b.pop_back();  // the empty port map's count
    PayloadWriter tail;
    tail.write_u32(count);
    b.insert(b.end(), tail.bytes().begin(), tail.bytes().end());
    b.resize(b.size() + bytes_after, 0);
    return b;
  };
  {
    const Bytes accepted = with_port_count(2, 24);
    PayloadReader ok(accepted);
    // Passes the count check; an entry takes at least 16 bytes, so the data runs out.
    EXPECT_EQ(error_of(read_audio_connection(ok)), "unexpected EOF reading u32 (needed 4, remaining 0)");
    const Bytes whole = with_port_count(2, 32);
    PayloadReader all(whole);
    EXPECT_EQ(error_of(read_audio_connection(all)), "<no error>");
    const Bytes refused_bytes = with_port_count(3, 35);
    PayloadReader bad(refused_bytes);
    EXPECT_EQ(error_of(read_audio_connection(bad)), "invalid audio connection binding count");
  }
  // Connection count: 26 bytes per connection, and at most 100,000.
  const std::pair<std::uint32_t, std::size_t> refused[] = {{3, 77}, {100001, 26 * 100001}};
  for (auto [count, bytes_after] : refused) {
    Bytes b = encode([&](PayloadWriter& w) { w.write_u32(count); });
    b.resize(4 + bytes_after, 0);
    PayloadReader r(b);
    EXPECT_EQ(error_of(read_audio_connections(r, 48)), "invalid audio connection count");
  }
  Bytes at_bound = encode([](PayloadWriter& w) { w.write_u32(3); });
  at_bound.resize(4 + 78, 0);
  PayloadReader r(at_bound);
  EXPECT_EQ(error_of(read_audio_connections(r, 48)), "audio connection with empty id");
}

TEST(ConnectionRecords, DuplicateIdFailsAfterTheSecondIsRead) {
  const std::vector<ProjectAudioConnection> list = {sample_connection("a"), sample_connection("b"),
                                                    sample_connection("a")};
  Bytes bytes = encode([&](PayloadWriter& w) { write_audio_connections(w, list); });
  PayloadReader r(bytes);
  EXPECT_EQ(error_of(read_audio_connections(r, 48)), "duplicate audio connection id a");
  EXPECT_TRUE(r.at_end());
}

TEST(SongTextConnectionRecords, EveryPrefixFailsAtTheEndOfTheData) {
  const std::vector<std::string> song_counts = {"invalid Song Text event count", "invalid Song Text syllable count"};
  expect_every_prefix_fails(encode([](PayloadWriter& w) { write_song_text_events(w, sample_events()); }), 48,
                            read_events, song_counts);
  const std::vector<LegacySongTextCue> cues = {{"a", 1.0, "C", "x"}};
  expect_every_prefix_fails(encode_cues(cues), 25, read_events, {"invalid legacy Song Text cue count"});
  const std::vector<ProjectAudioConnection> list = {sample_connection("a")};
  expect_every_prefix_fails(encode([&](PayloadWriter& w) { write_audio_connections(w, list); }), 48, read_connections,
                            {"invalid audio connection count", "invalid audio connection binding count"});
}

}  // namespace
}  // namespace tovel_ui

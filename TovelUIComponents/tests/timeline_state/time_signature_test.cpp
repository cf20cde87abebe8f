#include "components/timeline/state/time_signature.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "components/timeline/state/timeline_state.h"

namespace tovel_ui {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TimeSignaturePoint sig(const char* id, double beat, std::uint16_t n, std::uint16_t d) {
  return TimeSignaturePoint{id, {}, beat, n, d};
}

TEST(TimeSignatureAtBeat, Table) {
  const std::vector<TimeSignaturePoint> points = {sig("a", 0.0, 4, 4), sig("b", 8.0, 3, 4)};
  const std::vector<TimeSignaturePoint> twin = {sig("a", 0.0, 4, 4), sig("b1", 8.0, 3, 4), sig("b2", 8.0, 6, 8)};
  const std::vector<TimeSignaturePoint> late = {sig("late", 4.0, 7, 8), sig("later", 8.0, 5, 4)};
  struct Case {
    const std::vector<TimeSignaturePoint>* points;
    double beat;
    const char* id;
  };
  const Case cases[] = {
      {&points, 7.9999995, "b"},  // within the tolerance
      {&points, 7.99, "a"},
      {&points, 8.0, "b"},
      {&points, 100.0, "b"},
      {&points, -5.0, "a"},
      {&points, kNaN, "a"},
      {&twin, 8.0, "b2"},  // the later of two points at one beat
      {&late, 0.0, "late"},  // before the first point: the first point
      {&late, 5.0, "late"},
      {&late, kInf, "later"},
  };
  for (const Case& c : cases) EXPECT_EQ(time_signature_at_beat(*c.points, c.beat).id, c.id) << c.beat;

  const TimeSignaturePoint implicit = time_signature_at_beat({}, 12.0);
  EXPECT_EQ(implicit, (TimeSignaturePoint{"implicit-4-4", {4}, 0.0, 4, 4}));
}

std::vector<std::string> tempo_ids(const std::vector<TempoPoint>& points) {
  std::vector<std::string> out;
  for (const auto& p : points) out.push_back(p.id);
  return out;
}

TEST(SortTempoPointsByBeat, StableAndNaNKeepsItsPlace) {
  using Ids = std::vector<std::string>;
  struct Case {
    std::vector<double> beats;
    Ids order;
  };
  const Case cases[] = {
      {{4.0, 0.0, 2.0, 0.0}, {"p1", "p3", "p2", "p0"}},
      {{3.0, kNaN, 1.0, 0.0}, {"p0", "p1", "p3", "p2"}},
      {{kNaN, 2.0, 1.0}, {"p0", "p2", "p1"}},
      {{kInf, -kInf, 1.0}, {"p1", "p2", "p0"}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::vector<TempoPoint> points;
    for (std::size_t i = 0; i < c.beats.size(); ++i) points.push_back(TempoPoint{"p" + std::to_string(i), c.beats[i], 120.0, 0});
    sort_tempo_points_by_beat(points);
    EXPECT_EQ(tempo_ids(points), c.order);
  }
}

SongTextEvent chord(const char* id, double beat, const char* text) { return SongTextEvent{id, beat, song_text_kind::Chord{text}}; }
SongTextEvent lyric(const char* id, double beat, const char* text) {
  SongTextEvent e{id, beat, song_text_kind::Lyric{}};
  std::get<song_text_kind::Lyric>(e.kind).text = text;
  return e;
}
SongTextEvent section(const char* id, double beat, const char* title) {
  SongTextEvent e{id, beat, song_text_kind::Section{}};
  std::get<song_text_kind::Section>(e.kind).name = title;
  return e;
}

std::vector<std::string> song_ids(const std::vector<SongTextEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.id);
  return out;
}

TEST(InstallSongTextEvents, FiltersRenamesSortsAndIndexes) {
  TimelineState state;
  state.song_text_revision = 4;
  state.selected_song_text_ids = {"gone", "a:duplicate-2", "c", "a"};
  install_song_text_events(state, {
                                      lyric("a", 2.0, "la"),
                                      chord("a", 2.0, "Am"),
                                      section("a", 2.0, "Verse"),
                                      chord("c", 1.0, "C"),
                                      chord("neg", -1.0, "D"),
                                      chord("nan", kNaN, "E"),
                                      chord("inf", kInf, "F"),
                                      lyric("blank", 3.0, " \t\u00a0"),
                                      section("empty", 3.0, ""),
                                      chord("b", 2.0, "G"),
                                      chord("z", -0.0, "H"),
                                  });
  // a, a:duplicate-2, a:duplicate-3 in input order; at beat 2 the section, then chords by id,
  // then the lyric line.
  EXPECT_EQ(song_ids(state.song_text),
            (std::vector<std::string>{"z", "c", "a:duplicate-3", "a:duplicate-2", "b", "a"}));
  EXPECT_EQ(state.song_text_chord_indices, (std::vector<std::size_t>{0, 1, 3, 4}));
  EXPECT_EQ(state.song_text_section_indices, (std::vector<std::size_t>{2}));
  EXPECT_EQ(state.song_text_lyric_indices, (std::vector<std::size_t>{5}));
  EXPECT_EQ(state.song_text_revision, 5u);
  EXPECT_EQ(state.selected_song_text_ids, (std::vector<std::string>{"a:duplicate-2", "c", "a"}));
}

TEST(InstallSongTextEvents, DuplicateNumbersSkipIdsAlreadySeen) {
  TimelineState state;
  install_song_text_events(state, {chord("a", 0.0, "A"), chord("a:duplicate-2", 1.0, "B"), chord("a", 2.0, "C"),
                                   chord("a", 3.0, "D")});
  EXPECT_EQ(song_ids(state.song_text),
            (std::vector<std::string>{"a", "a:duplicate-2", "a:duplicate-3", "a:duplicate-4"}));
}

TEST(SortSongTextEvents, IdsInByteOrderWithPrefixFirst) {
  std::vector<SongTextEvent> events = {chord("ab", 1.0, "x"), chord("a", 1.0, "x"), chord("B", 1.0, "x"),
                                       chord("é", 1.0, "x"), chord("a", 0.5, "x")};
  sort_song_text_events(events);
  EXPECT_EQ(song_ids(events), (std::vector<std::string>{"a", "B", "a", "ab", "é"}));
}

}  // namespace
}  // namespace tovel_ui

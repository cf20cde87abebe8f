// Reader and import checked against abc2midi, mido, midicsv and csvmidi (see smf_oracle.py).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "common_testing/oracle.h"
#include "common_testing/temp_dir.h"
#include "components/timeline/midi_import/midi_file.h"
#include "components/timeline/midi_import/midi_timeline_import.h"
#include "components/timeline/state/timeline_ids.h"
#include "layout/engine_snapshot/snapshot_builder.h"

namespace tovel_ui {
namespace {

namespace fs = std::filesystem;

std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The smf_dump program of the build that holds this test program.
fs::path find_smf_dump() {
  fs::path dir = fs::read_symlink("/proc/self/exe").parent_path();
  for (int i = 0; i < 4 && !dir.empty(); ++i, dir = dir.parent_path()) {
    if (fs::exists(dir / "bin" / "smf_dump")) return dir / "bin" / "smf_dump";
  }
  return {};
}

struct OracleRun {
  hb::testing::TempDir dir;
  nlohmann::json report;
};

const OracleRun& oracle_run() {
  static OracleRun* run = [] {
    auto* r = new OracleRun;
    for (const char* tool : {"abc2midi", "midicsv", "csvmidi"}) hb::testing::require_tool(tool);
    const fs::path dump = find_smf_dump();
    EXPECT_FALSE(dump.empty()) << "smf_dump is not built next to this test program";
    auto out = hb::testing::run_python(read_text("tests/midi_import/smf_oracle.py"), "",
                                       {r->dir.path().string(), dump.string()});
    r->report = nlohmann::json::parse(out.out, nullptr, false);
    return r;
  }();
  return *run;
}

TEST(SmfOracle, DumpEqualsClipsBuiltFromMidicsv) {
  const auto& report = oracle_run().report;
  ASSERT_TRUE(report.is_object());
  EXPECT_EQ(report["files"].size(), 5u);
  for (const auto& m : report["mismatches"]) {
    ADD_FAILURE() << m["path"].get<std::string>() << "\nwant " << m["want"].dump() << "\ngot  "
                  << m["got"].get<std::string>();
  }
}

TEST(SmfOracle, EveryPrefixIsTruncatedOrReadsFewerTracks) {
  const auto& report = oracle_run().report;
  ASSERT_TRUE(report.is_object());
  std::size_t checked = 0;
  for (const auto& f : report["files"]) {
    const std::string bytes = read_text(f.get<std::string>());
    std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    auto full = parse_midi_bytes(all);
    if (!full) continue;  // the refused inputs
    ++checked;
    for (std::size_t n = 0; n < all.size(); ++n) {
      auto r = parse_midi_bytes(all.first(n));
      if (r) {
        EXPECT_LT(r->size(), full->size()) << f << " prefix " << n;
      } else {
        EXPECT_EQ(r.error().text(), "truncated MIDI chunk") << f << " prefix " << n;
      }
    }
  }
  EXPECT_EQ(checked, 3u);
}

TEST(SmfOracle, DroppedFileBecomesTracksAndClipsOnTheGrid) {
  const auto& report = oracle_run().report;
  ASSERT_TRUE(report.is_object());
  const fs::path file = oracle_run().dir.path() / "voices.mid";
  auto parsed = parse_midi_file(file);
  ASSERT_TRUE(parsed.has_value());

  TimelineState state;
  state.tracks.push_back(make_new_track("track-1", "Audio", {}, kUnityFaderPosition, 0.0f, false, 0, TrackKind::Audio));
  ClipState old;
  old.id = "clip-7";
  old.content = clip_content::Audio{"asset", std::nullopt};
  old.length_beats = 1.0f;
  state.tracks[0].clips.push_back(old);
  state.pixels_per_beat = 40.0f;
  state.snap_enabled = true;
  state.grid_kind = 5;  // one beat

  std::vector<float> lengths;
  for (const auto& c : *parsed) {
    if (!c.notes.empty()) lengths.push_back(c.length);
  }
  trevak::App app;
  auto timeline = app.new_entity<Timeline>("Timeline", Timeline{state, {}, {}});
  const bool imported = timeline.update(app, [&](Timeline& t, trevak::Context<Timeline>& cx) {
    return import_midi_into_timeline(t, file, std::move(*parsed), MidiImportOptions{}, 2.4f * 40.0f, 1e9f, cx);
  });
  ASSERT_TRUE(imported);
  const TimelineState result = timeline.read([](const Timeline& t) { return t.state; });

  // The abc2midi file: a tempo track (discarded) and one track per voice.
  ASSERT_EQ(result.tracks.size(), 3u);
  ASSERT_EQ(lengths.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const TrackState& track = result.tracks[i + 1];
    EXPECT_EQ(track.name, "MIDI " + std::to_string(i + 2));
    EXPECT_EQ(track.kind, TrackKind::Midi);
    ASSERT_EQ(track.clips.size(), 1u);
    const ClipState& clip = track.clips[0];
    EXPECT_EQ(clip.id, "clip-" + std::to_string(8 + i));
    // The first voice has a name event; the second is named after the file and its channel.
    EXPECT_EQ(clip.name, i == 0 ? "Two voices" : "voices Ch 2");
    EXPECT_EQ(clip.start_beat, 2.0f);
    EXPECT_EQ(clip.length_beats, std::max(std::ceil(lengths[i]), 1.0f));
    EXPECT_EQ(track.midi_channel, std::optional<std::uint8_t>(i + 1));
  }

  const auto snapshot = build_engine_project_snapshot(result, SnapshotOptions{}, {});
  const auto& first_beats = report["abc_first_note_beats"];
  ASSERT_EQ(snapshot.midi_clips.size(), 2u);
  ASSERT_EQ(first_beats.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& clip = snapshot.midi_clips[i];
    ASSERT_FALSE(clip.notes.empty());
    const float want = 2.0f + first_beats[i].get<float>();
    EXPECT_EQ(static_cast<float>(clip.start_beat + clip.notes[0].beat), want) << i;
  }
}

}  // namespace
}  // namespace tovel_ui

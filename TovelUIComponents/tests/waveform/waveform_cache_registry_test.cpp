#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common_testing/subprocess.h"
#include "components/timeline/waveform_cache/waveform_cache_registry.h"

namespace tovel_ui {
namespace {

PeakLevel level(std::uint32_t spp, std::size_t pairs) {
  PeakLevel out{spp, {}};
  for (std::size_t i = 0; i < pairs; ++i) out.peaks.push_back({-static_cast<float>(i), static_cast<float>(i)});
  return out;
}

SharedPeakData peaks_of(std::vector<PeakLevel> levels) {
  auto data = std::make_shared<PeakData>();
  data->levels = std::move(levels);
  data->duration_seconds = 2.5;
  data->total_frames = 110250;
  data->sample_rate = 44100;
  data->channels = 2;
  return data;
}

SharedPeakTile tile(std::size_t pairs) { return std::make_shared<const std::vector<PeakPair>>(pairs); }

TEST(WaveformCacheRegistry, StorePublishesTilesOfEveryLevelAndFinishes) {
  WaveformCacheRegistry registry;
  auto peaks = peaks_of({level(512, 8193), level(1024, 8192), level(2048, 3)});
  registry.store_peaks("a", peaks);
  auto entry = registry.entry("a");
  ASSERT_TRUE(entry);
  // No 256 level: the first level is the overview.
  ASSERT_TRUE(entry->overview);
  EXPECT_EQ(*entry->overview, (WaveformOverview{2.5, 110250, 8193, 512, 44100, 2}));
  EXPECT_EQ(entry->expected_tiles, 3u);
  EXPECT_EQ(entry->loaded_tiles, 3u);
  EXPECT_EQ(entry->state, WaveformState(waveform_state::Ready{}));
  EXPECT_EQ(entry->peaks, peaks);
  EXPECT_EQ(registry.lookup("a"), peaks);
  // 512: 4096 + 4096 + 1; 1024: 4096 + 4096; 2048: 3.
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> sizes;
  for (const auto& [key, t] : entry->tiles) sizes[key] = t->size();
  const std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> want = {
      {{512, 0}, 4096}, {{512, 1}, 4096}, {{512, 2}, 1}, {{1024, 0}, 4096}, {{1024, 1}, 4096}, {{2048, 0}, 3}};
  EXPECT_EQ(sizes, want);
  EXPECT_EQ(entry->tiles.at({512, 2})->front().max, 8192.0f);
  // begin, six tiles, finish.
  EXPECT_EQ(entry->revision, 8u);

  // The 256 level is chosen wherever it sits.
  registry.store_peaks("b", peaks_of({level(512, 2), level(256, 4097)}));
  EXPECT_EQ(registry.entry("b")->overview->samples_per_peak, 256u);
  EXPECT_EQ(registry.entry("b")->expected_tiles, 2u);

  // Peaks without levels change nothing.
  registry.store_peaks("c", peaks_of({}));
  EXPECT_FALSE(registry.entry("c"));
}

TEST(WaveformCacheRegistry, ProgressCountsTheOverviewLevel) {
  WaveformCacheRegistry registry;
  registry.add_tile("k", 256, 0, tile(1));
  EXPECT_FALSE(registry.entry("k"));  // no entry: nothing happens

  registry.set_state("k", waveform_state::Pending{});
  auto e = registry.entry("k");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->state, WaveformState(waveform_state::Pending{}));
  EXPECT_EQ(e->revision, 0u);

  registry.begin("k", WaveformOverview{1.0, 44100, 173, 256, 44100, 1}, 4);
  EXPECT_EQ(registry.entry("k")->state, WaveformState(waveform_state::Loading{0.0f}));
  registry.add_tile("k", 256, 0, tile(2));
  EXPECT_EQ(registry.entry("k")->state, WaveformState(waveform_state::Loading{0.25f}));
  registry.add_tile("k", 512, 0, tile(2));  // another level: counted as a change, not as progress
  registry.add_tile("k", 256, 0, tile(3));  // replaces tile 0
  e = registry.entry("k");
  EXPECT_EQ(e->loaded_tiles, 1u);
  EXPECT_EQ(e->tiles.at({256, 0})->size(), 3u);
  EXPECT_EQ(e->revision, 4u);
  registry.add_tile("k", 256, 3, tile(1));
  EXPECT_EQ(registry.entry("k")->state, WaveformState(waveform_state::Loading{0.5f}));

  auto peaks = peaks_of({level(256, 1)});
  registry.finish("k", peaks);
  e = registry.entry("k");
  EXPECT_EQ(e->state, WaveformState(waveform_state::Ready{}));
  EXPECT_EQ(e->loaded_tiles, 4u);
  // Once complete, a further overview tile leaves Ready in place.
  registry.add_tile("k", 256, 1, tile(1));
  EXPECT_EQ(registry.entry("k")->state, WaveformState(waveform_state::Ready{}));

  // A new load starts from no tiles and keeps the previous peaks until it finishes.
  registry.begin("k", WaveformOverview{}, 2);
  e = registry.entry("k");
  EXPECT_TRUE(e->tiles.empty());
  EXPECT_EQ(e->loaded_tiles, 0u);
  EXPECT_EQ(e->state, WaveformState(waveform_state::Loading{0.0f}));
  EXPECT_EQ(registry.lookup("k"), peaks);
}

TEST(WaveformCacheRegistry, TilesWithoutOverviewCountTheirOwnLevel) {
  WaveformCacheRegistry registry;
  registry.set_state("k", waveform_state::Started{0});
  registry.add_tile("k", 1024, 0, tile(1));
  registry.add_tile("k", 1024, 5, tile(1));
  registry.add_tile("k", 2048, 0, tile(1));
  auto e = registry.entry("k");
  EXPECT_EQ(e->loaded_tiles, 1u);
  // No expected count: progress is loaded / 1.
  EXPECT_EQ(e->state, WaveformState(waveform_state::Loading{1.0f}));
  registry.finish("k", peaks_of({level(1024, 1)}));
  EXPECT_EQ(registry.entry("k")->loaded_tiles, 1u);  // no overview: left as it was

  registry.begin("z", WaveformOverview{.samples_per_peak = 256}, 0);
  registry.add_tile("z", 256, 0, tile(1));
  EXPECT_EQ(registry.entry("z")->state, WaveformState(waveform_state::Loading{1.0f}));
  registry.finish("missing", peaks_of({}));
  EXPECT_FALSE(registry.entry("missing"));
  EXPECT_EQ(registry.lookup("missing"), nullptr);
}

TEST(WaveformCacheRegistry, DebugLineOnFinish) {
  if (hb::testing::is_test_child()) {
    WaveformCacheRegistry registry;
    registry.store_peaks("Assets/a.wav", peaks_of({level(256, 5000), level(512, 2500)}));
    registry.set_state("no-overview", waveform_state::Pending{});
    registry.finish("no-overview", peaks_of({level(256, 1)}));
    return;
  }
  hb::testing::ProcessOptions with;
  with.env["HARBEL_WAVEFORM_DEBUG"] = "";
  auto on = hb::testing::run_child_test("WaveformCacheRegistry.DebugLineOnFinish", with);
  ASSERT_TRUE(on.ok()) << on.err;
  EXPECT_NE(on.err.find("[waveform] ready path=Assets/a.wav peaks=5000 chunks=2\n"), std::string::npos) << on.err;
  EXPECT_EQ(on.err.find("no-overview"), std::string::npos);
  hb::testing::ProcessOptions without;
  without.env["HARBEL_WAVEFORM_DEBUG"] = std::nullopt;
  auto off = hb::testing::run_child_test("WaveformCacheRegistry.DebugLineOnFinish", without);
  ASSERT_TRUE(off.ok());
  EXPECT_EQ(off.err.find("[waveform]"), std::string::npos);
}

TEST(WaveformCacheRegistry, ProcessRegistryFunctions) {
  auto peaks = peaks_of({level(256, 10)});
  waveform_cache_set_state("process-key", waveform_state::Pending{});
  waveform_cache_store_peaks("process-key", peaks);
  EXPECT_EQ(waveform_cache_registry_lookup("process-key"), peaks);
  EXPECT_EQ(waveform_cache_registry().entry("process-key")->state, WaveformState(waveform_state::Ready{}));
}

}  // namespace
}  // namespace tovel_ui

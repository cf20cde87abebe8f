// Concurrent stores, state changes and reads of the waveform cache registry.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "components/timeline/waveform_cache/waveform_cache_registry.h"

namespace tovel_ui {
namespace {

SharedPeakData peaks_with(std::size_t pairs, float mark) {
  auto data = std::make_shared<PeakData>();
  for (std::uint32_t spp : {256u, 512u}) {
    PeakLevel level{spp, std::vector<PeakPair>(pairs / (spp / 256), PeakPair{-mark, mark})};
    data->levels.push_back(std::move(level));
  }
  data->total_frames = pairs * 256;
  data->sample_rate = 48000;
  data->channels = 2;
  return data;
}

TEST(WaveformCacheRegistryTsan, ConcurrentStoresAndReads) {
  WaveformCacheRegistry& registry = waveform_cache_registry();
  const std::vector<std::string> keys = {"shared", "a", "b"};
  constexpr int kWriters = 4;
  constexpr int kRounds = 30;
  std::atomic<int> writers_left{kWriters};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      for (int round = 0; round < kRounds; ++round) {
        const std::string& key = keys[static_cast<std::size_t>(round + w) % keys.size()];
        waveform_cache_set_state(key, waveform_state::Pending{});
        waveform_cache_store_peaks(key, peaks_with(4096 * 2 + static_cast<std::size_t>(w), static_cast<float>(w)));
      }
      writers_left.fetch_sub(1);
    });
  }
  std::atomic<int> bad{0};
  for (int r = 0; r < 4; ++r) {
    threads.emplace_back([&] {
      std::vector<std::uint64_t> last_revision(keys.size(), 0);
      while (writers_left.load() > 0) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
          if (auto peaks = waveform_cache_registry_lookup(keys[k])) {
            // Complete peaks are whole and never change once published.
            if (peaks->levels.size() != 2 || peaks->levels[0].peaks.empty()) bad.fetch_add(1);
            const float mark = peaks->levels[0].peaks.front().max;
            for (const auto& pair : peaks->levels[1].peaks) {
              if (pair.max != mark) bad.fetch_add(1);
            }
          }
          if (auto entry = registry.entry(keys[k])) {
            if (entry->revision < last_revision[k]) bad.fetch_add(1);
            last_revision[k] = entry->revision;
            // A finish raises the count to the expected tiles even when a newer load has begun.
            if (entry->loaded_tiles > std::max<std::uint64_t>(entry->expected_tiles, entry->tiles.size())) {
              bad.fetch_add(1);
            }
            for (const auto& [key, tile] : entry->tiles) {
              if (!tile || tile->empty() || tile->size() > kWaveformTilePairs) bad.fetch_add(1);
            }
          }
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(bad.load(), 0);
  for (const auto& key : keys) {
    auto entry = registry.entry(key);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->peaks);
  }
}

}  // namespace
}  // namespace tovel_ui

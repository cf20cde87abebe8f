#include "components/timeline/waveform_cache/waveform_cache_registry.h"

#include <algorithm>

#include "common/logger.h"
#include "common/switches.h"

namespace tovel_ui {

WaveformCacheEntry& WaveformCacheRegistry::entry_locked(std::string_view key) {
  auto it = entries_.find(key);
  if (it == entries_.end()) it = entries_.emplace(std::string(key), WaveformCacheEntry{}).first;
  return it->second;
}

void WaveformCacheRegistry::set_state(std::string_view key, WaveformState state) {
  const std::lock_guard lock(mutex_);
  entry_locked(key).state = std::move(state);
}

void WaveformCacheRegistry::begin(std::string_view key, const WaveformOverview& overview,
                                  std::uint64_t expected_tiles) {
  auto shared = std::make_shared<const WaveformOverview>(overview);
  const std::lock_guard lock(mutex_);
  WaveformCacheEntry& entry = entry_locked(key);
  entry.overview = std::move(shared);
  entry.expected_tiles = expected_tiles;
  entry.loaded_tiles = 0;
  entry.tiles.clear();
  entry.state = waveform_state::Loading{0.0f};
  ++entry.revision;
}

void WaveformCacheRegistry::add_tile(std::string_view key, std::uint32_t samples_per_peak, std::uint32_t tile_index,
                                     SharedPeakTile tile) {
  const std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  WaveformCacheEntry& entry = it->second;
  entry.tiles.insert_or_assign(std::pair{samples_per_peak, tile_index}, std::move(tile));
  ++entry.revision;
  const std::uint64_t counted_level = entry.overview ? entry.overview->samples_per_peak : samples_per_peak;
  std::uint64_t loaded = 0;
  if (counted_level <= UINT32_MAX) {
    const auto level = static_cast<std::uint32_t>(counted_level);
    const auto first = entry.tiles.lower_bound(std::pair{level, std::uint32_t{0}});
    for (auto t = first; t != entry.tiles.end() && t->first.first == level; ++t) ++loaded;
  }
  entry.loaded_tiles = loaded;
  if (!entry.peaks) {
    const float progress =
        static_cast<float>(static_cast<double>(loaded) / static_cast<double>(std::max<std::uint64_t>(entry.expected_tiles, 1)));
    entry.state = waveform_state::Loading{progress};
  }
}

void WaveformCacheRegistry::finish(std::string_view key, SharedPeakData peaks) {
  const std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return;
  WaveformCacheEntry& entry = it->second;
  entry.peaks = std::move(peaks);
  entry.state = waveform_state::Ready{};
  ++entry.revision;
  if (entry.overview) {
    entry.loaded_tiles = std::max(entry.expected_tiles, entry.loaded_tiles);
    if (hb::env_flag_each_use("HARBEL_WAVEFORM_DEBUG")) {
      hb::log_line("waveform", "ready", hb::field("path", key), hb::field("peaks", entry.overview->peak_count),
                   hb::field("chunks", entry.expected_tiles));
    }
  }
}

void WaveformCacheRegistry::store_peaks(std::string_view key, SharedPeakData peaks) {
  if (!peaks || peaks->levels.empty()) return;
  const PeakLevel* chosen = &peaks->levels.front();
  for (const auto& level : peaks->levels) {
    if (level.samples_per_peak == 256) {
      chosen = &level;
      break;
    }
  }
  WaveformOverview overview;
  overview.duration_seconds = peaks->duration_seconds;
  overview.total_frames = peaks->total_frames;
  overview.sample_rate = peaks->sample_rate;
  overview.channels = peaks->channels;
  overview.peak_count = chosen->peaks.size();
  overview.samples_per_peak = chosen->samples_per_peak;
  begin(key, overview, (overview.peak_count + kWaveformTilePairs - 1) / kWaveformTilePairs);
  for (const auto& level : peaks->levels) {
    const std::size_t count = level.peaks.size();
    for (std::size_t i = 0; i * kWaveformTilePairs < count; ++i) {
      const auto from = level.peaks.begin() + static_cast<std::ptrdiff_t>(i * kWaveformTilePairs);
      const auto to = level.peaks.begin() + static_cast<std::ptrdiff_t>(std::min(count, (i + 1) * kWaveformTilePairs));
      add_tile(key, level.samples_per_peak, static_cast<std::uint32_t>(i),
               std::make_shared<const std::vector<PeakPair>>(from, to));
    }
  }
  finish(key, std::move(peaks));
}

SharedPeakData WaveformCacheRegistry::lookup(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return nullptr;
  return it->second.peaks;
}

std::optional<WaveformCacheEntry> WaveformCacheRegistry::entry(std::string_view key) const {
  const std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second;
}

WaveformCacheRegistry& waveform_cache_registry() {
  static WaveformCacheRegistry registry;
  return registry;
}

void waveform_cache_set_state(std::string_view key, WaveformState state) {
  waveform_cache_registry().set_state(key, std::move(state));
}
void waveform_cache_begin(std::string_view key, const WaveformOverview& overview, std::uint64_t expected_tiles) {
  waveform_cache_registry().begin(key, overview, expected_tiles);
}
void waveform_cache_add_tile(std::string_view key, std::uint32_t samples_per_peak, std::uint32_t tile_index,
                             SharedPeakTile tile) {
  waveform_cache_registry().add_tile(key, samples_per_peak, tile_index, std::move(tile));
}
void waveform_cache_finish(std::string_view key, SharedPeakData peaks) {
  waveform_cache_registry().finish(key, std::move(peaks));
}
void waveform_cache_store_peaks(std::string_view key, SharedPeakData peaks) {
  waveform_cache_registry().store_peaks(key, std::move(peaks));
}
SharedPeakData waveform_cache_registry_lookup(std::string_view key) { return waveform_cache_registry().lookup(key); }

}  // namespace tovel_ui

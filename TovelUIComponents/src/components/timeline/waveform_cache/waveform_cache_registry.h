#pragma once
// Process-wide store of waveform peaks, published tile by tile while they arrive.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "components/timeline/waveform_cache/peak_data.h"
#include "components/timeline/waveform_cache/waveform_state.h"

namespace tovel_ui {

inline constexpr std::size_t kWaveformTilePairs = 4096;

using SharedPeakTile = std::shared_ptr<const std::vector<PeakPair>>;

struct WaveformOverview {
  double duration_seconds = 0.0;
  std::uint64_t total_frames = 0;
  std::uint64_t peak_count = 0;
  std::uint64_t samples_per_peak = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
  bool operator==(const WaveformOverview&) const = default;
};

struct WaveformCacheEntry {
  WaveformState state = waveform_state::Idle{};
  // Keyed by (samples per peak, tile index).
  std::map<std::pair<std::uint32_t, std::uint32_t>, SharedPeakTile> tiles;
  std::shared_ptr<const WaveformOverview> overview;
  std::uint64_t expected_tiles = 0;
  std::uint64_t loaded_tiles = 0;
  SharedPeakData peaks;
  std::uint64_t revision = 0;
};

// One map behind one mutex; entries are never removed. Every operation holds the lock for its
// whole duration and calls nothing outside but the debug line of finish.
class WaveformCacheRegistry {
 public:
  void set_state(std::string_view key, WaveformState state);
  void begin(std::string_view key, const WaveformOverview& overview, std::uint64_t expected_tiles);
  void add_tile(std::string_view key, std::uint32_t samples_per_peak, std::uint32_t tile_index, SharedPeakTile tile);
  void finish(std::string_view key, SharedPeakData peaks);
  // begin, one add_tile per 4096 pairs of every level, finish; each step locks by itself.
  void store_peaks(std::string_view key, SharedPeakData peaks);
  SharedPeakData lookup(std::string_view key) const;
  // A copy of the entry (tiles and peaks shared) for views and tests.
  std::optional<WaveformCacheEntry> entry(std::string_view key) const;

 private:
  WaveformCacheEntry& entry_locked(std::string_view key);

  mutable std::mutex mutex_;
  std::map<std::string, WaveformCacheEntry, std::less<>> entries_;
};

// The process's registry, created on first use.
WaveformCacheRegistry& waveform_cache_registry();

void waveform_cache_set_state(std::string_view key, WaveformState state);
void waveform_cache_begin(std::string_view key, const WaveformOverview& overview, std::uint64_t expected_tiles);
void waveform_cache_add_tile(std::string_view key, std::uint32_t samples_per_peak, std::uint32_t tile_index,
                             SharedPeakTile tile);
void waveform_cache_finish(std::string_view key, SharedPeakData peaks);
void waveform_cache_store_peaks(std::string_view key, SharedPeakData peaks);
SharedPeakData waveform_cache_registry_lookup(std::string_view key);

}  // namespace tovel_ui

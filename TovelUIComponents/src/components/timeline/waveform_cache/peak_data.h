#pragma once
// In-memory waveform peaks of one audio file, shared read-only once built.
#include <cstdint>
#include <memory>
#include <vector>

namespace tovel_ui {

struct PeakPair {
  float min = 0.0f;
  float max = 0.0f;
};

struct PeakLevel {
  std::uint32_t samples_per_peak = 0;
  std::vector<PeakPair> peaks;
};

struct PeakData {
  std::vector<PeakLevel> levels;
  double duration_seconds = 0.0;
  std::uint64_t total_frames = 0;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
};

using SharedPeakData = std::shared_ptr<const PeakData>;

// Size and modification time (nanoseconds since 1970) of the audio file the peaks were made from;
// (0, 0) means unknown.
struct SourceStamp {
  std::uint64_t size = 0;
  std::uint64_t modified_nanos = 0;
  bool operator==(const SourceStamp&) const = default;
};

}  // namespace tovel_ui

#pragma once
// Nine-level min/max peaks of an audio file, filled in one pass over its frames.
#include <array>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "audio_file/audio_file.h"
#include "common/result.h"
#include "components/timeline/waveform_cache/peak_data.h"
#include "engine/engine_error.h"

namespace tovel_ui {

inline constexpr std::size_t kPeakLevelCount = 9;
inline constexpr std::array<std::uint32_t, kPeakLevelCount> kPeakLevelSizes = {256,  512,  1024,  2048, 4096,
                                                                               8192, 16384, 32768, 65536};

// Accumulates one value per frame (the channel average) into the nine levels. A block's min and
// max start at 0.0; a NaN value is counted but changes neither. Each coarser level is built from
// the two finer pairs it spans, which gives the same pairs as scanning the frames again since
// min and max are exact.
class PeakAccumulator {
 public:
  // Reserves frames / samples_per_peak + 1 pairs per level.
  explicit PeakAccumulator(std::uint64_t expected_frames);

  void push(float v) {
    if (v < min_) min_ = v;
    if (v > max_) max_ = v;
    if (++count_ == kPeakLevelSizes[0]) close_finest();
  }

  // The same as push() for each of `n` values in order.
  void push_values(const float* values, std::size_t n);

  // Closes every open block and returns the levels, finest first.
  std::vector<PeakLevel> finish() &&;

 private:
  struct Open {
    float min = 0.0f;
    float max = 0.0f;
    std::uint32_t halves = 0;
  };
  void close_finest();
  void emit(std::size_t level, PeakPair pair);

  float min_ = 0.0f;
  float max_ = 0.0f;
  std::uint32_t count_ = 0;
  std::array<Open, kPeakLevelCount> open_{};
  std::vector<PeakLevel> levels_;
};

struct AudioPeaks {
  tovel_engine::AudioFileInfo info;  // frames: the larger of the probed and the scanned count
  std::vector<PeakLevel> levels;     // the nine levels of kPeakLevelSizes

  PeakData to_peak_data() const;
};

// Reads the audio file once: WAV and RAUF are streamed from disk in 1 MiB pieces, other formats
// are decoded whole (refused above 256 MiB). Failures are native engine errors.
hb::Result<AudioPeaks, tovel_engine::EngineError> generate_audio_peaks(
    const std::filesystem::path& path,
    const tovel_engine::RaufHeaderReader& rauf = tovel_engine::default_rauf_header_reader());

}  // namespace tovel_ui

// Peaks of sox-made WAV files against numpy's float32 computation over soundfile's samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common_testing/oracle.h"
#include "common_testing/subprocess.h"
#include "common_testing/temp_dir.h"
#include "components/timeline/waveform_cache/peak_file.h"
#include "components/timeline/waveform_cache/peak_generation.h"

namespace tovel_ui {
namespace {

using hb::testing::run_process;
using hb::testing::TempDir;

// Prints, per file, its frame count and then one line per level: samples per peak followed by
// the min and max of every pair as float32 bit patterns.
constexpr const char* kOracle = R"PY(
import sys
import numpy as np
import soundfile as sf
for path in sys.argv[1:]:
    x, _ = sf.read(path, dtype='float32', always_2d=True)
    x = np.clip(x, np.float32(-1), np.float32(1))
    channels = x.shape[1]
    s = np.zeros(x.shape[0], dtype=np.float32)
    for c in range(channels):
        s = s + x[:, c]
    v = np.clip(s / np.float32(max(channels, 1)), np.float32(-1), np.float32(1)).astype(np.float32)
    print(path, len(v))
    for k in range(9):
        spp = 256 << k
        starts = np.arange(0, len(v), spp)
        mins = np.fmin(np.fmin.reduceat(v, starts), np.float32(0)) + np.float32(0)
        maxs = np.fmax(np.fmax.reduceat(v, starts), np.float32(0)) + np.float32(0)
        pairs = np.empty(2 * len(starts), dtype=np.float32)
        pairs[0::2] = mins
        pairs[1::2] = maxs
        print(spp, ' '.join('%08x' % b for b in pairs.view(np.uint32)))
)PY";

struct Expected {
  std::uint64_t frames = 0;
  std::vector<PeakLevel> levels;
};

std::map<std::string, Expected> run_oracle(const std::vector<std::string>& paths) {
  auto result = hb::testing::run_python(kOracle, {}, paths);
  std::map<std::string, Expected> out;
  std::istringstream lines(result.out);
  std::string line;
  std::string current;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string first;
    words >> first;
    if (!first.empty() && first[0] == '/') {
      current = first;
      words >> out[current].frames;
      continue;
    }
    PeakLevel level{static_cast<std::uint32_t>(std::stoul(first)), {}};
    std::string a, b;
    while (words >> a >> b) {
      level.peaks.push_back({std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(a, nullptr, 16))),
                             std::bit_cast<float>(static_cast<std::uint32_t>(std::stoul(b, nullptr, 16)))});
    }
    out[current].levels.push_back(std::move(level));
  }
  return out;
}

// Distance in units in the last place; equal zeros of either sign are 0 apart.
std::uint32_t ulps(float a, float b) {
  if (a == b) return 0;
  auto key = [](float f) {
    const auto u = std::bit_cast<std::int32_t>(f);
    return u < 0 ? std::int64_t{INT32_MIN} - u : std::int64_t{u};
  };
  const std::int64_t d = key(a) - key(b);
  return static_cast<std::uint32_t>(d < 0 ? -d : d);
}

void sox(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"sox", "-R"};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = run_process(argv);
  ASSERT_TRUE(r.ok()) << r.err;
}

TEST(PeakOracle, LevelsEqualNumpyAndFilesRoundTrip) {
  ASSERT_TRUE(hb::testing::require_tool("sox"));
  ASSERT_TRUE(hb::testing::require_tool("head"));
  TempDir dir;
  auto at = [&](const char* name) { return (dir / name).string(); };
  struct Fixture {
    const char* name;
    std::vector<std::string> make;  // sox arguments before the output name
    std::vector<std::string> synth;
  } fixtures[] = {
      {"u8.wav", {"-n", "-r", "22050", "-b", "8", "-c", "1"}, {"synth", "1.1", "sine", "300", "gain", "-1"}},
      {"s16.wav", {"-n", "-r", "44100", "-b", "16", "-c", "2"}, {"synth", "0.7", "sine", "440", "whitenoise"}},
      {"s24.wav", {"-n", "-r", "48000", "-b", "24", "-c", "2"}, {"synth", "0.9", "pinknoise", "sine", "50"}},
      {"s32.wav", {"-n", "-r", "48000", "-b", "32", "-c", "1"}, {"synth", "0.8", "whitenoise", "gain", "-3"}},
      {"f32.wav", {"-n", "-r", "44100", "-e", "floating-point", "-b", "32", "-c", "2"},
       {"synth", "0.6", "sine", "1000", "brownnoise"}},
      {"mono300.wav", {"-n", "-r", "8000", "-b", "16", "-c", "1"}, {"synth", "300s", "sine", "100"}},
      {"stereo3s.wav", {"-n", "-r", "44100", "-b", "16", "-c", "2"}, {"synth", "3.3", "sine", "220", "sine", "330"}},
      {"three.wav", {"-n", "-r", "32000", "-b", "16", "-c", "3"},
       {"synth", "1.3", "sine", "100", "whitenoise", "square", "60"}},
      // 9-byte frames over several 1 MiB reads, which do not end on a frame boundary.
      {"big.wav", {"-n", "-r", "44100", "-b", "24", "-c", "3"},
       {"synth", "9.5", "sine", "80", "pinknoise", "sawtooth", "120"}},
  };
  std::vector<std::string> paths;
  for (const auto& f : fixtures) {
    std::vector<std::string> args = f.make;
    args.push_back(at(f.name));
    args.insert(args.end(), f.synth.begin(), f.synth.end());
    sox(args);
    paths.push_back(at(f.name));
  }
  ASSERT_GT(std::filesystem::file_size(at("big.wav")), 1u << 20);
  // Cut in the middle of a frame; the header still declares the whole length.
  auto cut = run_process({"sh", "-c", "head -c 300001 '" + at("stereo3s.wav") + "' > '" + at("cut.wav") + "'"});
  ASSERT_TRUE(cut.ok()) << cut.err;
  paths.push_back(at("cut.wav"));

  const auto expected = run_oracle(paths);
  ASSERT_EQ(expected.size(), paths.size());
  for (const auto& path : paths) {
    SCOPED_TRACE(path);
    auto peaks = generate_audio_peaks(path);
    ASSERT_TRUE(peaks) << peaks.error().message();
    const Expected& want = expected.at(path);
    if (path == at("cut.wav")) {
      EXPECT_EQ(peaks->info.frames, static_cast<std::uint64_t>(3.3 * 44100 + 0.5));
      EXPECT_EQ(want.frames, (300001u - 44u) / 4u);
    } else {
      EXPECT_EQ(peaks->info.frames, want.frames);
    }
    ASSERT_EQ(peaks->levels.size(), want.levels.size());
    std::uint32_t worst = 0;
    for (std::size_t i = 0; i < want.levels.size(); ++i) {
      ASSERT_EQ(peaks->levels[i].samples_per_peak, want.levels[i].samples_per_peak);
      ASSERT_EQ(peaks->levels[i].peaks.size(), want.levels[i].peaks.size()) << "level " << i;
      for (std::size_t k = 0; k < want.levels[i].peaks.size(); ++k) {
        worst = std::max({worst, ulps(peaks->levels[i].peaks[k].min, want.levels[i].peaks[k].min),
                          ulps(peaks->levels[i].peaks[k].max, want.levels[i].peaks[k].max)});
      }
    }
    EXPECT_LE(worst, 1u);

    // Written and read back equal, then stale once the source's time changes.
    const PeakData data = peaks->to_peak_data();
    const auto stamp = source_stamp_of(path);
    ASSERT_TRUE(stamp);
    const auto peak_path = peak_cache_path(dir.path(), std::filesystem::path(path).filename().string());
    ASSERT_TRUE(write_peak_file(peak_path, "asset", data, *stamp));
    auto back = read_peak_file(peak_path, "asset", source_stamp_of(path));
    ASSERT_TRUE(back) << back.error().message();
    ASSERT_EQ(back->levels.size(), data.levels.size());
    for (std::size_t i = 0; i < data.levels.size(); ++i) {
      ASSERT_EQ(back->levels[i].peaks.size(), data.levels[i].peaks.size());
      EXPECT_EQ(0, std::memcmp(back->levels[i].peaks.data(), data.levels[i].peaks.data(),
                               data.levels[i].peaks.size() * sizeof(PeakPair)));
    }
    EXPECT_EQ(back->total_frames, data.total_frames);
    EXPECT_EQ(back->duration_seconds, data.duration_seconds);

    auto touched = run_process({"touch", "-d", "@981173106.25", path});
    ASSERT_TRUE(touched.ok()) << touched.err;
    auto stale = read_peak_file(peak_path, "asset", source_stamp_of(path));
    ASSERT_FALSE(stale);
    EXPECT_EQ(stale.error().message(), "source changed: peaks built for size=" + std::to_string(stamp->size) +
                                           " mtime=" + std::to_string(stamp->modified_nanos) + " but file is size=" +
                                           std::to_string(stamp->size) + " mtime=981173106250000000");
  }
}

}  // namespace
}  // namespace tovel_ui

// Nine-level peaks of a 10-minute stereo 24-bit WAV against `sox FILE -n stat` on the same file.
// Figure: peak generation time / sox time, target <= 0.5.
#include <benchmark/benchmark.h>

#include "harbel_bench/bench_support.h"
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "components/timeline/waveform_cache/peak_generation.h"

extern char** environ;

namespace {

constexpr std::uint32_t kRate = 44100;
constexpr std::uint32_t kFrames = kRate * 600;

std::filesystem::path g_wav;

void put(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

// A sine pair with noise, written in 1 s pieces.
void write_wav(const std::filesystem::path& path) {
  std::ofstream f(path, std::ios::binary);
  const std::uint32_t data = kFrames * 6;
  std::string header = "RIFF";
  put(header, 36 + data, 4);
  header += "WAVEfmt ";
  put(header, 16, 4);
  put(header, 1, 2);
  put(header, 2, 2);
  put(header, kRate, 4);
  put(header, kRate * 6, 4);
  put(header, 6, 2);
  put(header, 24, 2);
  header += "data";
  put(header, data, 4);
  f.write(header.data(), static_cast<std::streamsize>(header.size()));
  std::mt19937 rng(11);
  std::string piece;
  for (std::uint32_t frame = 0; frame < kFrames; ++frame) {
    const double t = static_cast<double>(frame) / kRate;
    const double l = 0.6 * std::sin(2 * M_PI * 220 * t) + 0.1 * (static_cast<double>(rng() % 2001) / 1000.0 - 1.0);
    const double r = 0.5 * std::sin(2 * M_PI * 331 * t) + 0.1 * (static_cast<double>(rng() % 2001) / 1000.0 - 1.0);
    put(piece, static_cast<std::uint32_t>(static_cast<std::int32_t>(l * 8388607.0)), 3);
    put(piece, static_cast<std::uint32_t>(static_cast<std::int32_t>(r * 8388607.0)), 3);
    if (piece.size() >= kRate * 6) {
      f.write(piece.data(), static_cast<std::streamsize>(piece.size()));
      piece.clear();
    }
  }
  f.write(piece.data(), static_cast<std::streamsize>(piece.size()));
}

bool run_sox_stat(const std::filesystem::path& path) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string file = path.string();
  char sox[] = "sox";
  char null_out[] = "-n";
  char stat[] = "stat";
  char* argv[] = {sox, file.data(), null_out, stat, nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "sox", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void BM_GenerateAudioPeaks(benchmark::State& state) {
  std::uint64_t frames = 0;
  for (auto _ : state) {
    auto peaks = tovel_ui::generate_audio_peaks(g_wav);
    if (!peaks) {
      state.SkipWithError(peaks.error().message().c_str());
      return;
    }
    frames = peaks->info.frames;
    benchmark::DoNotOptimize(peaks->levels.data());
  }
  state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_GenerateAudioPeaks)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SoxStat(benchmark::State& state) {
  for (auto _ : state) {
    if (!run_sox_stat(g_wav)) {
      state.SkipWithError("sox FILE -n stat failed");
      return;
    }
  }
}
BENCHMARK(BM_SoxStat)->Unit(benchmark::kMillisecond)->UseRealTime();


}  // namespace

int main(int argc, char** argv) {
  if (!hb::bench::initialize_repeated(argc, argv, 5)) return 1;

  char dir_template[] = "/tmp/bench_peaks_XXXXXX";
  if (mkdtemp(dir_template) == nullptr) return 1;
  const std::filesystem::path dir = dir_template;
  g_wav = dir / "ten_minutes.wav";
  write_wav(g_wav);
  std::printf("file: %s, %u frames of stereo 24-bit at %u Hz (%.1f MB)\n", g_wav.c_str(), kFrames, kRate,
              static_cast<double>(std::filesystem::file_size(g_wav)) / 1e6);

  hb::bench::MedianTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double value = reporter.time("BM_GenerateAudioPeaks");
  const double reference = reporter.time("BM_SoxStat");
  hb::bench::print_figure("peaks", "ms", value, "sox stat", reference, value / reference, hb::bench::Goal::AtMost,
                          0.5);
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}

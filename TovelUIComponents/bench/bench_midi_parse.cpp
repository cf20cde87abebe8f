// parse_midi_file on a 5 MB Standard MIDI File against mido.MidiFile (Debian's Python) reading the
// same file, timed inside the interpreter. Figure: mido time / our time, target >= 30.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "components/timeline/midi_import/midi_file.h"
#include "harbel_bench/bench_support.h"

namespace {

constexpr std::size_t kTargetBytes = 5u * 1000u * 1000u;
constexpr int kTracks = 16;

std::filesystem::path g_file;

void put_u32(std::string& b, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>(v >> s));
}
void put_vlq(std::string& b, std::uint32_t v) {
  char tmp[5];
  int n = 0;
  tmp[n++] = static_cast<char>(v & 0x7F);
  while (v >>= 7) tmp[n++] = static_cast<char>(0x80 | (v & 0x7F));
  while (n) b.push_back(tmp[--n]);
}

// A format 1 file of 16 tracks: chords with running status, control changes, bends, pressure,
// a few SysEx messages and markers.
void write_smf(const std::filesystem::path& path) {
  std::mt19937 rng(7);
  std::string out = "MThd";
  put_u32(out, 6);
  out += std::string("\x00\x01", 2);
  out.push_back(0);
  out.push_back(static_cast<char>(kTracks));
  out += std::string("\x01\xE0", 2);  // 480 ticks per quarter note
  const std::size_t per_track = kTargetBytes / kTracks;
  for (int t = 0; t < kTracks; ++t) {
    std::string body;
    const char ch = static_cast<char>(t % 16);
    std::string name = "Track " + std::to_string(t);
    body += std::string("\x00\xFF\x03", 3);
    body.push_back(static_cast<char>(name.size()));
    body += name;
    std::uint32_t step = 0;
    while (body.size() < per_track) {
      const int key = 36 + static_cast<int>(rng() % 48);
      put_vlq(body, 60 + rng() % 120);
      body.push_back(static_cast<char>(0x90 | ch));
      body.push_back(static_cast<char>(key));
      body.push_back(static_cast<char>(1 + rng() % 126));
      for (int k = 1; k < 3; ++k) {  // running status
        put_vlq(body, 0);
        body.push_back(static_cast<char>(key + 4 * k));
        body.push_back(static_cast<char>(1 + rng() % 126));
      }
      for (int c = 0; c < 4; ++c) {
        put_vlq(body, 10 + rng() % 30);
        body.push_back(static_cast<char>(0xB0 | ch));
        body.push_back(static_cast<char>(c == 0 ? 1 : c == 1 ? 7 : c == 2 ? 11 : 64));
        body.push_back(static_cast<char>(rng() % 128));
      }
      put_vlq(body, 5);
      body.push_back(static_cast<char>(0xE0 | ch));
      body.push_back(static_cast<char>(rng() % 128));
      body.push_back(static_cast<char>(rng() % 128));
      put_vlq(body, 5);
      body.push_back(static_cast<char>(0xD0 | ch));
      body.push_back(static_cast<char>(rng() % 128));
      for (int k = 0; k < 3; ++k) {
        put_vlq(body, k == 0 ? 200 + rng() % 200 : 0);
        body.push_back(static_cast<char>(k == 0 ? (0x80 | ch) : (0x90 | ch)));  // note-off, then velocity-0 ons
        body.push_back(static_cast<char>(key + 4 * k));
        body.push_back(0);
      }
      if (++step % 500 == 0) {
        body += std::string("\x00\xF0\x05\x7E\x7F\x09\x01\xF7", 8);
        body += std::string("\x00\xFF\x06\x04Mark", 8);
      }
    }
    body += std::string("\x00\xFF\x2F\x00", 4);
    out += "MTrk";
    put_u32(out, static_cast<std::uint32_t>(body.size()));
    out += body;
  }
  std::ofstream(path, std::ios::binary).write(out.data(), static_cast<std::streamsize>(out.size()));
}

void BM_ParseMidiFile(benchmark::State& state) {
  std::size_t notes = 0;
  for (auto _ : state) {
    auto clips = tovel_ui::parse_midi_file(g_file);
    if (!clips) {
      state.SkipWithError("parse_midi_file refused the file");
      return;
    }
    notes = tovel_ui::summarize_midi_import(*clips).note_count;
    benchmark::DoNotOptimize(clips->data());
  }
  state.counters["notes"] = static_cast<double>(notes);
}
BENCHMARK(BM_ParseMidiFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// mido's own parse time, measured inside the interpreter (start-up left out).
void BM_MidoMidiFile(benchmark::State& state) {
  const std::string cmd = "/usr/bin/python3 -c 'import sys, time, mido\n"
                          "t = time.perf_counter(); mido.MidiFile(sys.argv[1]); print(time.perf_counter() - t)' " +
                          g_file.string();
  for (auto _ : state) {
    std::FILE* p = ::popen(cmd.c_str(), "r");
    double seconds = -1.0;
    if (p == nullptr || std::fscanf(p, "%lf", &seconds) != 1) seconds = -1.0;
    const int rc = p ? ::pclose(p) : -1;
    if (rc != 0 || seconds <= 0.0) {
      state.SkipWithError("mido.MidiFile failed (is python3-mido installed?)");
      return;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_MidoMidiFile)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (!hb::bench::initialize_repeated(argc, argv, 3)) return 1;

  char dir_template[] = "/tmp/bench_midi_XXXXXX";
  if (mkdtemp(dir_template) == nullptr) return 1;
  const std::filesystem::path dir = dir_template;
  g_file = dir / "five_mb.mid";
  write_smf(g_file);
  std::printf("file: %s (%.2f MB, %d tracks)\n", g_file.c_str(),
              static_cast<double>(std::filesystem::file_size(g_file)) / 1e6, kTracks);

  hb::bench::MedianTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double value = reporter.time("BM_ParseMidiFile");
  const double reference = reporter.time("BM_MidoMidiFile");
  hb::bench::print_figure("midi parse", "ms", value, "mido.MidiFile", reference, value > 0 ? reference / value : 0.0,
                          hb::bench::Goal::AtLeast, 30.0);
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}

// Project file figures, each against a reference measured in the same run:
//   open (read, CRC, decode, install) of 200 tracks, 2,000 clips and 100,000 notes against reading
//   the same file and computing its CRC-32: target at most 4x;
//   saving the unchanged session against writing and flushing the same number of bytes: target
//   at most 1.5x.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/crc32.h"
#include "components/timeline/state/timeline_state.h"
#include "project/format/project_document.h"
#include "project/io/project_file.h"
#include "project/model_install.h"

namespace {

namespace fs = std::filesystem;

fs::path g_file;
fs::path g_plain;
tovel_ui::ProjectDocument g_document;

tovel_ui::ProjectDocument big_session() {
  tovel_ui::ProjectDocument d;
  d.project_id = "bench";
  d.project_name = "Bench";
  for (int t = 0; t < 200; ++t) {
    tovel_ui::ProjectTrack track;
    track.id = "track-" + std::to_string(t);
    track.name = "Track " + std::to_string(t);
    track.kind = tovel_ui::TrackKind::Midi;
    track.color = "#336699";
    for (int c = 0; c < 10; ++c) {
      tovel_ui::ProjectClip clip;
      clip.id = "clip-" + std::to_string(t * 10 + c);
      clip.name = "Clip";
      clip.start_beat = c * 16.0;
      clip.length_beats = 16.0;
      tovel_ui::project_clip_content::Midi midi;
      for (int n = 0; n < 50; ++n) {
        tovel_ui::ProjectNote note;
        note.pitch = static_cast<std::uint8_t>(36 + (n * 7) % 48);
        note.start_beat = static_cast<float>(n) * 0.25f;
        note.length_beats = 0.25f;
        note.id = static_cast<std::uint64_t>(1 + (t * 10 + c) * 50 + n);
        midi.notes.push_back(note);
      }
      clip.content = std::move(midi);
      track.clips.push_back(std::move(clip));
    }
    d.tracks.push_back(std::move(track));
  }
  return d;
}

void BM_OpenProject(benchmark::State& state) {
  for (auto _ : state) {
    auto document = tovel_ui::read_project_file(g_file);
    if (!document) state.SkipWithError("open failed");
    tovel_ui::TimelineState timeline;
    auto notices = tovel_ui::timeline_state_from_project(*document, timeline);
    benchmark::DoNotOptimize(timeline.tracks.data());
    benchmark::DoNotOptimize(notices.data());
  }
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->UseRealTime();

// Breakdown of the open and the save: decoding and encoding alone.
void BM_DecodeOnly(benchmark::State& state) {
  const auto payload = tovel_ui::encode_project_payload(g_document);
  for (auto _ : state) {
    auto document = tovel_ui::decode_project_payload(payload, 48);
    benchmark::DoNotOptimize(document->tracks.data());
  }
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeOnly(benchmark::State& state) {
  for (auto _ : state) {
    auto payload = tovel_ui::encode_project_payload(g_document);
    benchmark::DoNotOptimize(payload.data());
  }
}
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadAndCrc(benchmark::State& state) {
  std::vector<std::uint8_t> buffer;
  for (auto _ : state) {
    buffer.resize(fs::file_size(g_file));
    const int fd = ::open(g_file.c_str(), O_RDONLY);
    std::size_t got = 0;
    while (got < buffer.size()) {
      const ssize_t n = ::read(fd, buffer.data() + got, buffer.size() - got);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(hb::crc32(std::span<const std::uint8_t>(buffer)));
  }
}
BENCHMARK(BM_ReadAndCrc)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveUnchanged(benchmark::State& state) {
  for (auto _ : state) {
    if (!tovel_ui::write_project_file(g_document, g_file)) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteAndFsync(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes(fs::file_size(g_file), 0x5A);
  for (auto _ : state) {
    const int fd = ::open(g_plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
  }
}
BENCHMARK(BM_WriteAndFsync)->Unit(benchmark::kMillisecond)->UseRealTime();

class Collect : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      const std::string name = r.run_name.function_name;
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Iteration && !medians_.count(name)) times_[name] = r.GetAdjustedRealTime();
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times_[name] = r.GetAdjustedRealTime();
        medians_[name] = true;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double time(const std::string& name) const {
    const auto it = times_.find(name);
    return it == times_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> times_;
  std::map<std::string, bool> medians_;
};

void report(const char* what, double value, double reference, double target) {
  if (value <= 0 || reference <= 0) return;
  const double ratio = value / reference;
  std::printf("%s: value %.2f ms, reference %.2f ms, ratio %.2fx, target <= %.1fx (%s)\n", what, value, reference,
              ratio, target, ratio <= target ? "met" : "MISSED");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args = {argv[0]};
  char repetitions[] = "--benchmark_repetitions=3";
  char aggregates[] = "--benchmark_report_aggregates_only=true";
  args.insert(args.end(), {repetitions, aggregates});
  args.insert(args.end(), argv + 1, argv + argc);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  char dir_template[] = "/tmp/bench_project_XXXXXX";
  if (mkdtemp(dir_template) == nullptr) return 1;
  const fs::path dir = dir_template;
  g_file = dir / "session" / "song.hbs";
  g_plain = dir / "plain.bin";
  // The save and open log a line per step; keep them out of the figures' output.
  const int saved_stderr = ::dup(2);
  const int devnull = ::open("/dev/null", O_WRONLY);
  ::dup2(devnull, 2);
  g_document = big_session();
  if (!tovel_ui::write_project_file(g_document, g_file)) return 1;
  std::printf("file: %s (%.2f MB)\n", g_file.c_str(), static_cast<double>(fs::file_size(g_file)) / 1e6);

  Collect reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  ::dup2(saved_stderr, 2);
  report("project open", reporter.time("BM_OpenProject"), reporter.time("BM_ReadAndCrc"), 4.0);
  report("unchanged save", reporter.time("BM_SaveUnchanged"), reporter.time("BM_WriteAndFsync"), 1.5);
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}

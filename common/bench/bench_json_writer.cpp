// JsonWriter on a ~10 MB project-snapshot-shaped tree (tracks, clips, notes with floats and
// strings) against nlohmann-json dump() of the same tree.
// Figure: speed-up dump() time / JsonWriter time, target >= 3.
#include <benchmark/benchmark.h>

#include "harbel_bench/bench_support.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/json_writer.h"

namespace {

struct Note {
  int pitch;
  float velocity;
  double start;
  double length;
  bool muted;
};
struct Clip {
  std::string id;
  std::string name;
  double start;
  double length;
  float gain;
  std::vector<Note> notes;
};
struct Track {
  std::string id;
  std::string name;
  std::string color;
  float gain;
  float pan;
  bool muted;
  std::vector<Clip> clips;
};
struct Project {
  std::string name;
  double tempo;
  std::uint64_t revision;
  std::vector<Track> tracks;
};

Project make_project() {
  std::mt19937_64 rng(0x50A9);
  auto unit = [&] { return static_cast<double>(rng() >> 11) * 0x1.0p-53; };
  static const char* const names[] = {"Lead", "Bass \"sub\"", "Pads – wide", "Drums\\Kit", "Vox\tdouble",
                                      "Strings", "Keys é", "FX 🎵"};
  Project p{"Song of the \"week\" – draft 3", 123.5, 42, {}};
  for (int t = 0; t < 64; ++t) {
    Track track{"track-" + std::to_string(1000 + t), names[t % 8], "#3a7bd5", static_cast<float>(unit()),
                static_cast<float>(unit() * 2 - 1), t % 5 == 0, {}};
    for (int c = 0; c < 40; ++c) {
      Clip clip{"region-18c2f" + std::to_string(t * 100 + c) + "-" + std::to_string(c), std::string(names[c % 8]) + " take",
                c * 8.0 + unit(), 4.0 + unit() * 4, static_cast<float>(unit()), {}};
      for (int n = 0; n < 37; ++n) {
        clip.notes.push_back({static_cast<int>(rng() % 128), static_cast<float>(unit()), n * 0.25 + unit() / 7,
                              unit() / 3, rng() % 10 == 0});
      }
      track.clips.push_back(std::move(clip));
    }
    p.tracks.push_back(std::move(track));
  }
  return p;
}

const Project& project() {
  static const Project p = make_project();
  return p;
}

void write_project(std::string& out, const Project& p) {
  hb::JsonWriter w(out);
  w.begin_object().field("name", p.name).field("tempo", p.tempo).field("revision", p.revision).key("tracks").begin_array();
  for (const auto& t : p.tracks) {
    w.begin_object()
        .field("id", t.id)
        .field("name", t.name)
        .field("color", t.color)
        .field("gain", t.gain)
        .field("pan", t.pan)
        .field("muted", t.muted)
        .key("clips")
        .begin_array();
    for (const auto& c : t.clips) {
      w.begin_object()
          .field("id", c.id)
          .field("name", c.name)
          .field("start", c.start)
          .field("length", c.length)
          .field("gain", c.gain)
          .key("notes")
          .begin_array();
      for (const auto& n : c.notes) {
        w.begin_object()
            .field("pitch", n.pitch)
            .field("velocity", n.velocity)
            .field("start", n.start)
            .field("length", n.length)
            .field("muted", n.muted)
            .end_object();
      }
      w.end_array().end_object();
    }
    w.end_array().end_object();
  }
  w.end_array().end_object();
}

// The same tree for nlohmann-json, keys kept in insertion order.
nlohmann::ordered_json to_json(const Project& p) {
  nlohmann::ordered_json tracks = nlohmann::ordered_json::array();
  for (const auto& t : p.tracks) {
    nlohmann::ordered_json clips = nlohmann::ordered_json::array();
    for (const auto& c : t.clips) {
      nlohmann::ordered_json notes = nlohmann::ordered_json::array();
      for (const auto& n : c.notes) {
        notes.push_back({{"pitch", n.pitch}, {"velocity", n.velocity}, {"start", n.start}, {"length", n.length},
                         {"muted", n.muted}});
      }
      clips.push_back({{"id", c.id}, {"name", c.name}, {"start", c.start}, {"length", c.length}, {"gain", c.gain},
                       {"notes", std::move(notes)}});
    }
    tracks.push_back({{"id", t.id}, {"name", t.name}, {"color", t.color}, {"gain", t.gain}, {"pan", t.pan},
                      {"muted", t.muted}, {"clips", std::move(clips)}});
  }
  return {{"name", p.name}, {"tempo", p.tempo}, {"revision", p.revision}, {"tracks", std::move(tracks)}};
}

const nlohmann::ordered_json& json_tree() {
  static const nlohmann::ordered_json j = to_json(project());
  return j;
}

void BM_JsonWriter(benchmark::State& state) {
  const auto& p = project();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out;  // a fresh string each time, as dump() returns one
    write_project(out, p);
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_JsonWriter)->Unit(benchmark::kMillisecond);

void BM_JsonWriterReused(benchmark::State& state) {
  const auto& p = project();
  std::string out;
  for (auto _ : state) {
    out.clear();  // capacity kept from the previous snapshot
    write_project(out, p);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(BM_JsonWriterReused)->Unit(benchmark::kMillisecond);

void BM_NlohmannDump(benchmark::State& state) {
  const auto& j = json_tree();
  std::size_t size = 0;
  for (auto _ : state) {
    std::string out = j.dump();
    size = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["bytes"] = static_cast<double>(size);
}
BENCHMARK(BM_NlohmannDump)->Unit(benchmark::kMillisecond);


}  // namespace

int main(int argc, char** argv) {
  if (!hb::bench::initialize_repeated(argc, argv, 6)) return 1;
  std::string ours;
  write_project(ours, project());
  const std::string theirs = json_tree().dump();
  std::printf("tree: JsonWriter %zu bytes, nlohmann-json dump() %zu bytes\n", ours.size(), theirs.size());
  hb::bench::MedianTimes reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double value = reporter.time("BM_JsonWriter");
  const double reference = reporter.time("BM_NlohmannDump");
  // The ratio is the speed-up: the reference's time over ours.
  hb::bench::print_figure("json_writer", "ms", value, "nlohmann-json dump()", reference, reference / value,
                          hb::bench::Goal::AtLeast, 3.0);
  benchmark::Shutdown();
  return 0;
}

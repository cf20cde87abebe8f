// Any bytes as a Standard MIDI File: the reader either refuses them or yields clips that keep
// its guarantees, and importing those clips keeps the timeline model's invariants.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "components/timeline/midi_import/midi_file.h"
#include "components/timeline/midi_import/midi_timeline_import.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tovel_ui;
  auto parsed = parse_midi_bytes(std::span(data, size));
  if (!parsed) {
    check(!parsed.error().text().empty());
    return 0;
  }
  std::size_t notes = 0;
  for (const auto& clip : *parsed) {
    check(std::isfinite(clip.length) && clip.length >= 0.0f);
    for (std::size_t i = 0; i < clip.notes.size(); ++i) {
      const auto& n = clip.notes[i];
      check(n.pitch <= 127 && n.velocity >= 1 && n.velocity <= 127 && n.channel <= 15);
      check(n.start_beat >= 0.0f && n.length_beats >= 0.03125f);
      if (i > 0) check(clip.notes[i - 1].start_beat <= n.start_beat);
    }
    for (const auto& lane : clip.controller_lanes) {
      check(!lane.points.empty() && lane.kind <= 2);
      for (std::size_t i = 0; i < lane.points.size(); ++i) {
        check(lane.points[i].value >= 0.0f && lane.points[i].value <= 1.0f && lane.points[i].beat >= 0.0f);
        if (i > 0) check(lane.points[i - 1].beat <= lane.points[i].beat);
      }
    }
    if (clip.has_channel) {
      for (const auto& n : clip.notes) check(n.channel == clip.channel);
    }
    notes += clip.notes.size();
  }
  if (parsed->size() <= 64 && notes <= 20000) {
    TimelineState state;
    if (auto edit = prepare_midi_import(state, "/fuzz/input.mid", std::move(*parsed), {}, 10.0f, 1e9f)) {
      edit->apply(state);
    }
    check(!check_invariants(state).has_value());
  }
  return 0;
}

#pragma once
// Random timeline models and operations for property tests. A test builds its list of operations
// (the core list plus its own) and runs random sequences over it; the invariants are checked after
// every step.
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "components/timeline/state/timeline_edit.h"
#include "components/timeline/state/timeline_state.h"

namespace tovel_ui::model_testing {

using Rng = std::mt19937_64;

// One named operation on the model; it picks its own arguments with the generator.
struct ModelOperation {
  std::string name;
  std::function<void(TimelineState&, Rng&)> run;
};

// A float that is now and then NaN, an infinity, -0.0 or far out of range.
float random_float(Rng& rng, float lo, float hi);
double random_double(Rng& rng, double lo, double hi);
bool random_bool(Rng& rng);
std::size_t random_index(Rng& rng, std::size_t n);  // n > 0

// Ids never used before in this process ("clip-rnd-N", "ts-rnd-N", ...).
std::string fresh_id(std::string_view prefix);

// An existing track / clip / MIDI clip id, or now and then one that names nothing.
std::string pick_track_id(const TimelineState& s, Rng& rng);
std::string pick_clip_id(const TimelineState& s, Rng& rng);
std::string pick_midi_clip_id(const TimelineState& s, Rng& rng);

MidiNote random_note(Rng& rng, std::uint64_t id);
ClipState random_clip(Rng& rng, std::string id);
AutomationLane random_lane(Rng& rng);
InsertSlot random_insert(Rng& rng, std::string id);

// A session with tracks of every kind, audio, MIDI, video and empty clips, lanes, inserts with
// state blocks, sends, takes and the global lists. Satisfies the invariants. With
// `damaged_values`, floats are now and then NaN, infinite or out of range.
TimelineState make_random_state(Rng& rng, bool damaged_values = true);

// A random edit of the given kind (0..30) over the state's ids, with undo data taken from it.
TimelineEdit random_edit(const TimelineState& s, std::uint8_t kind, Rng& rng);

// The 31 edit kinds (applied and pushed into a queue), undo and redo, and the track and clip
// operations.
std::vector<ModelOperation> core_model_operations();

struct SequenceReport {
  std::vector<std::size_t> runs_per_operation;
  std::string failure;  // empty when every step kept the invariants
};

// Runs `steps` random operations from `ops`, checking the invariants after each one; the
// invariant hook is on meanwhile, so an operation that breaks them half-way stops the program.
SequenceReport run_random_model_sequence(std::uint64_t seed, std::size_t steps,
                                         const std::vector<ModelOperation>& ops);

}  // namespace tovel_ui::model_testing

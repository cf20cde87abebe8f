// Random sequences of every edit kind and model operation keep the model's invariants.
#include <gtest/gtest.h>

#include "model_random.h"

namespace tovel_ui::model_testing {
namespace {

TEST(ModelProperty, RandomSequencesKeepInvariants) {
  auto ops = core_model_operations();
  std::vector<std::size_t> totals(ops.size(), 0);
  for (std::uint64_t seed = 1; seed <= 60; ++seed) {
    SequenceReport report = run_random_model_sequence(seed, 400, ops);
    ASSERT_TRUE(report.failure.empty()) << report.failure;
    for (std::size_t i = 0; i < ops.size(); ++i) totals[i] += report.runs_per_operation[i];
  }
  for (std::size_t i = 0; i < ops.size(); ++i) EXPECT_GT(totals[i], 0u) << ops[i].name;
}

TEST(ModelProperty, CloneSharesStateBlocksAndCopiesTheRest) {
  Rng rng(7);
  for (int round = 0; round < 20; ++round) {
    TimelineState state = make_random_state(rng, /*damaged_values=*/false);
    TimelineState copy = state.clone();
    EXPECT_EQ(copy, state);
    ASSERT_FALSE(state.master_inserts.empty());
    EXPECT_EQ(copy.master_inserts[0].state.get(), state.master_inserts[0].state.get());
    for (std::size_t t = 0; t < state.tracks.size(); ++t) {
      for (std::size_t i = 0; i < state.tracks[t].inserts.size(); ++i) {
        EXPECT_EQ(copy.tracks[t].inserts[i].state.get(), state.tracks[t].inserts[i].state.get());
      }
    }
    // A change to the copy leaves the original alone.
    copy.tracks.front().name = "changed";
    copy.markers.clear();
    EXPECT_NE(state.tracks.front().name, "changed");
    EXPECT_FALSE(state.markers.empty());
  }
}

}  // namespace
}  // namespace tovel_ui::model_testing

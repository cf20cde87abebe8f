#include "harbel_bench/bench_support.h"

#include <fmt/format.h>

namespace hb::bench {

void MedianTimes::ReportRuns(const std::vector<Run>& runs) {
  for (const auto& r : runs) {
    if (r.error_occurred) continue;
    const std::string name = r.run_name.function_name;
    if (r.run_type == Run::RT_Iteration && !from_median_.count(name)) times_[name] = r.GetAdjustedRealTime();
    if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
      times_[name] = r.GetAdjustedRealTime();
      from_median_[name] = true;
    }
    if (r.run_type == Run::RT_Iteration) {
      if (const auto it = r.counters.find("items_per_second"); it != r.counters.end()) {
        rates_[r.benchmark_name()] = it->second.value;
      }
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

double MedianTimes::time(const std::string& function_name) const {
  const auto it = times_.find(function_name);
  return it == times_.end() ? 0.0 : it->second;
}

double MedianTimes::items_per_second(const std::string& run_name) const {
  const auto it = rates_.find(run_name);
  return it == rates_.end() ? 0.0 : it->second;
}

bool initialize_repeated(int argc, char** argv, int repetitions) {
  std::vector<std::string> owned = {argv[0], fmt::format("--benchmark_repetitions={}", repetitions),
                                    "--benchmark_enable_random_interleaving=true",
                                    "--benchmark_report_aggregates_only=true"};
  for (int i = 1; i < argc; ++i) owned.emplace_back(argv[i]);
  static std::vector<std::string> keep;
  keep = std::move(owned);
  std::vector<char*> args;
  for (auto& a : keep) args.push_back(a.data());
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

void print_figure(std::string_view label, std::string_view unit, double value, std::string_view reference_name,
                  double reference, double ratio, Goal goal, double target) {
  if (value <= 0 || reference <= 0) return;
  const bool met = goal == Goal::AtMost ? ratio <= target : ratio >= target;
  fmt::print("{}: value {:.4g} {}, reference {} {:.4g} {}, ratio {:.3f}, target {} {} ({})\n", label, value, unit,
             reference_name, reference, unit, ratio, goal == Goal::AtMost ? "<=" : ">=", target,
             met ? "met" : "MISSED");
  std::fflush(stdout);
}

}  // namespace hb::bench

#pragma once
// What every benchmark program shares: repeated, interleaved runs compared by their medians, and
// one printed line per figure (value, reference, ratio, target).
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

namespace hb::bench {

// Console output plus, per benchmark function, its real time in the benchmark's unit (the median
// when repeated) and its items per second when it counts items.
class MedianTimes : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  // 0 when the benchmark did not run (filtered out or failed).
  double time(const std::string& function_name) const;
  double items_per_second(const std::string& run_name) const;

 private:
  std::map<std::string, double> times_;
  std::map<std::string, bool> from_median_;
  std::map<std::string, double> rates_;
};

// benchmark::Initialize with `repetitions` interleaved repetitions reported as aggregates, so load
// on the machine hits both sides alike; flags on the command line come later and win.
// False when an argument is not understood.
bool initialize_repeated(int argc, char** argv, int repetitions);

enum class Goal { AtMost, AtLeast };

// "label: value V unit, reference NAME R unit, ratio X, target <= T (met)". Nothing when either
// side did not run.
void print_figure(std::string_view label, std::string_view unit, double value, std::string_view reference_name,
                  double reference, double ratio, Goal goal, double target);

}  // namespace hb::bench

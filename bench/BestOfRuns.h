#pragma once
// The best of a benchmark's repetitions (the machine is shared), per benchmark function:
// the shortest real time of one iteration, in the benchmark's unit, and the highest rate
// of items. The table is printed without colours, so that the summary line printed after
// it starts its own line for scripts/bench.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace qv::bench {

class BestOfRuns : public benchmark::ConsoleReporter {
 public:
  BestOfRuns() : ConsoleReporter(OO_Tabular) {}

  std::map<std::string, double> Time;       // by function name
  std::map<std::string, double> PerSecond;  // items per second, by function name

  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& r : reports) {
      if (r.run_type != Run::RT_Iteration) continue;
      const std::string& name = r.run_name.function_name;
      const double t = r.GetAdjustedRealTime();
      const auto it = Time.find(name);
      if (it == Time.end() || t < it->second) Time[name] = t;
      const auto rate = r.counters.find("items_per_second");
      if (rate != r.counters.end()) PerSecond[name] = std::max(PerSecond[name], double(rate->second));
    }
  }
};

}  // namespace qv::bench

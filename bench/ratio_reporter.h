#pragma once
// A console reporter that also remembers each benchmark's rate (items or
// bytes per second), so that the program can end with the ratios the
// engine's performance targets are stated in, computed from this same run.

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace zlt::bench {

enum class Rate { kItems, kBytes };

// One line of the ratio table: ours / theirs, compared with a target. A
// target of 0 means the line is for information only.
struct RatioSpec {
  std::string label;
  std::string ours;    // benchmark names as printed, without "/real_time"
  std::string theirs;
  Rate rate;
  double target;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override;

  // Prints the table; lines whose benchmarks did not run (filtered out or
  // failed) say so instead of a figure.
  void PrintRatios(const std::vector<RatioSpec>& specs, std::ostream& out) const;

 private:
  struct Rates {
    std::vector<double> items;
    std::vector<double> bytes;
  };
  // The median over repetitions, or < 0 when there is none.
  double Median(const std::string& name, Rate rate) const;

  std::map<std::string, Rates> rates_;
};

}  // namespace zlt::bench

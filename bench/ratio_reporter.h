#pragma once
// A console reporter that also remembers each benchmark's rate (items or
// bytes per second), so that the program can end with a summary of every
// benchmark and with the ratios the engine's performance targets are stated
// in, all computed from this same run.
//
// With repetitions, the console shows each repetition and the summary gives
// the median and the spread; the mean/stddev lines of Google Benchmark are
// left to --benchmark_out, where they are written in full.

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace zlt::bench {

enum class Rate { kItems, kBytes };

// One line of the ratio table: ours / theirs, compared with a target. A
// target of 0 means the line is for information only.
struct RatioLine {
  std::string label;
  std::string ours;  // benchmark names as printed, without "/real_time"
  std::string theirs;
  Rate rate;
  double target;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}

  void ReportRuns(const std::vector<Run>& runs) override;

  // Every benchmark in the order it ran: median rate, time per item (or per
  // MiB), and the lowest and highest rate over the repetitions.
  void PrintSummary(std::ostream& out) const;
  // The ratio table; lines whose benchmarks did not run (filtered out or
  // failed) say so instead of a figure.
  void PrintRatios(const std::vector<RatioLine>& lines, std::ostream& out) const;

 private:
  struct Rates {
    std::vector<double> items;  // one per repetition
    std::vector<double> bytes;
    double median_items = -1;   // from a "median" aggregate, when only that came
    double median_bytes = -1;
  };
  // The median over repetitions, or < 0 when there is none.
  double Median(const std::string& name, Rate rate) const;

  std::vector<std::string> order_;  // names in the order they ran
  std::map<std::string, Rates> rates_;
};

}  // namespace zlt::bench

#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cstdio>

namespace zlt::bench {

namespace {

std::string WithoutSuffix(std::string name, const std::string& suffix) {
  if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
    name.resize(name.size() - suffix.size());
  return name;
}

std::string FormatRate(double v, Rate rate) {
  char buf[64];
  if (rate == Rate::kBytes)
    std::snprintf(buf, sizeof buf, "%.1f MiB/s", v / (1024.0 * 1024.0));
  else
    std::snprintf(buf, sizeof buf, "%.3f M/s", v / 1e6);
  return buf;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    // Only the measured runs; aggregates of repetitions are recomputed here.
    if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
    std::string name = WithoutSuffix(run.benchmark_name(), "/real_time");
    Rates& r = rates_[name];
    if (auto it = run.counters.find("items_per_second"); it != run.counters.end()) r.items.push_back(it->second);
    if (auto it = run.counters.find("bytes_per_second"); it != run.counters.end()) r.bytes.push_back(it->second);
  }
}

double RatioReporter::Median(const std::string& name, Rate rate) const {
  auto it = rates_.find(name);
  if (it == rates_.end()) return -1;
  std::vector<double> v = rate == Rate::kItems ? it->second.items : it->second.bytes;
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void RatioReporter::PrintRatios(const std::vector<RatioSpec>& specs, std::ostream& out) const {
  size_t width = 5;
  for (const RatioSpec& s : specs) width = std::max(width, s.label.size());
  char line[512];
  out << "\nRatios (ours / theirs, from this run; median over repetitions if any)\n";
  std::snprintf(line, sizeof line, "%-*s  %16s  %16s  %7s  %7s  %s\n", int(width), "ratio", "ours", "theirs",
                "value", "target", "verdict");
  out << line << std::string(width + 70, '-') << "\n";
  for (const RatioSpec& s : specs) {
    double ours = Median(s.ours, s.rate);
    double theirs = Median(s.theirs, s.rate);
    std::string target = s.target > 0 ? ">= " + std::to_string(s.target).substr(0, 3) : "-";
    if (ours < 0 || theirs <= 0) {
      std::snprintf(line, sizeof line, "%-*s  %16s  %16s  %7s  %7s  %s\n", int(width), s.label.c_str(),
                    ours < 0 ? "not run" : FormatRate(ours, s.rate).c_str(),
                    theirs <= 0 ? "not run" : FormatRate(theirs, s.rate).c_str(), "-", target.c_str(), "-");
      out << line;
      continue;
    }
    double ratio = ours / theirs;
    const char* verdict = s.target > 0 ? (ratio >= s.target ? "PASS" : "MISS") : "info";
    std::snprintf(line, sizeof line, "%-*s  %16s  %16s  %7.2f  %7s  %s\n", int(width), s.label.c_str(),
                  FormatRate(ours, s.rate).c_str(), FormatRate(theirs, s.rate).c_str(), ratio, target.c_str(),
                  verdict);
    out << line;
  }
  out << "\nBenchmarks compared:\n";
  for (const RatioSpec& s : specs) out << "  " << s.label << ": " << s.ours << " / " << s.theirs << "\n";
}

}  // namespace zlt::bench

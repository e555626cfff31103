/*
 * Filters what Google Benchmark's console shows, and records each benchmark's items or bytes per
 * second under its name without "/real_time". ReportRuns shows a batch first and records its rates
 * after; order_ keeps the order in which names were first seen. Median gives the median over
 * repetitions, or a reported median aggregate when there were none, or -1. PrintSummary and
 * PrintRatios read only rates_ and order_, so they belong after all runs.
 */
#include "bench/ratio_reporter.h"

#include <algorithm>
#include <cstdio>

namespace zlt::bench {

namespace {

std::string WithoutSuffix(std::string name, const std::string& suffix) {
  // Strips the suffix only where it ends the name: "BM_X/100/real_time" becomes "BM_X/100". A name
  // shorter than the suffix comes back unchanged.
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

// The time one item (or one MiB) takes at rate v.
std::string FormatCost(double v, Rate rate) {
  char buf[64];
  // At 104,857,600 bytes/s (100 MiB/s) a MiB takes "10.00 ms/MiB"; at 2,000,000 items/s, 1e9 / v
  // gives "500 ns/item".
  if (rate == Rate::kBytes)
    std::snprintf(buf, sizeof buf, "%.2f ms/MiB", 1e3 * 1024.0 * 1024.0 / v);
  else
    std::snprintf(buf, sizeof buf, "%.0f ns/item", 1e9 / v);
  return buf;
}

// 1.0, 0.5, 0.25: one decimal, or two when the target has them (printf's
// "%.1f" would show 0.25 as 0.2).
std::string FormatTarget(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  // Drops one trailing zero unless it follows the point: "0.50" becomes "0.5", "1.00" becomes
  // "1.0", and "0.25" stays.
  if (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
  return s;
}

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  // With an even count it averages the two middle values: {1, 3, 5, 7} gives 4. Median passes only
  // a non-empty vector.
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  // Google Benchmark reports the repetitions and then, in a call of their
  // own, the aggregates. Aggregates are shown only for a benchmark whose
  // repetitions were not (the user asked for aggregates alone).
  std::vector<Run> shown;
  for (const Run& run : runs) {
    if (run.run_type == Run::RT_Iteration) {
      shown.push_back(run);
      continue;
    }
    auto it = rates_.find(WithoutSuffix(run.run_name.str(), "/real_time"));
    // Rates are recorded only in the second loop, after this batch is shown. So only repetitions
    // from an earlier call can hide an aggregate here.
    if (it == rates_.end() || (it->second.items.empty() && it->second.bytes.empty())) shown.push_back(run);
  }
  if (!shown.empty()) ConsoleReporter::ReportRuns(shown);

  for (const Run& run : runs) {
    // Failed runs record nothing. A benchmark that only failed has no entry, so PrintSummary skips
    // it and PrintRatios shows "not run".
    if (run.error_occurred) continue;
    std::string name = WithoutSuffix(run.run_name.str(), "/real_time");
    // A name's first sighting fixes its place in order_; later batches find it in rates_ and add
    // no duplicate.
    if (!rates_.count(name)) order_.push_back(name);
    Rates& r = rates_[name];
    auto items = run.counters.find("items_per_second");
    auto bytes = run.counters.find("bytes_per_second");
    if (run.run_type == Run::RT_Iteration) {
      if (items != run.counters.end()) r.items.push_back(items->second);
      if (bytes != run.counters.end()) r.bytes.push_back(bytes->second);
    } else if (run.aggregate_name == "median") {
      if (items != run.counters.end()) r.median_items = items->second;
      if (bytes != run.counters.end()) r.median_bytes = bytes->second;
    }
  }
}

double RatioReporter::Median(const std::string& name, Rate rate) const {
  auto it = rates_.find(name);
  if (it == rates_.end()) return -1;
  const Rates& r = it->second;
  const std::vector<double>& v = rate == Rate::kItems ? r.items : r.bytes;
  // With no repetitions this falls back to the aggregate median, which stays -1 if none came.
  if (v.empty()) return rate == Rate::kItems ? r.median_items : r.median_bytes;
  return MedianOf(v);
}

void RatioReporter::PrintSummary(std::ostream& out) const {
  size_t width = 9;
  for (const std::string& name : order_) width = std::max(width, name.size());
  char line[512];
  out << "\nSummary (median over repetitions; low..high is the spread of the rate)\n";
  std::snprintf(line, sizeof line, "%-*s  %14s  %14s  %4s  %s\n", int(width), "benchmark", "rate", "cost", "reps",
                "low..high");
  out << line << std::string(width + 60, '-') << "\n";
  for (const std::string& name : order_) {
    const Rates& r = rates_.at(name);
    // A benchmark that reported bytes per second is shown in MiB/s even if it also reported items.
    Rate rate = (!r.bytes.empty() || r.median_bytes >= 0) ? Rate::kBytes : Rate::kItems;
    double median = Median(name, rate);
    // Skips a name with no rate of the chosen kind, such as one that set neither counter.
    if (median <= 0) continue;
    const std::vector<double>& v = rate == Rate::kItems ? r.items : r.bytes;
    std::string spread = "-";
    // One repetition, or a median from an aggregate alone, gives no spread and prints "-".
    if (v.size() > 1) {
      auto [lo, hi] = std::minmax_element(v.begin(), v.end());
      spread = FormatRate(*lo, rate) + " .. " + FormatRate(*hi, rate);
    }
    std::snprintf(line, sizeof line, "%-*s  %14s  %14s  %4zu  %s\n", int(width), name.c_str(),
                  FormatRate(median, rate).c_str(), FormatCost(median, rate).c_str(), v.size(), spread.c_str());
    out << line;
  }
}

void RatioReporter::PrintRatios(const std::vector<RatioLine>& lines, std::ostream& out) const {
  size_t width = 5;
  for (const RatioLine& s : lines) width = std::max(width, s.label.size());
  char line[512];
  out << "\nRatios (ours / theirs, medians from this run)\n";
  std::snprintf(line, sizeof line, "%-*s  %14s  %14s  %6s  %7s  %s\n", int(width), "ratio", "ours", "theirs",
                "value", "target", "verdict");
  out << line << std::string(width + 64, '-') << "\n";
  for (const RatioLine& s : lines) {
    double ours = Median(s.ours, s.rate);
    double theirs = Median(s.theirs, s.rate);
    char target[16] = "-";
    if (s.target > 0) std::snprintf(target, sizeof target, ">= %s", FormatTarget(s.target).c_str());
    if (ours <= 0 || theirs <= 0) {
      std::snprintf(line, sizeof line, "%-*s  %14s  %14s  %6s  %7s  %s\n", int(width), s.label.c_str(),
                    ours <= 0 ? "not run" : FormatRate(ours, s.rate).c_str(),
                    theirs <= 0 ? "not run" : FormatRate(theirs, s.rate).c_str(), "-", target, "-");
      out << line;
      continue;
    }
    double ratio = ours / theirs;
    // Ours 3.0 M/s over theirs 2.0 M/s gives 1.50: PASS against a target of 1.0, MISS against 2.0.
    const char* verdict = s.target > 0 ? (ratio >= s.target ? "PASS" : "MISS") : "info";
    std::snprintf(line, sizeof line, "%-*s  %14s  %14s  %6.2f  %7s  %s\n", int(width), s.label.c_str(),
                  FormatRate(ours, s.rate).c_str(), FormatRate(theirs, s.rate).c_str(), ratio, target, verdict);
    out << line;
  }
  out << "\nBenchmarks compared:\n";
  for (const RatioLine& s : lines) out << "  " << s.label << ": " << s.ours << " / " << s.theirs << "\n";
}

}  // namespace zlt::bench

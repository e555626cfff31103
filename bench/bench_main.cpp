// zlt_bench: speed of the object store and of its compressor, next to
// SQLite and zlib measured in the same run on the same machine, ending with
// the ratios the engine's performance targets are stated in.
//
//   zlt_bench [--benchmark_filter=REGEX] [--benchmark_repetitions=N]
//             [--benchmark_min_time=SECONDS] [other Google Benchmark flags]
//
// Unless given otherwise, each benchmark runs three times for about 0.2 s
// each (--benchmark_repetitions=3 --benchmark_min_time=0.2) and the tables
// use the median; the whole program takes well under a minute. On a busy
// machine the spread column shows how far to trust a figure. Nothing here
// judges a timing: the tables only print how the figures compare.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/app_core.h"
#include "bench/bench_support.h"
#include "bench/ratio_reporter.h"

namespace {

using zlt::bench::Rate;
using zlt::bench::RatioLine;

const std::vector<RatioLine>& Ratios() {
  static const std::vector<RatioLine> lines = {
      {"Shrink encode / deflate (1 MiB)", "BM_ShrinkEncode/1048576", "BM_ZlibDeflate/1048576", Rate::kBytes, 1.0},
      {"Shrink decode / inflate (1 MiB)", "BM_ShrinkDecode/1048576", "BM_ZlibInflate/1048576", Rate::kBytes, 0.5},
      {"LZHUF decode / inflate (1 MiB)", "BM_LzhufDecode/1048576", "BM_ZlibInflate/1048576", Rate::kBytes, 0.25},
      {"Shrink encode / deflate (4 KiB pieces)", "BM_ShrinkEncode/4096", "BM_ZlibDeflate/4096", Rate::kBytes, 0},
      {"Shrink decode / inflate (4 KiB pieces)", "BM_ShrinkDecode/4096", "BM_ZlibInflate/4096", Rate::kBytes, 0},
      {"read by OID / SQLite rowid, 10k rows", "BM_EngineRead/10000", "BM_SqliteRead/defaults/10000", Rate::kItems,
       1.0},
      {"read by OID / SQLite rowid, 100k rows", "BM_EngineRead/100000", "BM_SqliteRead/defaults/100000",
       Rate::kItems, 1.0},
      {"read by OID / SQLite rowid in one txn, 10k", "BM_EngineRead/10000", "BM_SqliteRead/defaults_one_txn/10000",
       Rate::kItems, 1.0},
      {"read by OID / SQLite rowid in one txn, 100k", "BM_EngineRead/100000",
       "BM_SqliteRead/defaults_one_txn/100000", Rate::kItems, 1.0},
      {"create+commit / SQLite insert txn, sync off", "BM_EngineCreateTxn/1000", "BM_SqliteInsertTxn/sync_off/1000",
       Rate::kItems, 1.0},
      {"create+commit / SQLite insert txn, defaults", "BM_EngineCreateTxn/1000", "BM_SqliteInsertTxn/defaults/1000",
       Rate::kItems, 1.0},
      {"create+commit+save / SQLite insert txn, defaults", "BM_EngineCreateTxnSave/1000",
       "BM_SqliteInsertTxn/defaults/1000", Rate::kItems, 1.0},
      {"create+commit, no growth / SQLite, sync off", "BM_EngineCreateTxnReuse/1000",
       "BM_SqliteInsertTxn/sync_off/1000", Rate::kItems, 0},
      {"import week (100 ch) / SQLite, defaults", "BM_ImportWeek/100", "BM_SqliteImportWeek/defaults/100",
       Rate::kItems, 1.0},
      {"import week (100 ch) / SQLite, sync off", "BM_ImportWeek/100", "BM_SqliteImportWeek/sync_off/100",
       Rate::kItems, 1.0},
      // Time at most 1.5 times the local file's: a rate of at least 1 / 1.5.
      {"download+import / file import (2 weeks, 100 ch)", "BM_DownloadImport/100", "BM_FileImport/100",
       Rate::kItems, 0.67},
      // At most 1.5 times the update import's time: a rate of at least 1/1.5.
      {"XMLTV import / update import, week (100 ch)", "BM_XmltvImportWeek/100", "BM_ImportWeek/100", Rate::kItems,
       0.67},
      {"OQL day window / SQLite indexed", "BM_OqlDayWindow", "BM_SqliteWindow", Rate::kItems, 1.0},
      {"OQL text search / SQLite LIKE", "BM_OqlTextSearch", "BM_SqliteSearch", Rate::kItems, 1.0},
      {"week of a 30-channel group / SQLite", "BM_ViewsWeekGroup", "BM_SqliteWeekGroup", Rate::kItems, 1.0},
      {"search of 100 channels / SQLite", "BM_ViewsSearch", "BM_SqliteViewsSearch", Rate::kItems, 1.0},
      {"compact / copy + fdatasync (8 weeks, 4 removed)", "BM_Compact", "BM_CopyFdatasync", Rate::kItems, 0.33},
      {"compact / SQLite VACUUM, defaults", "BM_Compact", "BM_SqliteVacuum/defaults", Rate::kItems, 1.0},
      {"compact / SQLite VACUUM, sync off", "BM_Compact", "BM_SqliteVacuum/sync_off", Rate::kItems, 0},
  };
  return lines;
}

bool HasFlag(int argc, char** argv, const char* name) {
  size_t n = std::strlen(name);
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], name, n) == 0 && (argv[i][n] == '=' || argv[i][n] == '\0')) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // The run's application core: the engine's hooks for every database the
  // benchmarks open (each opens its own, through AppCore::OpenDatabase).
  zlt::AppCore core;
  // The default minimum time goes in as if given on the command line, so a
  // flag the user gives still wins.
  std::vector<char*> args(argv, argv + argc);
  std::string min_time = "--benchmark_min_time=0.2";
  std::string repetitions = "--benchmark_repetitions=3";
  if (!HasFlag(argc, argv, "--benchmark_min_time")) args.insert(args.begin() + 1, min_time.data());
  if (!HasFlag(argc, argv, "--benchmark_repetitions")) args.insert(args.begin() + 1, repetitions.data());
  int args_count = int(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&args_count, args.data());
  if (benchmark::ReportUnrecognizedArguments(args_count, args.data())) return 1;

  zlt::bench::RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                           : benchmark::ConsoleReporter::OO_None);
  int status = 0;
  try {
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary(std::cout);
    reporter.PrintRatios(Ratios(), std::cout);
  } catch (const std::exception& e) {
    std::cerr << "zlt_bench: " << e.what() << "\n";
    status = 1;
  }
  std::cout << "\nThe engine's level commit does not fsync; KernelSave does (fdatasync).\n"
               "Compare create+commit with SQLite sync off, create+commit+save with SQLite defaults.\n";
  zlt::bench::RunCleanup();
  benchmark::Shutdown();
  return status;
}

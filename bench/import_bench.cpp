// Import of a week of update data, the guide's heaviest write: 100 channels
// of a generated week (about 21,000 programmes, the data
// `zltdb gen OUT --week 21.12.2026 --channels 100` writes), next to SQLite
// storing the same decoded rows.
//
// BM_ImportWeek: a fresh copy of the template database, then the file
// import as `zltdb import` does it: open, the week record, the import thread
// run in this thread (each channel's week in one transaction level), and the
// close with save, after which everything is on the disk.
//
// BM_SqliteImportWeek: the same blocks decoded the same way (container,
// channel record, programme records) into a fresh SQLite file that already
// has its tables and indexes, as our template already has its schema:
//
//   channel(id, name UNIQUE, zone, site, info, logo)
//   programme(id, channel, begin, end, genre, desc, picture, alarm)
//     with the indexes a channel's day view and the "now on" view read by:
//     programme(channel, begin) and programme(begin)
//   week(id, monday UNIQUE), week_channel(week, channel): which channels
//     are loaded for a week
//
// One transaction per channel-week: a channel's description and its week of
// programmes go in together, the week is recorded with them. Both SQLite
// modes (bench/sqlite_support.h): `defaults` commits durably every time,
// `sync_off` never forces the disk. Our import is durable once, at the
// close; so `defaults` is the like-for-like baseline for a durable import
// and `sync_off` the baseline for the work alone.
//
// Outside the timed part: generating the data (once), writing the template
// or the empty SQLite file, and a check after the first run that every
// programme arrived. Inside: opening the file, everything the import does,
// closing it. Items are programmes.
//
// Counters: peak_MiB is the process's peak resident memory during an
// import (the highest over the runs), grow_MiB how far that peak rose above
// the resident memory just before the import. Both count the pages of the
// mapped database file our engine touches, and SQLite's page cache. The peak
// is reset before each import through /proc/self/clear_refs; where that is
// refused the peak is getrusage's, which covers the whole process so far.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_core.h"
#include "base/datetime.h"
#include "bench/bench_support.h"
#include "bench/sqlite_support.h"
#include "bench/sqlite_tv_rows.h"
#include "tools/sample/sample_update.h"
#include "tvdata/tv_base.h"
#include "updates/blocks.h"
#include "updates/container.h"
#include "updates/records.h"
#include "updates/update_thread.h"

namespace zlt::bench {
namespace {

constexpr int kChannels = 100;
// The zone the import gives new channels (+03:00, in half hours).
constexpr int kGlobalZone = 6;

struct WeekData {
  TDateTime week = 0;
  std::string data;  // header and blocks, as the update file holds them
  size_t programmes = 0;
};

// Built as `zltdb gen` builds it: seed 0, no pictures.
const WeekData& GeneratedWeek() {
  static const WeekData week = [] {
    WeekData w;
    w.week = EncodeDate(2026, 12, 21);
    sample::SampleUpdate update = sample::MakeSampleUpdate(w.week, kChannels);
    w.data = std::move(update.data);
    w.programmes = update.programmes;
    return w;
  }();
  return week;
}

// Resident memory in KiB: VmHWM (the peak) or VmRSS from /proc/self/status.
long StatusKiB(const char* key) {
  std::ifstream in("/proc/self/status");
  const size_t n = std::strlen(key);
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':') return std::stol(line.substr(n + 1));
  return -1;
}

// The peak of one import: reset before it, read after it.
class PeakMemory {
 public:
  void Start() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    reset_ = bool(clear);
    start_kib_ = StatusKiB("VmRSS");
  }
  void Stop() {
    long peak = StatusKiB("VmHWM");
    if (!reset_ || peak < 0) {
      rusage u{};
      getrusage(RUSAGE_SELF, &u);
      peak = u.ru_maxrss;
    }
    peak_kib_ = std::max(peak_kib_, peak);
    grow_kib_ = std::max(grow_kib_, peak - start_kib_);
  }
  void Report(benchmark::State& state) const {
    state.counters["peak_MiB"] = double(peak_kib_) / 1024.0;
    state.counters["grow_MiB"] = double(grow_kib_) / 1024.0;
  }

 private:
  bool reset_ = false;
  long start_kib_ = 0;
  long peak_kib_ = 0;
  long grow_kib_ = 0;
};

void BM_ImportWeek(benchmark::State& state) {
  Guarded(state, [&] {
    const WeekData& week = GeneratedWeek();
    PeakMemory memory;
    bool checked = false;
    uintmax_t file_size = 0;
    for (auto _ : state) {
      state.PauseTiming();
      const std::string path = ScratchPath("import", "zlt");
      AppCore::CreateTvFile(path, true);
      const size_t before = checked ? 0 : StoredProgrammes(path);
      std::string data = week.data;  // the thread takes its own copy, as from the file
      memory.Start();
      state.ResumeTiming();

      std::string error;
      {
        TTVBase db;
        OpenTv(db, path);
        TUpdateThread thread(db, std::move(data), TUpdateThread::Source::File(week.week), kGlobalZone, {});
        thread.RunHere();
        db.CloseFile(true);
        error = thread.error();
      }

      state.PauseTiming();
      memory.Stop();
      if (!error.empty()) throw std::runtime_error("import stopped: " + error);
      if (!checked) {
        const size_t stored = StoredProgrammes(path) - before;
        if (stored != week.programmes)
          throw std::runtime_error("imported " + std::to_string(stored) + " programmes of " +
                                   std::to_string(week.programmes));
        file_size = std::filesystem::file_size(path);
        checked = true;
      }
      RemoveScratchFile(path);
      state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(week.programmes));
    memory.Report(state);
    state.SetLabel(std::to_string(kChannels) + " channels, " + std::to_string(week.programmes) + " programmes, " +
                   std::to_string(week.data.size()) + " bytes of data; file " + std::to_string(file_size) +
                   " bytes");
  });
}


// The import into an open SQLite database: the same block walk and the
// same decoding as the import thread, rows instead of objects.
void SqliteImport(sqlite3* db, const WeekData& week) {
  Statement begin(db, "BEGIN"), commit(db, "COMMIT");
  Statement find_week(db, "SELECT id FROM week WHERE monday=?");
  Statement add_week(db, "INSERT INTO week(monday) VALUES(?)");
  Statement find_channel(db, "SELECT id FROM channel WHERE name=?");
  Statement add_week_channel(db, "INSERT OR IGNORE INTO week_channel(week, channel) VALUES(?, ?)");
  TvRowWriter rows(db);

  // The week record, found or made before the blocks, as for the engine.
  sqlite3_bind_double(find_week.get(), 1, week.week);
  sqlite3_int64 week_id;
  if (sqlite3_step(find_week.get()) == SQLITE_ROW) {
    week_id = sqlite3_column_int64(find_week.get(), 0);
  } else {
    sqlite3_bind_double(add_week.get(), 1, week.week);
    Step(db, add_week.get());
    week_id = sqlite3_last_insert_rowid(db);
  }
  sqlite3_reset(find_week.get());

  std::map<std::string, sqlite3_int64> channel_ids;
  bool in_transaction = false;
  auto open_transaction = [&] {
    if (in_transaction) return;
    Step(db, begin.get());
    in_transaction = true;
  };

  BlockReader reader(week.data, kUpdateHeaderSize);
  Block block;
  ProgrammeRecord r;
  while (reader.Next(block) && block.kind != BlockKind::kUnknown) {
    if (block.kind == BlockKind::kChannel) {
      const ChannelRecord rec = ParseChannelRecord(DecompressContainer(block.container));
      open_transaction();
      channel_ids[rec.name] = rows.UpsertChannel(rec, kGlobalZone);
      continue;
    }
    if (block.kind != BlockKind::kProgrammes) continue;

    const std::string name(block.channel_name);
    sqlite3_int64 channel;
    if (auto it = channel_ids.find(name); it != channel_ids.end()) {
      channel = it->second;
    } else {
      sqlite3_stmt* s = find_channel.get();
      sqlite3_bind_blob(s, 1, name.data(), int(name.size()), SQLITE_STATIC);
      const bool found = sqlite3_step(s) == SQLITE_ROW;
      channel = found ? sqlite3_column_int64(s, 0) : 0;
      sqlite3_reset(s);
      if (!found) continue;
    }
    const std::string records = DecompressContainer(block.container);
    open_transaction();
    ProgrammeReader programmes(records);
    while (programmes.Next(r)) rows.AddProgramme(channel, r);
    sqlite3_bind_int64(add_week_channel.get(), 1, week_id);
    sqlite3_bind_int64(add_week_channel.get(), 2, channel);
    Step(db, add_week_channel.get());
    Step(db, commit.get());
    in_transaction = false;
  }
  if (in_transaction) Step(db, commit.get());
}

size_t CountRows(sqlite3* db, const char* sql) {
  Statement s(db, sql);
  Step(db, s.get(), SQLITE_ROW);
  return size_t(sqlite3_column_int64(s.get(), 0));
}

void BM_SqliteImportWeek(benchmark::State& state, Mode mode) {
  Guarded(state, [&] {
    const WeekData& week = GeneratedWeek();
    PeakMemory memory;
    bool checked = false;
    std::string settings;
    for (auto _ : state) {
      state.PauseTiming();
      {
        SqliteDb db("import", mode, kTvSqliteSchema);
        memory.Start();
        state.ResumeTiming();

        db.Reopen(mode);
        SqliteImport(db.get(), week);
        db.Close();

        state.PauseTiming();
        memory.Stop();
        if (!checked) {
          db.Reopen(mode);
          const size_t stored = CountRows(db.get(), "SELECT count(*) FROM programme");
          if (stored != week.programmes)
            throw std::runtime_error("imported " + std::to_string(stored) + " programmes of " +
                                     std::to_string(week.programmes));
          settings = db.Settings();
          db.Close();
          settings += ", file " + std::to_string(std::filesystem::file_size(db.path())) + " bytes";
          checked = true;
        }
      }  // the file is removed here
      state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(week.programmes));
    memory.Report(state);
    state.SetLabel(settings);
  });
}

BENCHMARK(BM_ImportWeek)->Arg(kChannels)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SqliteImportWeek, defaults, Mode::kDefaults)
    ->Arg(kChannels)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SqliteImportWeek, sync_off, Mode::kSyncOff)
    ->Arg(kChannels)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zlt::bench

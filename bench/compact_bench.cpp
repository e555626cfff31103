// Compaction of a guide database after old weeks were removed, next to a
// durable copy of the same file (the floor: the bytes must at least be read,
// written once and forced to the disk, as the compaction's final save does)
// and to SQLite's VACUUM of the same rows.
//
// The data: 8 consecutive generated weeks of 50 channels (each week as
// `zltdb gen OUT --week W --channels 50` writes it, seed 0, no pictures),
// imported one after the other into the template database, exactly as
// bench/import_bench.cpp imports one week; then the 4 oldest weeks removed
// with DeleteWeeks (one transaction, close with save), as the removal
// dialog does before it compacts. That file is built once and kept as the
// master.
//
// BM_Compact: the master copied to a work file (not timed), then
// TqdbCompressor(work, access word).Run: the fresh copy of everything
// reachable, the reference correction, both files closed with save, the
// rename of the source to ".bak" and of the copy into its place.
//
// BM_CopyFdatasync: std::filesystem::copy_file of the same master to a work
// file, then fdatasync of the copy.
//
// BM_SqliteVacuum: a SQLite file with the same rows (the schema and the row
// decoding of bench/import_bench.cpp's SQLite side: channel, programme with
// its texts, week, week_channel), all 8 weeks inserted, then in one
// transaction the same 4 weeks deleted (the programmes the removal query
// selects on each channel: ending after the Monday, starting no later than
// the next Monday; the week's week_channel rows and its week row). That file
// is the master; each run copies it (not timed), opens it, runs VACUUM and
// closes. `defaults` (synchronous=FULL, rollback journal) is durable like
// our save; `sync_off` never forces the disk.
//
// Items are the imported programmes the compacted database holds (the same
// number in both engines, checked once; our file also keeps the few
// programmes the template itself carries), so the rates of all three
// compare directly.
// Counters: before_bytes and after_bytes, the file size before and after.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_core.h"
#include "base/datetime.h"
#include "bench/bench_support.h"
#include "bench/sqlite_support.h"
#include "bench/sqlite_tv_rows.h"
#include "engine/compressor.h"
#include "tools/sample/sample_update.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_settings.h"
#include "updates/blocks.h"
#include "updates/container.h"
#include "updates/records.h"
#include "updates/update_thread.h"
#include "updates/week_removal.h"

namespace zlt::bench {
namespace {

constexpr int kChannels = 50;
constexpr int kWeeks = 8;
constexpr int kDeletedWeeks = 4;  // the oldest ones
constexpr int kGlobalZone = 6;    // +03:00 in half hours, as the import bench

TDateTime Monday(int w) { return EncodeDate(2026, 11, 2) + 7.0 * w; }

// The mondays of the removed weeks, last to first as the dialog passes them.
std::vector<TDateTime> DeletedMondays() {
  std::vector<TDateTime> mondays;
  for (int w = kDeletedWeeks - 1; w >= 0; --w) mondays.push_back(Monday(w));
  return mondays;
}

const std::vector<std::string>& Weeks() {
  static const std::vector<std::string> weeks = [] {
    std::vector<std::string> out;
    for (int w = 0; w < kWeeks; ++w) out.push_back(sample::MakeSampleUpdate(Monday(w), kChannels).data);
    return out;
  }();
  return weeks;
}

struct Master {
  std::string path;
  uintmax_t bytes = 0;
  size_t programmes = 0;           // imported programmes left after the removal
  size_t template_programmes = 0;  // the template's own, kept as well
};

const Master& OurMaster() {
  static const Master master = [] {
    Master m;
    m.path = ScratchPath("compact-master", "zlt");
    AppCore::CreateTvFile(m.path, true);
    m.template_programmes = StoredProgrammes(m.path);
    for (int w = 0; w < kWeeks; ++w) {
      TTVBase db;
      OpenTv(db, m.path);
      TUpdateThread thread(db, std::string(Weeks()[w]), TUpdateThread::Source::File(Monday(w)), kGlobalZone, {});
      thread.RunHere();
      db.CloseFile(true);
      if (!thread.error().empty()) throw std::runtime_error("import stopped: " + thread.error());
    }
    {
      TTVBase db;
      OpenTv(db, m.path);
      if (!DeleteWeeks(db, DeletedMondays(), {})) throw std::runtime_error("week removal stopped");
    }
    m.bytes = std::filesystem::file_size(m.path);
    m.programmes = StoredProgrammes(m.path) - m.template_programmes;
    return m;
  }();
  return master;
}

// The backup name the compressor gives the source: the extension replaced.
std::string BackupOf(const std::string& path) {
  return std::filesystem::path(path).replace_extension(".bak").string();
}

void CopyMaster(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// The copy, then its data forced to the disk: the least a rewrite of the
// file that must survive a crash costs.
void CopyDurably(const std::string& from, const std::string& to) {
  CopyMaster(from, to);
  const int fd = ::open(to.c_str(), O_WRONLY);
  if (fd < 0) throw std::runtime_error("cannot open " + to);
  const int rc = ::fdatasync(fd);
  ::close(fd);
  if (rc != 0) throw std::runtime_error("fdatasync failed on " + to);
}

void BM_Compact(benchmark::State& state) {
  Guarded(state, [&] {
    const Master& master = OurMaster();
    uintmax_t after = 0;
    for (auto _ : state) {
      state.PauseTiming();
      const std::string path = ScratchPath("compact", "zlt");
      CopyMaster(master.path, path);
      state.ResumeTiming();

      TqdbCompressor compressor(path, std::string(kTvAccessWord));
      const bool done = compressor.Run({}, nullptr, {}, nullptr);

      state.PauseTiming();
      if (!done) throw std::runtime_error("compaction failed: " + compressor.ErrorText());
      if (after == 0) {
        after = std::filesystem::file_size(path);
        const size_t kept = StoredProgrammes(path) - master.template_programmes;
        if (kept != master.programmes)
          throw std::runtime_error("compacted file holds " + std::to_string(kept) + " programmes of " +
                                   std::to_string(master.programmes));
      }
      RemoveScratchFile(path);
      RemoveScratchFile(BackupOf(path));
      state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(master.programmes));
    state.counters["before_bytes"] = double(master.bytes);
    state.counters["after_bytes"] = double(after);
    state.SetLabel(std::to_string(kWeeks) + " weeks x " + std::to_string(kChannels) + " channels, " +
                   std::to_string(kDeletedWeeks) + " removed; " + std::to_string(master.programmes) +
                   " programmes kept (+" + std::to_string(master.template_programmes) + " of the template)");
  });
}

void BM_CopyFdatasync(benchmark::State& state) {
  Guarded(state, [&] {
    const Master& master = OurMaster();
    for (auto _ : state) {
      state.PauseTiming();
      const std::string path = ScratchPath("durable-copy", "zlt");
      state.ResumeTiming();

      CopyDurably(master.path, path);

      state.PauseTiming();
      RemoveScratchFile(path);
      state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(master.programmes));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(master.bytes));
    state.counters["before_bytes"] = double(master.bytes);
    state.counters["after_bytes"] = double(master.bytes);
    state.SetLabel("copy_file + fdatasync");
  });
}

// SQLite: the schema of bench/sqlite_support.h, the decoding of bench/import_bench.cpp.

// One week's blocks as rows, in one transaction (this is setup, not timed).
void SqliteInsertWeek(sqlite3* db, TDateTime monday, const std::string& data) {
  Statement begin(db, "BEGIN"), commit(db, "COMMIT");
  Statement add_week(db, "INSERT INTO week(monday) VALUES(?)");
  Statement add_week_channel(db, "INSERT OR IGNORE INTO week_channel(week, channel) VALUES(?, ?)");
  TvRowWriter rows(db);
  Step(db, begin.get());
  sqlite3_bind_double(add_week.get(), 1, monday);
  Step(db, add_week.get());
  const sqlite3_int64 week_id = sqlite3_last_insert_rowid(db);
  std::map<std::string, sqlite3_int64> channel_ids;
  BlockReader reader(data, kUpdateHeaderSize);
  Block block;
  ProgrammeRecord r;
  while (reader.Next(block) && block.kind != BlockKind::kUnknown) {
    if (block.kind == BlockKind::kChannel) {
      const ChannelRecord rec = ParseChannelRecord(DecompressContainer(block.container));
      channel_ids[rec.name] = rows.UpsertChannel(rec, kGlobalZone);
      continue;
    }
    if (block.kind != BlockKind::kProgrammes) continue;
    auto it = channel_ids.find(std::string(block.channel_name));
    if (it == channel_ids.end()) continue;
    const std::string records = DecompressContainer(block.container);
    ProgrammeReader programmes(records);
    while (programmes.Next(r)) rows.AddProgramme(it->second, r);
    sqlite3_bind_int64(add_week_channel.get(), 1, week_id);
    sqlite3_bind_int64(add_week_channel.get(), 2, it->second);
    Step(db, add_week_channel.get());
  }
  Step(db, commit.get());
}

// The same weeks removed: the programmes the removal query selects, the
// week's channel list and the week row, all in one transaction.
void SqliteDeleteWeeks(sqlite3* db) {
  Statement begin(db, "BEGIN"), commit(db, "COMMIT");
  Statement del_programmes(db, "DELETE FROM programme WHERE end > ?1 AND begin <= ?1 + 7");
  Statement del_week_channels(db, "DELETE FROM week_channel WHERE week = (SELECT id FROM week WHERE monday = ?)");
  Statement del_week(db, "DELETE FROM week WHERE monday = ?");
  Step(db, begin.get());
  for (TDateTime monday : DeletedMondays()) {
    sqlite3_bind_double(del_programmes.get(), 1, monday);
    Step(db, del_programmes.get());
    sqlite3_bind_double(del_week_channels.get(), 1, monday);
    Step(db, del_week_channels.get());
    sqlite3_bind_double(del_week.get(), 1, monday);
    Step(db, del_week.get());
  }
  Step(db, commit.get());
}

size_t CountProgrammes(sqlite3* db) {
  Statement s(db, "SELECT count(*) FROM programme");
  if (sqlite3_step(s.get()) != SQLITE_ROW) throw std::runtime_error(sqlite3_errmsg(db));
  return size_t(sqlite3_column_int64(s.get(), 0));
}

struct SqliteMaster {
  std::unique_ptr<SqliteDb> db;  // owns the file (removed with it)
  uintmax_t bytes = 0;
  size_t programmes = 0;
};

const SqliteMaster& TheirMaster() {
  static SqliteMaster master = [] {
    SqliteMaster m;
    m.db = std::make_unique<SqliteDb>("vacuum-master", Mode::kSyncOff, kTvSqliteSchema);
    for (int w = 0; w < kWeeks; ++w) SqliteInsertWeek(m.db->get(), Monday(w), Weeks()[w]);
    SqliteDeleteWeeks(m.db->get());
    m.programmes = CountProgrammes(m.db->get());
    m.db->Close();
    m.bytes = std::filesystem::file_size(m.db->path());
    return m;
  }();
  return master;
}

void BM_SqliteVacuum(benchmark::State& state, Mode mode) {
  Guarded(state, [&] {
    const SqliteMaster& master = TheirMaster();
    const size_t ours = OurMaster().programmes;
    if (master.programmes != ours)
      throw std::runtime_error("SQLite keeps " + std::to_string(master.programmes) + " programmes, the engine " +
                               std::to_string(ours));
    uintmax_t after = 0;
    const std::string settings =
        mode == Mode::kSyncOff ? "journal=memory synchronous=0" : "journal=delete synchronous=2";
    for (auto _ : state) {
      state.PauseTiming();
      const std::string path = ScratchPath("vacuum", "sqlite");
      CopyMaster(master.db->path(), path);
      state.ResumeTiming();

      sqlite3* db = nullptr;
      if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
      }
      auto exec = [&](const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
          std::string text = error ? error : "?";
          sqlite3_free(error);
          sqlite3_close(db);
          throw std::runtime_error(std::string(sql) + ": " + text);
        }
      };
      if (mode == Mode::kSyncOff) {
        exec("PRAGMA synchronous=OFF");
        exec("PRAGMA journal_mode=MEMORY");
      } else {
        exec("PRAGMA synchronous=FULL");
        exec("PRAGMA journal_mode=DELETE");
      }
      exec("VACUUM");
      sqlite3_close(db);

      state.PauseTiming();
      if (after == 0) after = std::filesystem::file_size(path);
      RemoveScratchFile(path);
      state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(master.programmes));
    state.counters["before_bytes"] = double(master.bytes);
    state.counters["after_bytes"] = double(after);
    state.SetLabel(settings);
  });
}

BENCHMARK(BM_Compact)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFdatasync)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SqliteVacuum, defaults, Mode::kDefaults)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SqliteVacuum, sync_off, Mode::kSyncOff)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zlt::bench

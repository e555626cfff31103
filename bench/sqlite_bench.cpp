// The yardstick: the same 100-byte rows in SQLite, in the same run, on the
// same disk. A table `t(v BLOB)` keyed by its rowid stands for an element
// keyed by its OID.
//
// Two configurations are measured (bench/sqlite_support.h): `defaults`,
// durable at every COMMIT, to compare with BM_EngineCreateTxnSave; and
// `sync_off`, without fsync or journal file, to compare with
// BM_EngineCreateTxn.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/bench_support.h"
#include "bench/sqlite_support.h"

namespace zlt::bench {
namespace {

constexpr char kRowTable[] = "CREATE TABLE t(v BLOB)";

// Rows are bound straight from a ring made before the loop, as in the
// engine benchmarks.
const std::vector<std::vector<uint8_t>>& RowRing() {
  static const std::vector<std::vector<uint8_t>> ring = [] {
    std::vector<std::vector<uint8_t>> r(256, std::vector<uint8_t>(kRowBytes));
    for (size_t i = 0; i < r.size(); ++i) FillRow(i, r[i].data());
    return r;
  }();
  return ring;
}

// Inserts `n` rows in one BEGIN ... COMMIT.
void InsertBatch(SqliteDb& db, Statement& begin, Statement& insert, Statement& commit, int n, uint64_t& row) {
  if (sqlite3_step(begin.get()) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.get()));
  sqlite3_reset(begin.get());
  const auto& ring = RowRing();
  for (int k = 0; k < n; ++k) {
    sqlite3_bind_blob(insert.get(), 1, ring[row++ % ring.size()].data(), int(kRowBytes), SQLITE_STATIC);
    if (sqlite3_step(insert.get()) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.get()));
    sqlite3_reset(insert.get());
  }
  if (sqlite3_step(commit.get()) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.get()));
  sqlite3_reset(commit.get());
}

// A table of `rows` rows for the read benchmarks, kept for the whole run.
// Filled with synchronous=OFF (the fill is not measured), then switched to
// the mode under test.
struct FilledTable {
  std::unique_ptr<SqliteDb> db;
  std::vector<uint32_t> order;  // the same shuffle the engine's reads use
};

FilledTable& Filled(Mode mode, uint32_t rows) {
  static auto* cache = [] {
    auto* c = new std::map<std::pair<int, uint32_t>, std::unique_ptr<FilledTable>>;
    AtBenchEnd([c] { delete c; });
    return c;
  }();
  auto& slot = (*cache)[{int(mode), rows}];
  if (!slot) {
    auto t = std::make_unique<FilledTable>();
    t->db = std::make_unique<SqliteDb>("read", Mode::kSyncOff, kRowTable);
    Statement begin(t->db->get(), "BEGIN"), insert(t->db->get(), "INSERT INTO t(v) VALUES(?)"),
        commit(t->db->get(), "COMMIT");
    uint64_t row = 0;
    InsertBatch(*t->db, begin, insert, commit, int(rows), row);
    t->db->SetMode(mode);
    t->order = ShuffledIndexes(rows, 0x5EED0000u + rows);
    slot = std::move(t);
  }
  return *slot;
}

// One row by rowid in random order, through a prepared statement; the blob
// is copied out to a caller's buffer, as KernelRead does.
//
// Outside a transaction every SELECT is its own read transaction: SQLite
// takes and drops the file's shared lock and checks for a hot journal and a
// changed file, a handful of system calls per row. With `one_transaction`
// the whole loop runs inside one BEGIN ... COMMIT, which leaves SQLite just
// the B-tree lookup in its page cache: its best case.
void BM_SqliteRead(benchmark::State& state, Mode mode, bool one_transaction) {
  Guarded(state, [&] {
    FilledTable& t = Filled(mode, uint32_t(state.range(0)));
    Statement select(t.db->get(), "SELECT v FROM t WHERE rowid=?");
    // Ends the read transaction however the loop ends.
    struct ReadTransaction {
      SqliteDb* db = nullptr;
      ~ReadTransaction() {
        if (db) sqlite3_exec(db->get(), "COMMIT", nullptr, nullptr, nullptr);
      }
    } read_transaction;
    if (one_transaction) {
      t.db->Exec("BEGIN");
      read_transaction.db = t.db.get();
    }
    sqlite3_stmt* s = select.get();
    uint8_t buffer[kRowBytes];
    size_t i = 0;
    for (auto _ : state) {
      sqlite3_bind_int64(s, 1, sqlite3_int64(t.order[i]) + 1);
      if (sqlite3_step(s) != SQLITE_ROW) throw std::runtime_error("row not found");
      const void* blob = sqlite3_column_blob(s, 0);
      size_t len = size_t(sqlite3_column_bytes(s, 0));
      std::memcpy(buffer, blob, std::min(len, sizeof buffer));
      benchmark::DoNotOptimize(buffer);
      sqlite3_reset(s);
      if (++i == t.order.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(t.db->Settings() + (one_transaction ? " one read transaction" : ""));
  });
}

// N rows in one transaction: BEGIN, N executions of a prepared INSERT,
// COMMIT. The table grows through the run, as the engine's file does.
void BM_SqliteInsertTxn(benchmark::State& state, Mode mode) {
  Guarded(state, [&] {
    const int n = int(state.range(0));
    SqliteDb db("insert-txn", mode, kRowTable);
    Statement begin(db.get(), "BEGIN"), insert(db.get(), "INSERT INTO t(v) VALUES(?)"), commit(db.get(), "COMMIT");
    uint64_t row = 0;
    for (auto _ : state) InsertBatch(db, begin, insert, commit, n, row);
    state.SetItemsProcessed(state.iterations() * n);
    state.SetLabel(db.Settings());
  });
}

BENCHMARK_CAPTURE(BM_SqliteRead, defaults, Mode::kDefaults, false)->Arg(10000)->Arg(100000)->UseRealTime();
BENCHMARK_CAPTURE(BM_SqliteRead, sync_off, Mode::kSyncOff, false)->Arg(10000)->Arg(100000)->UseRealTime();
BENCHMARK_CAPTURE(BM_SqliteRead, defaults_one_txn, Mode::kDefaults, true)->Arg(10000)->Arg(100000)->UseRealTime();
BENCHMARK_CAPTURE(BM_SqliteInsertTxn, defaults, Mode::kDefaults)->Arg(kBatchRows)->UseRealTime();
BENCHMARK_CAPTURE(BM_SqliteInsertTxn, sync_off, Mode::kSyncOff)->Arg(kBatchRows)->UseRealTime();

}  // namespace
}  // namespace zlt::bench

// Element operations of the object store, measured through the kernel API
// the rest of the guide uses: create, read by OID, rewrite and delete of a
// 100-byte element (the size of a programme record), each as a single call
// outside any transaction, and create, rewrite and delete in batches inside
// one transaction level followed by its commit.
//
// What the figures include: the kernel's call overhead (handle look-up, the
// file's lock), the cell chain walk and copy, growing the file when the free
// list runs dry, and the undo file's page images on the first change of a
// page after a save. What they leave out: a level's commit writes into the
// mapped file and does not force anything to disk; only KernelSave does
// (fdatasync). BM_EngineCreateTxnSave adds that save to each
// batch, which is the engine's counterpart of a durable SQLite COMMIT.
//
// Every benchmark runs on wall-clock time, because the saving one waits for
// the disk and its comparison with SQLite must use the same clock.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/bench_support.h"
#include "engine/file_format.h"
#include "engine/qdb_kernel.h"

namespace zlt::bench {
namespace {

constexpr int kType = qdbfmt::kTypeAMemo;
constexpr int kClass = 0;

// Rows written by the loops are taken from a small ring made before the
// timing starts, so that generating data costs nothing inside the loop.
class RowRing {
 public:
  RowRing() {
    for (size_t i = 0; i < kSize; ++i) FillRow(i, rows_[i].data());
  }
  const uint8_t* operator[](uint64_t n) const { return rows_[n % kSize].data(); }

 private:
  static constexpr size_t kSize = 256;
  std::array<std::array<uint8_t, kRowBytes>, kSize> rows_;
};

const RowRing& Rows() {
  static const RowRing ring;
  return ring;
}

// One database file of a benchmark: made empty, opened by one user; closed
// without saving and removed when it goes.
class EngineDb {
 public:
  explicit EngineDb(const std::string& stem) : path_(ScratchPath(stem, "qdb")) {
    if (!KernelCreateFile(path_, 1, "")) throw std::runtime_error("cannot create " + path_);
    h_ = KernelOpen(path_);
    if (h_.db < 0) throw std::runtime_error("cannot open " + path_ + ": " + KernelLastOpenError());
  }
  ~EngineDb() {
    KernelClose(h_.db, h_.user);
    RemoveScratchFile(path_);
  }
  EngineDb(const EngineDb&) = delete;
  EngineDb& operator=(const EngineDb&) = delete;

  int db() const { return h_.db; }
  int user() const { return h_.user; }

  Oid Create(uint64_t n) {
    Oid oid = KernelCreate(h_.db, h_.user, Rows()[n], kType, kClass, kRowBytes);
    if (oid == kNullOid) throw std::runtime_error("create failed");
    return oid;
  }
  void Save() { KernelSave(h_.db, h_.user); }

 private:
  std::string path_;
  KernelHandles h_;
};

// A database filled with `rows` rows and saved, kept for the whole run and
// shared by every benchmark of one purpose (reads leave it as it is;
// rewrites keep every element's size, so its layout stays the same).
struct FilledDb {
  std::unique_ptr<EngineDb> file;
  std::vector<Oid> oids;       // in creation order
  std::vector<uint32_t> order; // the access order: a fixed shuffle of oids' indexes
};

FilledDb& Filled(const std::string& purpose, uint32_t rows) {
  static std::map<std::pair<std::string, uint32_t>, std::unique_ptr<FilledDb>>* cache = [] {
    auto* c = new std::map<std::pair<std::string, uint32_t>, std::unique_ptr<FilledDb>>;
    AtBenchEnd([c] { delete c; });
    return c;
  }();
  auto& slot = (*cache)[{purpose, rows}];
  if (!slot) {
    auto f = std::make_unique<FilledDb>();
    f->file = std::make_unique<EngineDb>(purpose);
    f->oids.reserve(rows);
    for (uint32_t i = 0; i < rows; ++i) f->oids.push_back(f->file->Create(i));
    f->file->Save();
    f->order = ShuffledIndexes(rows, 0x5EED0000u + rows);
    slot = std::move(f);
  }
  return *slot;
}

// Elements for the delete benchmarks to consume. When it runs dry, the
// timer is stopped and a chunk of new elements is made, in a shuffled order
// so that deletes do not just walk the file from one end.
class DeletePool {
 public:
  explicit DeletePool(EngineDb& db) : db_(db), shuffle_(ShuffledIndexes(kChunk, 0xDE1E7Eu)) {}

  // Makes sure `n` elements are ready; call with the timer running.
  void Need(benchmark::State& state, size_t n) {
    if (next_ + n <= oids_.size()) return;
    state.PauseTiming();
    std::vector<Oid> fresh;
    fresh.reserve(kChunk);
    while (fresh.size() < std::max<size_t>(kChunk, n)) fresh.push_back(db_.Create(made_++));
    oids_.assign(oids_.begin() + long(next_), oids_.end());
    for (size_t i = 0; i < fresh.size(); ++i) oids_.push_back(fresh[i < kChunk ? shuffle_[i] : i]);
    next_ = 0;
    state.ResumeTiming();
  }
  Oid Take() { return oids_[next_++]; }

 private:
  static constexpr uint32_t kChunk = 8192;
  EngineDb& db_;
  std::vector<uint32_t> shuffle_;
  std::vector<Oid> oids_;
  size_t next_ = 0;
  uint64_t made_ = 0;
};

// ---------------------------------------------------------------- single calls

// Creating one element: a free cell for the head, five more for the rest of
// the 100 bytes, and a new page (file growth and remap) every ~218 rows.
void BM_EngineCreate(benchmark::State& state) {
  Guarded(state, [&] {
    EngineDb db("create");
    uint64_t n = 0;
    for (auto _ : state) {
      Oid oid = KernelCreate(db.db(), db.user(), Rows()[n++], kType, kClass, kRowBytes);
      if (oid == kNullOid) throw std::runtime_error("create failed");
    }
    state.SetItemsProcessed(state.iterations());
  });
}

// Reading one element by OID in random order from a saved file: the
// lookup path of every object fetch of the guide.
void BM_EngineRead(benchmark::State& state) {
  Guarded(state, [&] {
    FilledDb& f = Filled("read", uint32_t(state.range(0)));
    const int db = f.file->db(), user = f.file->user();
    uint8_t buffer[kRowBytes];
    size_t i = 0;
    for (auto _ : state) {
      if (!KernelRead(db, user, f.oids[f.order[i]], kType, kClass, buffer, sizeof buffer))
        throw std::runtime_error("read failed");
      benchmark::DoNotOptimize(buffer);
      if (++i == f.order.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
  });
}

// Rewriting one element in place with a payload of the same size, in random
// order: the cells are reused, nothing is allocated in the file.
void BM_EngineRewrite(benchmark::State& state) {
  Guarded(state, [&] {
    FilledDb& f = Filled("rewrite", 100000);
    const int db = f.file->db(), user = f.file->user();
    size_t i = 0;
    uint64_t n = 1;
    for (auto _ : state) {
      if (!KernelRewrite(db, user, f.oids[f.order[i]], kType, kClass, kRowBytes, Rows()[n++]))
        throw std::runtime_error("rewrite failed");
      if (++i == f.order.size()) i = 0;
    }
    state.SetItemsProcessed(state.iterations());
  });
}

// Deleting one element: with the default delete-by-marking option the head
// cell becomes a deleted marker and the continuation cells go back to the
// free list.
void BM_EngineDelete(benchmark::State& state) {
  Guarded(state, [&] {
    EngineDb db("delete");
    DeletePool pool(db);
    for (auto _ : state) {
      pool.Need(state, 1);
      if (!KernelDelete(db.db(), db.user(), pool.Take(), kType, kClass)) throw std::runtime_error("delete failed");
    }
    state.SetItemsProcessed(state.iterations());
  });
}

// ---------------------------------------------------------------- in a transaction

// N creates in one level, then its commit; with `save`, KernelSave after
// each batch.
void CreateBatches(benchmark::State& state, const char* stem, bool save) {
  Guarded(state, [&] {
    const int n = int(state.range(0));
    EngineDb db(stem);
    uint64_t row = 0;
    for (auto _ : state) {
      KernelBeginLevel(db.db(), db.user());
      for (int k = 0; k < n; ++k)
        if (KernelCreate(db.db(), db.user(), Rows()[row++], kType, kClass, kRowBytes) == kNullOid)
          throw std::runtime_error("create failed");
      KernelCommitLevel(db.db(), db.user());
      if (save) KernelSave(db.db(), db.user());
    }
    state.SetItemsProcessed(state.iterations() * n);
  });
}

// Inside the level a create only takes a placeholder cell for the OID and
// keeps the payload in the user's workspace; the commit writes every element
// into the file.
void BM_EngineCreateTxn(benchmark::State& state) { CreateBatches(state, "create-txn", false); }

// The same batch followed by a save: the commit's changes and the
// statistics record are flushed to the disk (fdatasync) and the undo
// file is started afresh. This is what makes a batch durable, like SQLite's
// COMMIT with synchronous=FULL.
void BM_EngineCreateTxnSave(benchmark::State& state) { CreateBatches(state, "create-txn-save", true); }

// The same batch on a file that has room already: before each batch, if
// needed, rows are created and deleted again (with delete-by-marking off, so
// that every cell goes back to the free list) with the timer stopped. The
// creates then only take cells off the free list and the file never grows.
// The difference from BM_EngineCreateTxn is the cost of growing the file.
void BM_EngineCreateTxnReuse(benchmark::State& state) {
  Guarded(state, [&] {
    const int n = int(state.range(0));
    EngineDb db("create-txn-reuse");
    KernelSetOptions(db.db(), db.user(), qdbfmt::kOptDeleteByMarking, false);
    uint64_t row = 0;
    int64_t room = 0;  // rows that fit in free cells
    std::vector<Oid> scratch;
    for (auto _ : state) {
      if (room < n) {
        state.PauseTiming();
        scratch.clear();
        for (int k = 0; k < 16 * n; ++k) scratch.push_back(db.Create(uint64_t(k)));
        for (Oid oid : scratch)
          if (!KernelDelete(db.db(), db.user(), oid, kType, kClass)) throw std::runtime_error("delete failed");
        room += 16 * n;
        state.ResumeTiming();
      }
      KernelBeginLevel(db.db(), db.user());
      for (int k = 0; k < n; ++k)
        if (KernelCreate(db.db(), db.user(), Rows()[row++], kType, kClass, kRowBytes) == kNullOid)
          throw std::runtime_error("create failed");
      KernelCommitLevel(db.db(), db.user());
      room -= n;
    }
    state.SetItemsProcessed(state.iterations() * n);
  });
}

// N rewrites of distinct elements (random order) in one level, then commit.
void BM_EngineRewriteTxn(benchmark::State& state) {
  Guarded(state, [&] {
    const int n = int(state.range(0));
    FilledDb& f = Filled("rewrite-txn", 100000);
    const int db = f.file->db(), user = f.file->user();
    size_t i = 0;
    uint64_t row = 1;
    for (auto _ : state) {
      KernelBeginLevel(db, user);
      for (int k = 0; k < n; ++k) {
        if (!KernelRewrite(db, user, f.oids[f.order[i]], kType, kClass, kRowBytes, Rows()[row++]))
          throw std::runtime_error("rewrite failed");
        if (++i == f.order.size()) i = 0;
      }
      KernelCommitLevel(db, user);
    }
    state.SetItemsProcessed(state.iterations() * n);
  });
}

// N deletes in one level, then commit.
void BM_EngineDeleteTxn(benchmark::State& state) {
  Guarded(state, [&] {
    const int n = int(state.range(0));
    EngineDb db("delete-txn");
    DeletePool pool(db);
    for (auto _ : state) {
      pool.Need(state, size_t(n));
      KernelBeginLevel(db.db(), db.user());
      for (int k = 0; k < n; ++k)
        if (!KernelDelete(db.db(), db.user(), pool.Take(), kType, kClass)) throw std::runtime_error("delete failed");
      KernelCommitLevel(db.db(), db.user());
    }
    state.SetItemsProcessed(state.iterations() * n);
  });
}

BENCHMARK(BM_EngineCreate)->UseRealTime();
BENCHMARK(BM_EngineRead)->Arg(10000)->Arg(100000)->UseRealTime();
BENCHMARK(BM_EngineRewrite)->UseRealTime();
BENCHMARK(BM_EngineDelete)->UseRealTime();
BENCHMARK(BM_EngineCreateTxn)->Arg(kBatchRows)->UseRealTime();
BENCHMARK(BM_EngineCreateTxnReuse)->Arg(kBatchRows)->UseRealTime();
BENCHMARK(BM_EngineRewriteTxn)->Arg(kBatchRows)->UseRealTime();
BENCHMARK(BM_EngineDeleteTxn)->Arg(kBatchRows)->UseRealTime();
BENCHMARK(BM_EngineCreateTxnSave)->Arg(kBatchRows)->UseRealTime();

}  // namespace
}  // namespace zlt::bench

#pragma once
// Shared plumbing of the benchmark program: the scratch folder the database
// files live in, a deterministic random source, the 100-byte rows every
// storage benchmark writes, opening a TV database, registering a side-by-side
// comparison, and a list of clean-up steps run after the last benchmark (the
// lazily built, shared databases are closed there, before the scratch folder
// is removed).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <exception>
#include <vector>

#include "base/datetime.h"

namespace zlt {
class TTVBase;
}

namespace zlt::bench {

// The size of one stored row in every storage benchmark: about a programme
// record of the guide, and below the engine's compression threshold, so
// the storage benchmarks measure storage and not compression.
constexpr size_t kRowBytes = 100;

// How many rows one transaction holds in the batch benchmarks.
constexpr int kBatchRows = 1000;

// SplitMix64: small, fast and the same on every platform and library, so the
// generated data and access orders are identical from run to run.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform enough in [0, n) for data generation; n > 0.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(Next() % n); }

 private:
  uint64_t state_;
};

// The folder under $TMPDIR (or /tmp) that holds every file of this run. Made
// on first use.
const std::string& ScratchFolder();
// A path in the scratch folder; `stem` plus a serial number, so that two
// runs of one benchmark never meet each other's files.
std::string ScratchPath(const std::string& stem, const std::string& extension);
// Removes a file and the engine's undo file beside it, if any.
void RemoveScratchFile(const std::string& path);

// Registers a step for RunCleanup (run in reverse order of registration).
void AtBenchEnd(std::function<void()> step);

// Opens a TV database writable by the application core's rules
// (app/app_core.h; the run's core is made by main). Raises
// std::runtime_error "cannot open <path>" when the file is refused.
void OpenTv(TTVBase& db, const std::string& path);

// The views' data: the template database at `path` with a generated week
// of `channels` channels imported (Monday `monday`, as `zltdb gen --channels
// N` writes it, seed 0, no pictures) and a new group "Тридцать" of entries
// for the first `group_size` generated channels, each in its channel's
// zone; saved and closed.
void BuildViewsDatabase(const std::string& path, TDateTime monday, int channels, int group_size);

// How many programmes the channels of a closed TV database hold (opened
// and closed again without saving).
size_t StoredProgrammes(const std::string& path);
// Runs the registered steps, then removes the scratch folder.
void RunCleanup();

// Row number `n` of a table: 100 bytes that differ from row to row.
void FillRow(uint64_t n, uint8_t* out);

// 0 .. count-1 in a fixed pseudo-random order: the access order of the
// random-read and rewrite benchmarks, the same for every engine compared.
std::vector<uint32_t> ShuffledIndexes(uint32_t count, uint64_t seed);

// A benchmark body measured in two variants, told apart by the flag.
using VariantBody = void (*)(benchmark::State&, bool);
// The names of one variant of a side-by-side comparison.
struct ComparedNames {
  const char* ours;
  const char* theirs;
};
// Registers `ours` and `theirs` (the SQLite side) in both variants, in this
// order: `off` (the flag false) ours then theirs, `on` ours then theirs;
// each in wall-clock time shown in `unit`. Returns true, so that a file
// registers its benchmarks from the initialiser of a namespace-scope
// constant, as BENCHMARK does.
bool RegisterComparison(VariantBody ours, VariantBody theirs, ComparedNames off, ComparedNames on,
                        benchmark::TimeUnit unit);

// Runs a benchmark body; an error ends that benchmark with its text.
template <typename Fn>
void Guarded(benchmark::State& state, Fn fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
  }
}

}  // namespace zlt::bench

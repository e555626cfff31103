/*
 * Implements the benchmark program's shared helpers. Every file of a run lives in one scratch
 * folder, made lazily with mkdtemp and kept in a function-local static, and ScratchPath numbers
 * files inside it. Steps registered with AtBenchEnd run last-in first-out in RunCleanup, before
 * the folder is removed, so shared databases close while their files still exist. FillRow and
 * ShuffledIndexes derive their output from Random alone, so every run produces the same rows and
 * orders.
 */
#include "bench/bench_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <utility>

#include "app/app_core.h"
#include "base/cp1251.h"
#include "tools/sample/sample_update.h"
#include "tvdata/tv_base.h"
#include "tvdata/zones.h"
#include "updates/update_thread.h"

namespace zlt::bench {

namespace {

std::vector<std::function<void()>>& CleanupSteps() {
  static std::vector<std::function<void()>> steps;
  return steps;
}

std::string& FolderName() {
  static std::string name;
  return name;
}

}  // namespace

const std::string& ScratchFolder() {
  std::string& name = FolderName();
  // An empty name means no folder yet. mkdtemp fills in the trailing XXXXXX in place, so pattern
  // becomes the folder's path. A failure throws and leaves name empty, so a later call tries
  // again.
  if (name.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zlt_bench.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder like " + pattern);
    name = pattern;
  }
  return name;
}

std::string ScratchPath(const std::string& stem, const std::string& extension) {
  // One counter serves every stem, so "vacuum-2.sqlite" may be followed by "compact-3.zlt"; no
  // name is handed out twice in a run.
  static uint64_t serial = 0;
  return ScratchFolder() + "/" + stem + "-" + std::to_string(++serial) + "." + extension;
}

void RemoveScratchFile(const std::string& path) {
  // The error code absorbs each failure, so a file that was never made is not an error.
  std::error_code ec;
  std::filesystem::remove(path, ec);
  std::filesystem::remove(path + ".und", ec);
  // SQLite's rollback journal, should a run have been cut short.
  std::filesystem::remove(path + "-journal", ec);
}

void AtBenchEnd(std::function<void()> step) { CleanupSteps().push_back(std::move(step)); }

void OpenTv(TTVBase& db, const std::string& path) {
  if (!AppCore::OpenDatabase(db, path)) throw std::runtime_error("cannot open " + path);
}

size_t StoredProgrammes(const std::string& path) {
  TTVBase db;
  OpenTv(db, path);
  size_t n = 0;
  // Sums the length of each channel's programme list.
  for (Oid oid : db.lChanel().ElementOids()) n += LoadTvObject<tChanel>(db, oid)->List->ElementOids().size();
  db.CloseFile(false);
  return n;
}

void BuildViewsDatabase(const std::string& path, TDateTime monday, int channels, int group_size) {
  AppCore::CreateTvFile(path, true);
  TTVBase db;
  OpenTv(db, path);
  TUpdateThread thread(db, sample::MakeSampleUpdate(monday, channels).data, TUpdateThread::Source::File(monday),
                       kStoredZone, {});
  thread.RunHere();
  if (!thread.error().empty()) throw std::runtime_error("import stopped: " + thread.error());
  tGroup group(&db);
  group.name = Utf8ToCp1251("Тридцать");
  group.CreatePersistent();
  db.lGroup().Append(group);
  const std::vector<Oid> all = db.lChanel().ElementOids();
  for (int i = 0; i < group_size; ++i) {
    // Takes the last `channels` channels, the imported ones, skipping those the template already
    // had. For example, with 5 template channels and 100 imported, i = 0 picks index 5.
    auto c = LoadTvObject<tChanel>(db, all[size_t(all.size() - size_t(channels) + size_t(i))]);
    tUserChanel e(&db);
    e.name = c->name;
    e.chanel->SetTarget(c->oid());
    e.zone = c->zone;
    e.CreatePersistent();
    group.lUserChanel->Append(e);
  }
  db.CloseFile(true);
}

void RunCleanup() {
  auto& steps = CleanupSteps();
  // Each step is moved out and popped before it runs, so a step that registers another is safe,
  // and the new step runs next.
  while (!steps.empty()) {
    auto step = std::move(steps.back());
    steps.pop_back();
    step();
  }
  std::string& name = FolderName();
  if (!name.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(name, ec);
    name.clear();
  }
}

bool RegisterComparison(VariantBody ours, VariantBody theirs, ComparedNames off, ComparedNames on,
                        benchmark::TimeUnit unit) {
  for (const auto& [names, flag] : {std::pair{off, false}, std::pair{on, true}}) {
    benchmark::RegisterBenchmark(names.ours, ours, flag)->UseRealTime()->Unit(unit);
    benchmark::RegisterBenchmark(names.theirs, theirs, flag)->UseRealTime()->Unit(unit);
  }
  return true;
}

void FillRow(uint64_t n, uint8_t* out) {
  Random r(n * 0x2545F4914F6CDD1Dull + 17);
  // kRowBytes (100) is not a multiple of 8, so the last value supplies only 4 bytes; the k guard
  // stops there.
  for (size_t i = 0; i < kRowBytes; i += 8) {
    uint64_t v = r.Next();
    for (size_t k = 0; k < 8 && i + k < kRowBytes; ++k) out[i + k] = static_cast<uint8_t>(v >> (8 * k));
  }
}

std::vector<uint32_t> ShuffledIndexes(uint32_t count, uint64_t seed) {
  std::vector<uint32_t> v(count);
  for (uint32_t i = 0; i < count; ++i) v[i] = i;
  Random r(seed);
  // A Fisher–Yates shuffle. A count of 0 or 1 returns the identity order.
  for (uint32_t i = count; i > 1; --i) std::swap(v[i - 1], v[r.Below(i)]);
  return v;
}

}  // namespace zlt::bench

// The XMLTV import of a week next to the update import of the same week:
// 100 channels of the generated week (`zltdb gen --channels 100`, seed 0,
// no pictures), written as XMLTV (bench/xmltv_listings.h).
//
// BM_XmltvImportWeek: a fresh copy of the template database, then what
// `zltdb xmltv-import` does: open, read and convert the listings file,
// import each week's update data through the update session (the range
// replacement finds nothing to replace in a fresh database), close with
// save. Its partner is BM_ImportWeek (bench/import_bench.cpp), which imports
// the same week's update file; the ratio table compares the two.
//
// Outside the timed part: generating the data and the listings file (once),
// writing the template, and a check after the first run that every
// programme arrived.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <stdexcept>

#include "app/app_core.h"
#include "bench/bench_support.h"
#include "bench/xmltv_listings.h"
#include "tools/sample/sample_update.h"
#include "tvdata/tv_base.h"
#include "xmltv/xmltv_import.h"

namespace zlt::bench {
namespace {

constexpr int kChannels = 100;
constexpr int kGlobalZone = 6;

struct Listings {
  std::string path;
  size_t programmes = 0;
  size_t bytes = 0;
};

const Listings& WeekListings() {
  static const Listings listings = [] {
    Listings l;
    const sample::SampleUpdate update = sample::MakeSampleUpdate(EncodeDate(2026, 12, 21), kChannels);
    const std::string text = XmltvOfUpdate(update.data);
    l.path = ScratchPath("listings", "xml");
    std::FILE* f = std::fopen(l.path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
      throw std::runtime_error("cannot write " + l.path);
    l.programmes = update.programmes;
    l.bytes = text.size();
    return l;
  }();
  return listings;
}

void BM_XmltvImportWeek(benchmark::State& state) {
  Guarded(state, [&] {
    const Listings& listings = WeekListings();
    bool checked = false;
    for (auto _ : state) {
      state.PauseTiming();
      const std::string path = ScratchPath("xmltv_import", "zlt");
      AppCore::CreateTvFile(path, true);
      const size_t before = checked ? 0 : StoredProgrammes(path);
      state.ResumeTiming();

      {
        TTVBase db;
        OpenTv(db, path);
        ImportXmltvFile(db, listings.path, {}, kGlobalZone);
        db.CloseFile(true);
      }

      state.PauseTiming();
      if (!checked) {
        const size_t stored = StoredProgrammes(path) - before;
        if (stored != listings.programmes)
          throw std::runtime_error("imported " + std::to_string(stored) + " programmes of " +
                                   std::to_string(listings.programmes));
        checked = true;
      }
      RemoveScratchFile(path);
      state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(listings.programmes));
    state.SetLabel(std::to_string(kChannels) + " channels, " + std::to_string(listings.programmes) +
                   " programmes, " + std::to_string(listings.bytes) + " bytes of XMLTV");
  });
}

BENCHMARK(BM_XmltvImportWeek)->Arg(kChannels)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zlt::bench

// The guide's two programme-list queries on one channel, next to SQLite
// answering the same question on the same rows.
//
// The data: one channel of 2,000 programmes, back to back, 40 minutes each
// (from 01.12.2026 06:00, about 55 days), each with a 200-byte upper-case
// Cyrillic (CP1251) text made of a small word list; one word in 30 rows
// (about 3 %) is the word searched for, which no other word contains.
//
//   ours:   a template database (AppCore::CreateTvFile) with a new tChanel whose
//           List holds the 2,000 tPer, saved, closed and opened again; the
//           queries run with the channel object as context, as the guide's
//           day view and search do.
//   SQLite: the import benchmark's tables, channel(...) and
//           programme(id, channel, begin, end, genre, desc, picture, alarm)
//           with its indexes programme(channel, begin) and programme(begin),
//           holding the same 2,000 rows (the same begin and end values, the
//           same text), closed and opened again, as it comes
//           (bench/sqlite_support.h `defaults`; reading makes no difference
//           between the two modes). The text is stored as UTF-8 TEXT, the
//           way a SQLite program holds Cyrillic: SQLite's LIKE reads its
//           operands as UTF-8 and finds nothing in CP1251 bytes. UTF-8 makes
//           the texts about 370 bytes instead of 200.
//
// BM_OqlDayWindow / BM_SqliteWindow: the programmes of one day in the middle
// of the list (00:00 to 00:00 the next day):
//   select X from List.X where (X.dEnd>datetime'T1')and(X.dBegin<=datetime'T2')
//   SELECT id, begin, end, desc FROM programme
//     WHERE channel=? AND end>? AND begin<=? ORDER BY begin
// BM_OqlTextSearch / BM_SqliteSearch: the programmes whose text holds the
// word, over the whole list:
//   select X from List.X where (...the window over everything...)
//     and(like(X.desc,"%WORD%"))
//   SELECT id, begin, end, desc FROM programme
//     WHERE channel=? AND desc LIKE '%WORD%' ORDER BY begin
// SQLite's LIKE folds ASCII letters only; the texts and the word are upper
// case, so both sides find the same rows (the counts are checked against
// the generated data once, before timing).
//
// Timed (wall clock): the query and a walk over its result that reads every
// row's begin and text. Items are the programmes a query examines: 2,000 per
// query on both sides, so items/s is 2,000 x queries/s.
//
// Counters of the OQL benchmarks, from one extra query before timing:
// allocs (operator new calls of one query, result walk included) and
// allocs_per_row (the same per programme examined), which shows whether a
// query allocates per programme or per result.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_core.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "bench/bench_support.h"
#include "bench/sqlite_support.h"
#include "query/oql_query.h"
#include "query/v_collection.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"

// operator new calls of the whole program, for the allocation counters. The
// replacement only counts and then does what the library's does (malloc);
// deletes stay the library's, which free.
namespace {
std::atomic<uint64_t> g_news{0};

void* CountedNew(std::size_t n) {
  g_news.fetch_add(1, std::memory_order_relaxed);
  for (;;) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    std::new_handler h = std::get_new_handler();
    if (!h) throw std::bad_alloc();
    h();
  }
}
}  // namespace

void* operator new(std::size_t n) { return CountedNew(n); }
void* operator new[](std::size_t n) { return CountedNew(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return CountedNew(n);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
  try {
    return CountedNew(n);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace zlt::bench {
namespace {

constexpr int kProgrammes = 2000;
constexpr int kMinutesEach = 40;
constexpr size_t kDescBytes = 200;
constexpr int kSearchEvery = 30;  // one row in 30 holds the searched word

// Upper-case words; none contains the searched word.
const char* const kWords[] = {
    "НОВОСТИ",    "ФИЛЬМ",   "СЕРИАЛ",  "ПОГОДА",   "СПОРТ",   "ФУТБОЛ",   "КОНЦЕРТ", "УТРО",
    "ВЕЧЕР",      "ДЕТЕКТИВ", "КОМЕДИЯ", "ДРАМА",    "МУЛЬТФИЛЬМ", "ИСТОРИЯ", "ПРИРОДА", "ПУТЕШЕСТВИЕ",
    "ДОКУМЕНТАЛЬНЫЙ", "ЦИКЛ", "СЕРИЯ",  "ВЫПУСК",   "ГОРОД",   "СТРАНА",   "ЖИЗНЬ",   "МУЗЫКА",
    "ТЕАТР",      "КИНО",    "ШОУ",     "ИГРА",     "ВРЕМЯ",   "ДЕНЬ",     "НОЧЬ",    "ЛЮБОВЬ",
};
const char kSearchWordUtf8[] = "ХОККЕЙ";

struct Programme {
  TDateTime begin = 0;
  TDateTime end = 0;
  std::string desc;
};

const std::vector<Programme>& Programmes() {
  static const std::vector<Programme> list = [] {
    std::vector<std::string> words;
    for (const char* w : kWords) words.push_back(Utf8ToCp1251(w));
    const std::string search = Utf8ToCp1251(kSearchWordUtf8);
    Random random(0x51E5CA11u);
    const TDateTime first = EncodeDateTime(2026, 12, 1, 6, 0, 0, 0);
    std::vector<Programme> out;
    out.reserve(kProgrammes);
    for (int i = 0; i < kProgrammes; ++i) {
      Programme p;
      p.begin = first + double(i * kMinutesEach) / 1440.0;
      p.end = first + double((i + 1) * kMinutesEach) / 1440.0;
      if (i % kSearchEvery == kSearchEvery / 2) p.desc = search + ". ";
      while (p.desc.size() < kDescBytes) {
        p.desc += words[random.Below(uint32_t(words.size()))];
        p.desc += ' ';
      }
      p.desc.resize(kDescBytes);
      out.push_back(std::move(p));
    }
    return out;
  }();
  return list;
}

// The day window: a day in the middle of the list, as query literals.
struct Window {
  std::string t1, t2;  // "dd.mm.yyyy hh:nn:00"
  TDateTime from = 0, to = 0;
};
const Window& Day() {
  static const Window w = [] {
    Window d;
    const TDateTime mid = Programmes()[kProgrammes / 2].begin;
    d.t1 = FormatDateTime("dd.mm.yyyy hh:nn:00", DateOf(mid));
    d.t2 = FormatDateTime("dd.mm.yyyy hh:nn:00", DateOf(mid) + 1);
    if (!TryParseDateTime(d.t1, d.from) || !TryParseDateTime(d.t2, d.to)) throw std::runtime_error("bad window");
    return d;
  }();
  return w;
}

std::string WindowQuery(const std::string& t1, const std::string& t2, const std::string& tail = "") {
  return "select X from List.X where (X.dEnd>datetime'" + t1 + "')and(X.dBegin<=datetime'" + t2 + "')" + tail;
}
std::string DayQuery() { return WindowQuery(Day().t1, Day().t2); }
std::string SearchQuery() {
  return WindowQuery("01.01.2000 00:00:00", "01.01.2100 00:00:00",
                     "and(like(X.desc,\"%" + Utf8ToCp1251(kSearchWordUtf8) + "%\"))");
}

// Rows either side would find, counted on the generated data.
size_t ExpectedDay() {
  size_t n = 0;
  for (const Programme& p : Programmes()) n += (p.end > Day().from && p.begin <= Day().to);
  return n;
}
size_t ExpectedSearch() {
  const std::string word = Utf8ToCp1251(kSearchWordUtf8);
  size_t n = 0;
  for (const Programme& p : Programmes()) n += p.desc.find(word) != std::string::npos;
  return n;
}

// Our database, built on first use and kept open to the end of the run.
struct TvDb {
  std::string path;
  TTVBase db;
  std::unique_ptr<tChanel> chanel;
};

TvDb& Tv() {
  static TvDb* tv = [] {
    auto* t = new TvDb;
    t->path = ScratchPath("query", "zlt");
    AppCore::CreateTvFile(t->path, true);
    Oid chanel_oid;
    {
      TTVBase db;
      OpenTv(db, t->path);
      tChanel c(&db);
      c.name = Utf8ToCp1251("Проверочный");
      c.zone = 6;
      c.CreatePersistent();
      db.lChanel().Append(c);
      for (const Programme& src : Programmes()) {
        tPer p(&db);
        p.dBegin = src.begin;
        p.dEnd = src.end;
        p.desc = src.desc;
        p.genre = 3;
        p.CreatePersistent();
        c.List->Append(p);
      }
      chanel_oid = c.oid();
      db.CloseFile(true);
    }
    OpenTv(t->db, t->path);
    t->chanel = LoadTvObject<tChanel>(t->db, chanel_oid);
    if (t->chanel->List->Count() != kProgrammes) throw std::runtime_error("programmes not stored");
    AtBenchEnd([t] {
      t->chanel.reset();
      t->db.CloseFile(false);
      RemoveScratchFile(t->path);
      delete t;
    });
    return t;
  }();
  return *tv;
}

constexpr char kSchema[] =
    "CREATE TABLE channel(id INTEGER PRIMARY KEY, name BLOB NOT NULL UNIQUE, zone INTEGER, site BLOB, info BLOB,"
    " logo BLOB);"
    "CREATE TABLE programme(id INTEGER PRIMARY KEY, channel INTEGER NOT NULL REFERENCES channel(id),"
    " begin REAL NOT NULL, end REAL NOT NULL, genre INTEGER NOT NULL, desc TEXT, picture BLOB,"
    " alarm INTEGER NOT NULL);"
    "CREATE INDEX programme_channel_begin ON programme(channel, begin);"
    "CREATE INDEX programme_begin ON programme(begin);";

constexpr sqlite3_int64 kChannelId = 3;  // after the template's two channels

// The SQLite file, built on first use and kept open to the end of the run.
SqliteDb& Sql() {
  static SqliteDb* sql = [] {
    auto* s = new SqliteDb("query", Mode::kDefaults, kSchema);
    s->Exec("INSERT INTO channel(id, name, zone) VALUES(1, 'one', 6), (2, 'two', 6), (3, 'three', 6)");
    s->Exec("BEGIN");
    {
      Statement add(s->get(),
                    "INSERT INTO programme(channel, begin, end, genre, desc, picture, alarm)"
                    " VALUES(?, ?, ?, 3, ?, NULL, 0)");
      for (const Programme& p : Programmes()) {
        sqlite3_bind_int64(add.get(), 1, kChannelId);
        sqlite3_bind_double(add.get(), 2, p.begin);
        sqlite3_bind_double(add.get(), 3, p.end);
        const std::string text = Cp1251ToUtf8(p.desc);
        sqlite3_bind_text(add.get(), 4, text.data(), int(text.size()), SQLITE_TRANSIENT);
        Step(s->get(), add.get());
      }
    }
    s->FinishLoad();
    AtBenchEnd([s] { delete s; });
    return s;
  }();
  return *sql;
}

// One OQL query and the walk over its result; the rows found.
size_t RunOql(tChanel& chanel, const std::string& text, uint64_t& touched) {
  std::shared_ptr<v_d_Collection> result = Query(chanel, text);
  for (const std::shared_ptr<d_Object>& e : result->elements()) {
    const auto* p = static_cast<const tPer*>(e.get());
    touched += uint64_t(p->dBegin) + p->desc.size() + uint8_t(p->desc[0]);
  }
  return result->elements().size();
}

// One SQLite query (statement prepared, parameters bound) stepped through;
// the rows found.
size_t RunSqlite(sqlite3_stmt* s, uint64_t& touched) {
  size_t rows = 0;
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    const auto* desc = sqlite3_column_text(s, 3);
    const int bytes = sqlite3_column_bytes(s, 3);
    touched += uint64_t(sqlite3_column_double(s, 1)) + uint64_t(bytes) + (bytes ? desc[0] : 0);
    ++rows;
  }
  if (rc != SQLITE_DONE) throw std::runtime_error("sqlite step failed");
  sqlite3_reset(s);
  return rows;
}

void BM_Oql(benchmark::State& state, bool search) {
  Guarded(state, [&] {
    TvDb& tv = Tv();
    const std::string text = search ? SearchQuery() : DayQuery();
    const size_t expected = search ? ExpectedSearch() : ExpectedDay();
    uint64_t touched = 0;
    const uint64_t news_before = g_news.load();
    const size_t found = RunOql(*tv.chanel, text, touched);
    const uint64_t news = g_news.load() - news_before;
    if (found != expected)
      throw std::runtime_error("found " + std::to_string(found) + " of " + std::to_string(expected));
    for (auto _ : state) {
      RunOql(*tv.chanel, text, touched);
    }
    benchmark::DoNotOptimize(touched);
    state.SetItemsProcessed(int64_t(state.iterations()) * kProgrammes);
    state.counters["allocs"] = double(news);
    state.counters["allocs_per_row"] = double(news) / kProgrammes;
    state.SetLabel(std::to_string(found) + " of " + std::to_string(kProgrammes) + " programmes");
  });
}

void BM_Sqlite(benchmark::State& state, bool search) {
  Guarded(state, [&] {
    SqliteDb& db = Sql();
    const std::string pattern = std::string("%") + kSearchWordUtf8 + "%";
    Statement s(db.get(), search ? "SELECT id, begin, end, desc FROM programme"
                                   " WHERE channel=? AND desc LIKE ? ORDER BY begin"
                                 : "SELECT id, begin, end, desc FROM programme"
                                   " WHERE channel=? AND end>? AND begin<=? ORDER BY begin");
    sqlite3_bind_int64(s.get(), 1, kChannelId);
    if (search) {
      sqlite3_bind_text(s.get(), 2, pattern.data(), int(pattern.size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_double(s.get(), 2, Day().from);
      sqlite3_bind_double(s.get(), 3, Day().to);
    }
    const size_t expected = search ? ExpectedSearch() : ExpectedDay();
    uint64_t touched = 0;
    const size_t found = RunSqlite(s.get(), touched);
    if (found != expected)
      throw std::runtime_error("found " + std::to_string(found) + " of " + std::to_string(expected));
    for (auto _ : state) {
      RunSqlite(s.get(), touched);
    }
    benchmark::DoNotOptimize(touched);
    state.SetItemsProcessed(int64_t(state.iterations()) * kProgrammes);
    state.SetLabel(std::to_string(found) + " of " + std::to_string(kProgrammes) + " programmes, " + db.Settings());
  });
}

// The flag is `search`.
[[maybe_unused]] const bool kRegistered = RegisterComparison(BM_Oql, BM_Sqlite, {"BM_OqlDayWindow", "BM_SqliteWindow"},
                                            {"BM_OqlTextSearch", "BM_SqliteSearch"}, benchmark::kMicrosecond);

}  // namespace
}  // namespace zlt::bench

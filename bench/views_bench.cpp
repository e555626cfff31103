// The guide's two heaviest list loads, next to SQLite answering the same
// questions on the same rows.
//
// The data: the template database with a generated week of 100 channels
// imported (Monday 21.12.2026, as `zltdb gen --channels 100` writes it,
// 19,439 programmes), and a new group of 30 entries, one for each of the
// first 30 generated channels, in the channel's zone; saved, closed and
// opened again.
//
// BM_ViewsWeekGroup: the week page on the group's "<Все каналы группы>"
//   row, the whole week (day column 9), sorted by start time: LoadProgrammes
//   (30 OQL window queries on the channel objects, rows, the stable sorts,
//   seven day separators) and BuildShownList. About 5,800 rows.
// BM_ViewsSearch: the search page over the 100 channels (and the two of the
//   template) for the week, for the two words "художественный фильм":
//   102 OQL queries with LIKE, the sort, the day separators.
//
// SQLite gets the same rows (read back from our database after the import,
// texts in UTF-8) in the import benchmark's schema plus a table of the
// group's entries and an upper-cased copy of each text (SQLite's LIKE folds
// ASCII letters only, so a SQLite program searches Cyrillic on such a
// column, or through ICU). BM_SqliteWeekGroup and BM_SqliteSearch ask it:
//   SELECT channel, zone FROM group_entry WHERE grp=? ORDER BY pos
//   SELECT id, begin, end, genre, alarm, picture IS NOT NULL, desc
//     FROM programme WHERE channel=? AND end>? AND begin<=?
//     [AND desc_upper LIKE ?] ORDER BY begin
// per channel, and build the same list in plain vectors: rows with their
// texts, the same stable sorts, the same separators, the shown copy. The
// row counts of both sides are checked against each other before timing.
//
// Items: the programmes a load shows (the same on both sides). Wall clock.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/app_core.h"
#include "base/clock.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "bench/bench_support.h"
#include "bench/sqlite_support.h"
#include "shell/logic/channel_panel.h"
#include "shell/logic/programme_lists.h"
#include "shell/logic/view_state.h"
#include "tools/sample/sample_update.h"
#include "tvdata/tv_base.h"
#include "tvdata/zones.h"
#include "updates/update_thread.h"

namespace zlt::bench {
namespace {

constexpr int kChannels = 100;
constexpr int kGroupSize = 30;
constexpr char kSearchUtf8[] = "художественный фильм";

TDateTime Monday() { return EncodeDate(2026, 12, 21); }
// Thursday noon of the week: a third of it is over.
TDateTime TheClock() { return Monday() + 3.5; }

struct Ours {
  std::string path;
  TTVBase db;
  ChannelPanel panel;
  ViewState state;
  std::unique_ptr<ProgrammeLists> lists;
  int group_row = -1;  // the group's "<Все каналы группы>" row
};

Ours& Our() {
  static Ours* ours = [] {
    auto* o = new Ours;
    o->path = ScratchPath("views", "zlt");
    BuildViewsDatabase(o->path, Monday(), kChannels, kGroupSize);
    OpenTv(o->db, o->path);
    o->panel.Build(o->db);
    const int heading = o->panel.HeadingOf(int(o->panel.GroupNames().size()));
    o->group_row = heading + o->panel.ChannelCount(heading) + 1;
    o->state.week_start = Monday();
    o->lists = std::make_unique<ProgrammeLists>(o->db, o->panel, o->state);
    AtBenchEnd([o] {
      o->lists.reset();
      o->db.CloseFile(false);
      RemoveScratchFile(o->path);
      delete o;
    });
    return o;
  }();
  return *ours;
}

void SetUpWeek(Ours& o) {
  o.state.page = kWeekPage;
  o.state.channel_row = o.group_row;
  o.state.day_column = kWholeWeekColumn;
}

void SetUpSearch(Ours& o) {
  o.state.page = kSearchPage;
  o.state.search_text = Utf8ToCp1251(kSearchUtf8);
}

int ProgrammeRowsOf(const ProgrammeRows& rows) {
  int n = 0;
  for (int i = 0; i < rows.Count(); ++i) n += !rows.At(i).IsSeparator();
  return n;
}

// ---------------------------------------------------------------- SQLite

constexpr int kGroupId = 1;

SqliteDb& Sql() {
  static SqliteDb* sql = [] {
    auto* s = new SqliteDb("views", Mode::kDefaults, kTvSqliteSchema);
    s->Exec("ALTER TABLE programme ADD COLUMN desc_upper TEXT;"
            "CREATE TABLE group_entry(grp INTEGER NOT NULL, pos INTEGER NOT NULL, channel INTEGER NOT NULL,"
            " zone INTEGER NOT NULL, name BLOB, PRIMARY KEY(grp, pos)) WITHOUT ROWID;");
    Ours& o = Our();
    s->Exec("BEGIN");
    {
      Statement channel(s->get(), "INSERT INTO channel(id, name, zone) VALUES(?, ?, ?)");
      Statement programme(s->get(),
                          "INSERT INTO programme(channel, begin, end, genre, desc, picture, alarm, desc_upper)"
                          " VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
      Statement entry(s->get(), "INSERT INTO group_entry(grp, pos, channel, zone, name) VALUES(?, ?, ?, ?, ?)");
      const std::vector<Oid> channels = o.db.lChanel().ElementOids();
      for (size_t i = 0; i < channels.size(); ++i) {
        auto c = LoadTvObject<tChanel>(o.db, channels[i]);
        sqlite3_bind_int64(channel.get(), 1, int64_t(i + 1));
        sqlite3_bind_blob(channel.get(), 2, c->name.data(), int(c->name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(channel.get(), 3, c->zone);
        Step(s->get(), channel.get());
        for (Oid p_oid : c->List->ElementOids()) {
          auto p = LoadTvObject<tPer>(o.db, p_oid);
          const std::string text = Cp1251ToUtf8(p->desc), upper = Cp1251ToUtf8(UpperCase(p->desc));
          sqlite3_bind_int64(programme.get(), 1, int64_t(i + 1));
          sqlite3_bind_double(programme.get(), 2, p->dBegin);
          sqlite3_bind_double(programme.get(), 3, p->dEnd);
          sqlite3_bind_int(programme.get(), 4, p->genre);
          sqlite3_bind_text(programme.get(), 5, text.data(), int(text.size()), SQLITE_TRANSIENT);
          if (p->picture->data().empty())
            sqlite3_bind_null(programme.get(), 6);
          else
            sqlite3_bind_blob(programme.get(), 6, p->picture->data().data(), int(p->picture->data().size()),
                              SQLITE_TRANSIENT);
          sqlite3_bind_int(programme.get(), 7, p->alarm);
          sqlite3_bind_text(programme.get(), 8, upper.data(), int(upper.size()), SQLITE_TRANSIENT);
          Step(s->get(), programme.get());
        }
      }
      for (int i = 0; i < kGroupSize; ++i) {
        const int64_t id = int64_t(channels.size() - kChannels + i + 1);
        sqlite3_bind_int(entry.get(), 1, kGroupId);
        sqlite3_bind_int(entry.get(), 2, i + 1);
        sqlite3_bind_int64(entry.get(), 3, id);
        sqlite3_bind_int(entry.get(), 4, kStoredZone);
        sqlite3_bind_null(entry.get(), 5);
        Step(s->get(), entry.get());
      }
    }
    s->FinishLoad();
    AtBenchEnd([s] { delete s; });
    return s;
  }();
  return *sql;
}

// The row of a list built from SQLite: what ProgrammeRow holds, with the
// text itself.
struct SqlRow {
  TDateTime start = 0, end = 0;
  std::string text;
  int type = 0;
  bool reminder = false, picture = false;
  int zone = 0, row = 0;
  int64_t id = 0;
};

void SortByStart(std::vector<SqlRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const SqlRow& a, const SqlRow& b) { return a.end < b.end; });
  std::stable_sort(rows.begin(), rows.end(), [](const SqlRow& a, const SqlRow& b) { return a.start < b.start; });
}

void QueryChannel(sqlite3_stmt* st, int64_t channel, int zone, int row, TDateTime from, TDateTime to,
                  const std::string* pattern, std::vector<SqlRow>& out) {
  const TDateTime shift = ToZoneTime(0, zone);
  sqlite3_bind_int64(st, 1, channel);
  sqlite3_bind_double(st, 2, from - shift);
  sqlite3_bind_double(st, 3, to - shift);
  if (pattern != nullptr) sqlite3_bind_text(st, 4, pattern->data(), int(pattern->size()), SQLITE_STATIC);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    SqlRow r;
    r.id = sqlite3_column_int64(st, 0);
    r.start = RoundToMillisecond(sqlite3_column_double(st, 1) + shift);
    r.end = RoundToMillisecond(sqlite3_column_double(st, 2) + shift);
    r.type = sqlite3_column_int(st, 3);
    r.reminder = sqlite3_column_int(st, 4) != 0;
    r.picture = sqlite3_column_int(st, 5) != 0;
    r.text.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, 6)), size_t(sqlite3_column_bytes(st, 6)));
    r.zone = zone;
    r.row = row;
    out.push_back(std::move(r));
  }
  if (rc != SQLITE_DONE) throw std::runtime_error("sqlite step failed");
  sqlite3_reset(st);
}

SqlRow DaySeparator(TDateTime day) {
  SqlRow r;
  r.end = day;
  r.type = kDaySeparatorType;
  return r;
}

// The week of the group; returns the programme rows shown.
size_t SqliteWeek(sqlite3* db, std::vector<SqlRow>& fetched, std::vector<SqlRow>& shown) {
  static const char kWindow[] =
      "SELECT id, begin, end, genre, alarm, picture IS NOT NULL, desc FROM programme"
      " WHERE channel=? AND end>? AND begin<=? ORDER BY begin";
  Statement entries(db, "SELECT channel, zone FROM group_entry WHERE grp=? ORDER BY pos");
  Statement window(db, kWindow);
  fetched.clear();
  const TDateTime from = Monday() + 6.0 / 24, to = from + 7;
  sqlite3_bind_int(entries.get(), 1, kGroupId);
  int row = 0;
  while (sqlite3_step(entries.get()) == SQLITE_ROW)
    QueryChannel(window.get(), sqlite3_column_int64(entries.get(), 0), sqlite3_column_int(entries.get(), 1), ++row,
                 from, to, nullptr, fetched);
  SortByStart(fetched);
  std::vector<SqlRow> with_days;
  with_days.reserve(fetched.size() + 7);
  int days = 0;
  for (SqlRow& r : fetched) {
    while (days < 7 && r.end > from + days) with_days.push_back(DaySeparator(from + days++));
    with_days.push_back(std::move(r));
  }
  fetched.swap(with_days);
  shown.assign(fetched.begin(), fetched.end());
  return shown.size() - size_t(days);
}

// The search; returns the programme rows shown.
size_t SqliteSearch(sqlite3* db, std::vector<SqlRow>& fetched, std::vector<SqlRow>& shown) {
  static const char kSearch[] =
      "SELECT id, begin, end, genre, alarm, picture IS NOT NULL, desc FROM programme"
      " WHERE channel=? AND end>? AND begin<=? AND desc_upper LIKE ? ORDER BY begin";
  Statement channels(db, "SELECT id, zone FROM channel ORDER BY id");
  Statement search(db, kSearch);
  std::string pattern = Cp1251ToUtf8(SearchPattern(Utf8ToCp1251(kSearchUtf8)));
  fetched.clear();
  const TDateTime from = Monday() + 6.0 / 24, to = from + 7;
  while (sqlite3_step(channels.get()) == SQLITE_ROW)
    QueryChannel(search.get(), sqlite3_column_int64(channels.get(), 0), sqlite3_column_int(channels.get(), 1),
                 sqlite3_column_int(channels.get(), 0), from, to, &pattern, fetched);
  SortByStart(fetched);
  shown.clear();
  shown.reserve(fetched.size() + 8);
  int current_day = -1;
  for (const SqlRow& r : fetched) {
    int y, m, d;
    DecodeDate(r.end - 6.0 / 24, y, m, d);
    if (d != current_day) {
      current_day = d;
      shown.push_back(DaySeparator(DateOf(r.end - 6.0 / 24) + 6.0 / 24));
    }
    shown.push_back(r);
  }
  return fetched.size();
}

// ---------------------------------------------------------------- benchmarks

void BM_Ours(benchmark::State& state, bool search) {
  Guarded(state, [&] {
    Ours& o = Our();
    ScopedFixedNow clock(TheClock());
    search ? SetUpSearch(o) : SetUpWeek(o);
    o.lists->LoadProgrammes();
    const int rows = ProgrammeRowsOf(o.lists->shown());
    std::vector<SqlRow> fetched, shown;
    const size_t expected = search ? SqliteSearch(Sql().get(), fetched, shown) : SqliteWeek(Sql().get(), fetched, shown);
    if (size_t(rows) != expected || rows == 0)
      throw std::runtime_error("rows " + std::to_string(rows) + ", SQLite " + std::to_string(expected));
    for (auto _ : state) o.lists->LoadProgrammes();
    state.SetItemsProcessed(int64_t(state.iterations()) * rows);
    state.SetLabel(std::to_string(rows) + " programmes, " + std::to_string(o.lists->shown().Count()) + " rows");
  });
}

void BM_Sqlite(benchmark::State& state, bool search) {
  Guarded(state, [&] {
    SqliteDb& db = Sql();
    std::vector<SqlRow> fetched, shown;
    size_t rows = 0;
    for (auto _ : state) rows = search ? SqliteSearch(db.get(), fetched, shown) : SqliteWeek(db.get(), fetched, shown);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(rows));
    state.SetLabel(std::to_string(rows) + " programmes, " + db.Settings());
  });
}

// The flag is `search`.
[[maybe_unused]] const bool kRegistered = RegisterComparison(BM_Ours, BM_Sqlite, {"BM_ViewsWeekGroup", "BM_SqliteWeekGroup"},
                                            {"BM_ViewsSearch", "BM_SqliteViewsSearch"}, benchmark::kMillisecond);

}  // namespace
}  // namespace zlt::bench

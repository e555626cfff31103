// The import into a real TV database (the template): channels created and
// refreshed, a week of programmes per block in one transaction, reminders
// for favourites, weeks recorded for file imports and server replies, and
// the early ends (unknown kind, bad container, termination).
#include "updates/update_thread.h"

#include <errno.h>
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "base/cp1251.h"
#include "base/datetime.h"
#include "engine/integrity_check.h"
#include "engine/qdb_ph.h"
#include "engine/tests/test_util.h"
#include "tvdata/tv_check.h"
#include "tvdata/tv_settings.h"
#include "tvdata/tv_template.h"
#include "tvdata/weeks.h"
#include "updates/blocks.h"
#include "updates/container.h"

namespace zlt {
namespace {

std::string W(const char* utf8) { return Utf8ToCp1251(utf8); }

class UpdateThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("tvbase.zlt");
    WriteTvTemplate(file_, false);
    ASSERT_TRUE(db_.OpenFile(file_, std::string(kTvAccessWord)));
  }
  // Runs an import in this thread; returns the report texts.
  std::vector<std::string> Import(const std::string& data, TUpdateThread::Source source = TUpdateThread::Source::Reply(),
                                  TUpdateThread::Selection selection = {}, std::string* error = nullptr,
                                  Oid* file_week_record = nullptr) {
    TUpdateThread t(db_, data, source, 4, std::move(selection));
    std::vector<std::string> reports;
    bool ended = false;
    t.SetReportHandler([&](const std::string& text, int) { reports.push_back(Cp1251ToUtf8(text)); });
    t.SetEndHandler([&] { ended = true; });
    t.RunHere();
    EXPECT_TRUE(ended);
    if (error) *error = t.error();
    if (file_week_record) *file_week_record = t.file_week_record();
    return reports;
  }
  Oid ChannelNamed(const std::string& name) {
    for (Oid oid : db_.lChanel().ElementOids())
      if (LoadTvObject<tChanel>(db_, oid)->name == name) return oid;
    return kNullOid;
  }
  std::vector<Oid> WeeksOf(Oid chanel) { return LoadTvObject<tChanel>(db_, chanel)->lWeeks->ElementOids(); }
  int AlarmsFor(Oid owner) {
    int n = 0;
    for (Oid a : db_.lAlarm().ElementOids()) n += LoadTvObject<tAlarm>(db_, a)->owner->target() == owner;
    return n;
  }
  static ProgrammeRecord Per(TDateTime begin, const std::string& desc, uint8_t genre = 0) {
    return ProgrammeRecord{begin, begin + 1.0 / 24, genre, desc, ""};
  }
  static ChannelRecord Chan(const std::string& name) {
    return ChannelRecord{name, "http://new.example/", W("Описание канала"), "GIF89a-logo", "extra"};
  }
  void SetFavourites(TextArray lines) {
    db_.SysInfo().favourites->set_lines(std::move(lines));
    db_.SysInfo().Store();
  }

  test::TempDir dir_;
  std::string file_;
  TTVBase db_;
  const TDateTime next_monday_ = EncodeDate(2026, 12, 21);
};

TEST_F(UpdateThreadTest, FileImportCreatesTheChannelAndItsWeek) {
  const std::string name = W("Новый");
  std::string data = EncodeUpdateHeader(next_monday_, "account");
  AppendChannel(data, Chan(name));
  // Out of order: the channel's list ends up sorted by start.
  AppendProgrammes(data, name,
                   {Per(next_monday_ + 0.5, W("Обед")), Per(next_monday_ + 0.25, W("Утро")),
                    Per(next_monday_ + 1.75, W("Вечер вторника"))});
  data += "tail";  // up to five stray bytes are ignored
  ASSERT_EQ(FindWeekRecord(db_, next_monday_), kNullOid);

  Oid recorded = kNullOid;
  EXPECT_EQ(Import(data, TUpdateThread::Source::File(next_monday_), {}, nullptr, &recorded),
            (std::vector<std::string>{"Добавляется канал Новый...", "Добавляется программа передач для канала Новый...",
                                      "Добавление выбранных каналов закончено."}));
  const Oid week = FindWeekRecord(db_, next_monday_);
  ASSERT_NE(week, kNullOid);
  EXPECT_EQ(recorded, week);
  EXPECT_EQ(LoadTvObject<tUpdates>(db_, week)->Weeks, next_monday_);
  const Oid c_oid = ChannelNamed(name);
  ASSERT_NE(c_oid, kNullOid);
  EXPECT_EQ(db_.lChanel().ElementOids().back(), c_oid);
  auto c = LoadTvObject<tChanel>(db_, c_oid);
  EXPECT_EQ(c->zone, 4);  // the user's global zone
  EXPECT_EQ(c->info->value(), W("Описание канала"));
  EXPECT_EQ(c->site, "http://new.example/");
  EXPECT_EQ(c->logo->data(), "GIF89a-logo");
  std::vector<std::string> texts;
  for (Oid p : c->List->ElementOids()) texts.push_back(Cp1251ToUtf8(LoadTvObject<tPer>(db_, p)->desc));
  EXPECT_EQ(texts, (std::vector<std::string>{"Утро", "Обед", "Вечер вторника"}));
  EXPECT_EQ(WeeksOf(c_oid), std::vector<Oid>{week});
  // Weeks sorted: the template's week, then this one.
  ASSERT_EQ(db_.lUpdates().Count(), 2);
  EXPECT_EQ(db_.lUpdates().ElementOids()[1], week);
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
}

TEST_F(UpdateThreadTest, FileImportSkipsWhatIsNotSelectedOrUnknown) {
  const std::string known = LoadTvObject<tChanel>(db_, db_.lChanel().ElementOids()[0])->name;
  std::string data = EncodeUpdateHeader(next_monday_);
  AppendChannel(data, Chan(W("Чужой")));
  AppendProgrammes(data, W("Чужой"), {Per(next_monday_ + 0.3, "x")});
  AppendProgrammes(data, W("Никому не известный"), {Per(next_monday_ + 0.3, "y")});
  AppendProgrammes(data, known, {Per(next_monday_ + 0.3, "z")});
  const int before = LoadTvObject<tChanel>(db_, db_.lChanel().ElementOids()[0])->List->Count();
  auto reports = Import(data, TUpdateThread::Source::File(next_monday_), [&](const std::string& n) { return n == known; });
  const Oid week = FindWeekRecord(db_, next_monday_);
  ASSERT_NE(week, kNullOid);
  EXPECT_EQ(reports.size(), 2u);
  EXPECT_EQ(ChannelNamed(W("Чужой")), kNullOid);
  EXPECT_EQ(LoadTvObject<tChanel>(db_, db_.lChanel().ElementOids()[0])->List->Count(), before + 1);
  EXPECT_EQ(LoadTvObject<tUpdates>(db_, week)->lUpdated->ElementOids(), std::vector<Oid>{db_.lChanel().ElementOids()[0]});
}

TEST_F(UpdateThreadTest, ServerReplyTwiceDoublesTheProgrammes) {
  // The channel is introduced by a ZLTc earlier in the same reply; the first
  // programme starts on a Sunday at 23:30, so the week is the Monday before.
  const std::string name = W("Ответ");
  const TDateTime sunday = EncodeDateTime(2026, 12, 27, 23, 30, 0, 0);
  std::string reply;
  AppendChannel(reply, Chan(name));
  AppendProgrammes(reply, name, {Per(sunday, W("Ночное кино")), Per(sunday + 2.0 / 24, W("Новости"))});
  Import(reply);
  const Oid c_oid = ChannelNamed(name);
  ASSERT_NE(c_oid, kNullOid);
  ASSERT_EQ(WeeksOf(c_oid).size(), 1u);
  auto w = LoadTvObject<tUpdates>(db_, WeeksOf(c_oid)[0]);
  EXPECT_EQ(w->Weeks, next_monday_);  // the calendar date, time 0
  EXPECT_EQ(w->memoTexts->lines(), (TextArray{" "}));

  Import(reply);
  EXPECT_EQ(LoadTvObject<tChanel>(db_, c_oid)->List->Count(), 4);
  EXPECT_EQ(db_.lUpdates().Count(), 2);  // the same week record again
  EXPECT_EQ(LoadTvObject<tUpdates>(db_, w->oid())->lUpdated->ElementOids(), (std::vector<Oid>{c_oid, c_oid}));
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
}

TEST_F(UpdateThreadTest, FavouritesSetRemindersForTheChannelAndEntriesInOtherZones) {
  const Oid c_oid = db_.lChanel().ElementOids()[0];
  auto group = LoadTvObject<tGroup>(db_, db_.lGroup().ElementOids()[0]);
  const Oid same_zone_entry = group->lUserChanel->ElementOids()[0];
  ASSERT_EQ(LoadTvObject<tUserChanel>(db_, same_zone_entry)->chanel->target(), c_oid);
  tUserChanel other(&db_);
  other.name = "other zone";
  other.chanel->SetTarget(c_oid);
  other.zone = LoadTvObject<tChanel>(db_, c_oid)->zone + 2;
  other.CreatePersistent();
  group->lUserChanel->Append(other);
  const std::string name = LoadTvObject<tChanel>(db_, c_oid)->name;

  struct Case {
    const char* line;
    int news, evening_news, weather;  // reminders through the channel
  };
  // An empty pattern matches nothing, not every programme.
  for (const Case& k : {Case{"--НОВОСТИ", 1, 0, 0}, Case{"+-НОВОСТИ", 1, 1, 0}, Case{"-+НОВОСТИ", 0, 0, 0},
                        Case{"+-", 0, 0, 0}}) {
    SCOPED_TRACE(k.line);
    db_.BeginLevel();
    SetFavourites({W(k.line)});
    std::string reply;
    AppendProgrammes(reply, name,
                     {Per(next_monday_ + 0.3, W("новости")), Per(next_monday_ + 0.4, W("Вечерние Новости")),
                      Per(next_monday_ + 0.5, W("Погода"))});
    const int before_channel = AlarmsFor(c_oid);
    Import(reply);
    auto pers = LoadTvObject<tChanel>(db_, c_oid)->List->ElementOids();
    const int expected = k.news + k.evening_news + k.weather;
    EXPECT_EQ(AlarmsFor(c_oid) - before_channel, expected);
    EXPECT_EQ(AlarmsFor(other.oid()), expected);
    EXPECT_EQ(AlarmsFor(same_zone_entry), 0);
    int marked = 0;
    for (Oid p : pers) marked += LoadTvObject<tPer>(db_, p)->alarm;
    EXPECT_EQ(marked, expected);
    EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
    db_.AbortLevel();
  }
  // Two matching lines make two sets of reminders.
  SetFavourites({W("+-НОВОСТИ"), W("--НОВОСТИ")});
  std::string reply;
  AppendProgrammes(reply, name, {Per(next_monday_ + 0.3, W("Новости"))});
  Import(reply);
  EXPECT_EQ(AlarmsFor(c_oid), 2);
  EXPECT_EQ(AlarmsFor(other.oid()), 2);
}

TEST_F(UpdateThreadTest, EarlyEnds) {
  const std::string name = LoadTvObject<tChanel>(db_, db_.lChanel().ElementOids()[1])->name;
  const Oid c_oid = db_.lChanel().ElementOids()[1];
  const int before = LoadTvObject<tChanel>(db_, c_oid)->List->Count();
  std::string good;
  AppendProgrammes(good, name, {Per(next_monday_ + 0.3, "a"), Per(next_monday_ + 0.4, "b")});

  // Fewer than six bytes: nothing, and the final message.
  EXPECT_EQ(Import("ZLTl!"), std::vector<std::string>{"Добавление выбранных каналов закончено."});

  // An unknown kind ends the reading quietly after what came before.
  std::vector<std::string> reports = Import(good + "ZLTx and more bytes");
  EXPECT_EQ(reports, std::vector<std::string>{"Добавляется программа передач для канала " + Cp1251ToUtf8(name) + "..."});
  EXPECT_EQ(LoadTvObject<tChanel>(db_, c_oid)->List->Count(), before + 2);

  // A damaged container: the blocks before stay, the run ends with the
  // container's message, and the failing block leaves nothing.
  std::string container = CompressContainer(EncodeProgrammes({Per(next_monday_ + 0.5, "c")}));
  container[8] ^= 0x55;  // the stored CRC
  std::string bad = good;
  AppendProgrammesBlock(bad, name, container);
  AppendProgrammes(bad, name, {Per(next_monday_ + 0.6, "never")});
  std::string error;
  Import(bad, TUpdateThread::Source::Reply(), {}, &error);
  EXPECT_EQ(error, "CRC Decompression Error !");
  EXPECT_EQ(LoadTvObject<tChanel>(db_, c_oid)->List->Count(), before + 4);
  EXPECT_EQ(db_.Level(), 0);
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
}

// The import takes exactly the programmes the database check accepts: one
// it would report refuses its whole block with the wrong-format message,
// and what is taken leaves the database sound, its week record included.
TEST_F(UpdateThreadTest, TheImportRefusesWhatTheCheckReports) {
  const Oid c_oid = db_.lChanel().ElementOids()[0];
  const std::string name = LoadTvObject<tChanel>(db_, c_oid)->name;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const TDateTime t = next_monday_ + 0.25;
  struct Case {
    const char* name;
    TDateTime begin, end;
    bool refused;
  };
  const Case cases[] = {
      {"an hour", t, t + 1.0 / 24, false},
      {"no length", t, t, false},
      {"Sunday 31.12.1899 noon, its Monday before day 0", 1.5, 1.75, false},
      {"ends before it begins", t, t - 1.0 / 1440, true},
      {"start NaN", nan, t, true},
      {"both NaN", nan, nan, true},
      {"end infinite", t, inf, true},
      {"start minus infinity", -inf, t, true},
  };
  auto count = [&] { return LoadTvObject<tChanel>(db_, c_oid)->List->Count(); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_.BeginLevel();
    {
      tPer p(&db_);
      p.dBegin = c.begin;
      p.dEnd = c.end;
      p.CreatePersistent();
      LoadTvObject<tChanel>(db_, c_oid)->List->Append(p);
    }
    EXPECT_EQ(!CheckTvInvariants(db_).empty(), c.refused);
    db_.AbortLevel();

    // First in its block (it names the block's week), and after a good one.
    for (bool first : {true, false}) {
      SCOPED_TRACE(first ? "first" : "second");
      db_.BeginLevel();
      const int before = count(), weeks = db_.lUpdates().Count();
      const ProgrammeRecord bad{c.begin, c.end, 0, "case", ""};
      const ProgrammeRecord good = Per(next_monday_ + 0.1, "good");
      std::string reply;
      AppendProgrammes(reply, name, first ? std::vector{bad, good} : std::vector{good, bad});
      std::string error;
      Import(reply, TUpdateThread::Source::Reply(), {}, &error);
      EXPECT_EQ(error, c.refused ? W("Неверный формат данных в выбранном файле с телепрограммой.") : "");
      EXPECT_EQ(count(), c.refused ? before : before + 2);
      if (c.refused) {
        EXPECT_EQ(db_.lUpdates().Count(), weeks);
      }
      EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
      db_.AbortLevel();
    }
  }
}

// A file import's week record is made with the first block recorded in it,
// in that block's transaction: a run that records nothing leaves none.
TEST_F(UpdateThreadTest, AFileImportMakesItsWeekRecordOnlyForWhatItRecords) {
  const std::string name = W("Новый");
  std::string described = EncodeUpdateHeader(next_monday_);
  AppendChannel(described, Chan(name));
  std::string damaged = CompressContainer(EncodeProgrammes({Per(next_monday_ + 0.5, "c")}));
  damaged[8] ^= 0x55;  // the stored CRC
  std::string bad_first_block = described;
  AppendProgrammesBlock(bad_first_block, name, damaged);
  std::string backwards = described;
  AppendProgrammes(backwards, name, {{next_monday_ + 0.5, next_monday_ + 0.4, 0, "backwards", ""}});
  struct Case {
    const char* name;
    std::string data;
    const char* error;
  };
  const Case cases[] = {
      {"channel descriptions only", described, ""},
      {"its first block of programmes damaged", bad_first_block, "CRC Decompression Error !"},
      {"its first programme ending before it begins", backwards, nullptr},
  };
  const int weeks = db_.lUpdates().Count();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    Oid recorded = 1;
    Import(c.data, TUpdateThread::Source::File(next_monday_), {}, &error, &recorded);
    EXPECT_EQ(error, c.error ? std::string(c.error) : W("Неверный формат данных в выбранном файле с телепрограммой."));
    EXPECT_EQ(recorded, kNullOid);
    EXPECT_EQ(FindWeekRecord(db_, next_monday_), kNullOid);
    EXPECT_EQ(db_.lUpdates().Count(), weeks);
    EXPECT_NE(ChannelNamed(name), kNullOid);  // a description is stored at once
    EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
  }
}

// A week record made by the import goes into its place in "lUpdates" at
// once: a run that ends early leaves the weeks in order.
TEST_F(UpdateThreadTest, ANewWeekRecordIsSortedInAtOnce) {
  const Oid c_oid = db_.lChanel().ElementOids()[0];
  const std::string name = LoadTvObject<tChanel>(db_, c_oid)->name;
  const TDateTime week_before = EncodeDate(2026, 12, 7);  // before the template's week
  ASSERT_EQ(db_.lUpdates().Count(), 1);
  ASSERT_LT(week_before, LoadTvObject<tUpdates>(db_, db_.lUpdates().ElementOids()[0])->Weeks);
  std::string reply;
  AppendProgrammes(reply, name, {Per(week_before + 0.3, "earlier")});
  AppendProgrammes(reply, name, {Per(next_monday_ + 0.3, "later")});
  TUpdateThread t(db_, reply, TUpdateThread::Source::Reply(), 6);
  int blocks = 0;
  t.SetReportHandler([&](const std::string&, int) {
    if (++blocks == 2) t.Terminate();
  });
  t.RunHere();
  EXPECT_TRUE(t.terminated());
  ASSERT_EQ(db_.lUpdates().Count(), 2);
  EXPECT_EQ(db_.lUpdates().ElementOids()[0], FindWeekRecord(db_, week_before));
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
}

TEST_F(UpdateThreadTest, TerminationAbortsTheOpenBlockAndStillEnds) {
  const Oid c_oid = db_.lChanel().ElementOids()[0];
  const std::string name = LoadTvObject<tChanel>(db_, c_oid)->name;
  const int before = LoadTvObject<tChanel>(db_, c_oid)->List->Count();
  std::string reply;
  AppendProgrammes(reply, name, {Per(next_monday_ + 0.3, "first")});
  AppendProgrammes(reply, name, {Per(next_monday_ + 0.4, "second a"), Per(next_monday_ + 0.5, "second b")});
  AppendProgrammes(reply, name, {Per(next_monday_ + 0.6, "third")});

  TUpdateThread t(db_, reply, TUpdateThread::Source::Reply(), 6);
  int blocks = 0;
  std::thread::id worker;
  bool ended = false;
  // The second block's report asks to stop: its programmes are rolled back.
  t.SetReportHandler([&](const std::string&, int) {
    worker = std::this_thread::get_id();
    if (++blocks == 2) t.Terminate();
  });
  t.SetEndHandler([&] { ended = true; });
  t.Resume();
  t.WaitFor();
  EXPECT_TRUE(t.finished());
  EXPECT_TRUE(ended);
  EXPECT_TRUE(t.terminated());
  EXPECT_NE(worker, std::this_thread::get_id());
  EXPECT_EQ(blocks, 2);
  EXPECT_EQ(LoadTvObject<tChanel>(db_, c_oid)->List->Count(), before + 1);
  EXPECT_EQ(db_.Level(), 0);
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
}

// A full disk in the middle of a channel's week: the import stops with the
// full-disk error, that week is rolled back whole, what came before stays,
// and the same import succeeds once there is space again.
TEST_F(UpdateThreadTest, AFullDiskRollsTheOpenWeekBackAndTheImportCanBeRepeated) {
  struct FaultOff {
    ~FaultOff() { TQDB_ph::FailWritesFrom(0, 0); }
  } fault_off;
  const std::vector<Oid> channels = db_.lChanel().ElementOids();
  ASSERT_GE(channels.size(), 2u);
  std::vector<std::string> names;
  std::vector<int> before;
  for (Oid c : channels) names.push_back(LoadTvObject<tChanel>(db_, c)->name);
  for (Oid c : channels) before.push_back(LoadTvObject<tChanel>(db_, c)->List->Count());
  std::string reply;
  for (int k = 0; k < 2; ++k) {
    std::vector<ProgrammeRecord> week;
    for (int i = 0; i < 400; ++i)
      week.push_back(Per(next_monday_ + i / 60.0, "programme " + std::to_string(k) + "/" + std::to_string(i)));
    AppendProgrammes(reply, names[k], week);
  }

  TUpdateThread t(db_, reply, TUpdateThread::Source::Reply(), 4);
  int blocks = 0;
  // The second week finds the disk full after a few of its writes.
  t.SetReportHandler([&](const std::string&, int) {
    if (++blocks == 2) TQDB_ph::FailWritesFrom(3, ENOSPC);
  });
  t.RunHere();
  TQDB_ph::FailWritesFrom(0, 0);
  EXPECT_NE(t.error().find("qdb_Error 78"), std::string::npos) << t.error();
  EXPECT_EQ(db_.Level(), 0);
  EXPECT_EQ(LoadTvObject<tChanel>(db_, channels[0])->List->Count(), before[0] + 400);
  EXPECT_EQ(LoadTvObject<tChanel>(db_, channels[1])->List->Count(), before[1]);
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
  EXPECT_EQ(CheckIntegrity(db_), std::vector<std::string>{});

  std::string error;
  Import(reply, TUpdateThread::Source::Reply(), {}, &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(db_.lChanel().ElementOids(), channels);
  EXPECT_EQ(LoadTvObject<tChanel>(db_, channels[1])->List->Count(), before[1] + 400);
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
  EXPECT_EQ(CheckIntegrity(db_), std::vector<std::string>{});
}

TEST_F(UpdateThreadTest, ProgressPercentFollowsTheReadPosition) {
  const std::string name = LoadTvObject<tChanel>(db_, db_.lChanel().ElementOids()[0])->name;
  std::string reply;
  AppendProgrammes(reply, name, {Per(next_monday_ + 0.3, "one")});
  const size_t first_end = reply.size();
  AppendProgrammes(reply, name, {Per(next_monday_ + 0.4, "two")});
  TUpdateThread t(db_, reply, TUpdateThread::Source::Reply(), 6);
  std::vector<int> percents;
  t.SetReportHandler([&](const std::string&, int p) { percents.push_back(p); });
  t.RunHere();
  EXPECT_EQ(percents, (std::vector<int>{int(100 * first_end / reply.size()), 100, 100}));
}

}  // namespace
}  // namespace zlt

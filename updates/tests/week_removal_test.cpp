// Removing weeks from the template database plus a second imported week:
// the boundaries of the week query, the records and links that go with a
// week, cancelling, and the transaction around it all.
#include "updates/week_removal.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "engine/file_format.h"
#include "engine/tests/test_util.h"
#include "tvdata/tv_check.h"
#include "tvdata/tv_settings.h"
#include "tvdata/tv_template.h"
#include "updates/blocks.h"
#include "updates/update_thread.h"

namespace zlt {
namespace {

class WeekRemovalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("tvbase.zlt");
    WriteTvTemplate(file_, false);
    ASSERT_TRUE(db_.OpenFile(file_, std::string(kTvAccessWord)));
    chanel_ = db_.lChanel().ElementOids()[0];
    name_ = LoadTvObject<tChanel>(db_, chanel_)->name;
    // The template's week is 14.12.2026; a second week is imported from a
    // file for 21.12: a programme from Sunday 20.12 23:00 to Monday 01:00,
    // one at Monday 21.12 00:00 exactly and one at 00:05.
    std::string data = EncodeUpdateHeader(next_monday_);
    AppendProgrammes(data, name_,
                     {{sunday_late_, sunday_late_ + 2.0 / 24, 0, "across midnight", ""},
                      {next_monday_, next_monday_ + 5.0 / 1440, 0, "at the limit", ""},
                      {next_monday_ + 5.0 / 1440, next_monday_ + 1.0 / 24, 0, "after", ""}});
    TUpdateThread(db_, data, TUpdateThread::Source::File(next_monday_), 6).RunHere();
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (Oid p : LoadTvObject<tChanel>(db_, chanel_)->List->ElementOids())
      out.push_back(LoadTvObject<tPer>(db_, p)->desc);
    return out;
  }

  test::TempDir dir_;
  std::string file_;
  TTVBase db_;
  Oid chanel_ = kNullOid;
  std::string name_;
  const TDateTime monday_ = EncodeDate(2026, 12, 14), next_monday_ = EncodeDate(2026, 12, 21);
  const TDateTime sunday_late_ = EncodeDateTime(2026, 12, 20, 23, 0, 0, 0);
};

TEST_F(WeekRemovalTest, TheQueryText) {
  EXPECT_EQ(WeekProgrammesQuery(monday_),
            "select X from List.X where (X.dEnd>datetime'14.12.2026 00:00:00')and"
            "(X.dBegin<=datetime'21.12.2026 00:00:00');");
}

TEST_F(WeekRemovalTest, AWeekGoesWithItsBoundaryProgrammesAndRecord) {
  ASSERT_EQ(db_.lUpdates().Count(), 2);
  const Oid old_week = db_.lUpdates().ElementOids()[0];
  // A reminder of a programme of the old week stays behind, dangling.
  tAlarm a(&db_);
  a.owner->SetTarget(chanel_);
  a.per->SetTarget(LoadTvObject<tChanel>(db_, chanel_)->List->ElementOids()[3]);
  a.CreatePersistent();
  db_.lAlarm().Append(a);

  // What must stay: the programmes that start after the next Monday 00:00
  // (the template's days run to 06:00, so its last night is such).
  auto later = [&] {
    std::vector<std::string> out;
    for (Oid c : db_.lChanel().ElementOids())
      for (Oid p : LoadTvObject<tChanel>(db_, c)->List->ElementOids()) {
        auto per = LoadTvObject<tPer>(db_, p);
        if (per->dBegin > next_monday_) out.push_back(per->desc);
      }
    return out;
  };
  const std::vector<std::string> staying = later();
  ASSERT_GT(staying.size(), 2u);
  std::vector<std::string> labels;
  int last_channel = 0;
  WeekRemovalProgress p;
  p.week_text = [&](const std::string& t) { labels.push_back(Cp1251ToUtf8(t)); };
  p.channel_text = [&](const std::string& t) { labels.push_back(Cp1251ToUtf8(t)); };
  p.channels = [&](int pos, int max) {
    last_channel = pos;
    EXPECT_EQ(max, 2);
  };
  ASSERT_TRUE(DeleteWeeks(db_, {monday_}, p));
  EXPECT_FALSE(db_.IsOpen());
  ASSERT_EQ(labels.size(), 3u);
  EXPECT_EQ(labels[0], "Удаляется программа передач на неделю с 14.12.2026 по 20.12.2026");
  EXPECT_EQ(labels[1], "Удаляется канал Панорама");  // from the last channel to the first
  EXPECT_EQ(last_channel, 2);

  ASSERT_TRUE(db_.OpenFile(file_, std::string(kTvAccessWord)));
  EXPECT_EQ(later(), staying);
  int programmes = 0;
  for (Oid c : db_.lChanel().ElementOids()) programmes += LoadTvObject<tChanel>(db_, c)->List->Count();
  EXPECT_EQ(programmes, int(staying.size()));
  EXPECT_EQ(Texts().front(), "after");
  ASSERT_EQ(db_.lUpdates().Count(), 1);
  EXPECT_NE(db_.lUpdates().ElementOids()[0], old_week);
  EXPECT_NE(db_.ElementType(old_week), qdbfmt::kTypeObject);
  for (Oid c : db_.lChanel().ElementOids()) EXPECT_EQ(LoadTvObject<tChanel>(db_, c)->lWeeks->Count(), c == chanel_);
  EXPECT_EQ(db_.lAlarm().Count(), 1);
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
}

TEST_F(WeekRemovalTest, StoppingRollsEverythingBack) {
  const std::vector<std::string> before = Texts();
  const std::vector<Oid> weeks = db_.lUpdates().ElementOids();
  int programmes = 0;
  WeekRemovalProgress p;
  p.programmes = [&](int, int) { ++programmes; };
  p.stop = [&] { return programmes >= 50; };
  EXPECT_FALSE(DeleteWeeks(db_, {next_monday_, monday_}, p));
  ASSERT_TRUE(db_.IsOpen());
  EXPECT_EQ(db_.Level(), 0);
  EXPECT_EQ(Texts(), before);
  EXPECT_EQ(db_.lUpdates().ElementOids(), weeks);
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
}

// The week's record is the one of the Monday's date (FindWeekRecord),
// whatever time of day it keeps; a week without one is told apart.
TEST_F(WeekRemovalTest, TheRecordIsFoundByItsDate) {
  struct Case {
    const char* name;
    TDateTime stored;  // the Weeks of the second record
    TDateTime asked;
    WeekDeletion result;
  };
  const Case cases[] = {
      {"the Monday", next_monday_, next_monday_, WeekDeletion::kDeleted},
      {"a record keeping a time of day", next_monday_ + 0.25, next_monday_, WeekDeletion::kDeleted},
      {"a week without a record", next_monday_, next_monday_ + 7, WeekDeletion::kNoSuchWeek},
  };
  const Oid record = db_.lUpdates().ElementOids()[1];
  const size_t programmes = Texts().size();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db_.BeginLevel();
    auto w = LoadTvObject<tUpdates>(db_, record);
    w->Weeks = c.stored;
    w->Store();
    EXPECT_EQ(DeleteWeek(db_, c.asked, {}), c.result);
    const bool deleted = c.result == WeekDeletion::kDeleted;
    EXPECT_EQ(db_.lUpdates().Count(), deleted ? 1 : 2);
    EXPECT_EQ(db_.ElementType(record) == qdbfmt::kTypeObject, !deleted);
    EXPECT_EQ(Texts().size() < programmes, deleted);
    db_.AbortLevel();
  }
}

TEST_F(WeekRemovalTest, StoppingOneWeekIsToldApart) {
  WeekRemovalProgress p;
  p.stop = [] { return true; };
  db_.BeginLevel();
  EXPECT_EQ(DeleteWeek(db_, next_monday_, p), WeekDeletion::kStopped);
  db_.AbortLevel();
  EXPECT_EQ(db_.lUpdates().Count(), 2);
}

}  // namespace
}  // namespace zlt

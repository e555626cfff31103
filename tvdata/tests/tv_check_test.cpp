// The TV invariants: the template is sound; each broken rule is reported
// with the object's OID; a reminder whose programme is gone is allowed.
#include "tvdata/tv_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "base/le_bytes.h"
#include "engine/file_format.h"
#include "engine/tests/test_util.h"
#include "tvdata/tv_settings.h"
#include "tvdata/tv_template.h"

namespace zlt {
namespace {

// Each test starts from the written TV template, which has two channels, a week record, a group
// with entries and programmes, and must pass the invariant check unchanged.
class TvCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("tvbase.zlt");
    WriteTvTemplate(file_, false);
    ASSERT_TRUE(db_.OpenFile(file_, std::string(kTvAccessWord)));
    chanels_ = db_.lChanel().ElementOids();
    ASSERT_EQ(chanels_.size(), 2u);
  }
  // A list by OID without relationship upkeep: changes one side only.
  std::unique_ptr<d_List> RawList(Oid oid) {
    auto l = std::make_unique<d_List>(&db_);
    l->SetOid(oid);
    l->Load();
    return l;
  }
  // The first programme in the List of the channel at the given index, 0 or 1.
  Oid FirstPer(int chanel) { return LoadTvObject<tChanel>(db_, chanels_[size_t(chanel)])->List->ElementOids()[0]; }
  Oid Week() { return db_.lUpdates().ElementOids()[0]; }
  // The i-th entry of the first group.
  Oid Entry(int i) { return LoadTvObject<tGroup>(db_, db_.lGroup().ElementOids()[0])->lUserChanel->ElementOids()[size_t(i)]; }
  // Rewrites 4 bytes of a stored record.
  void PatchRecord(Oid oid, int cls, size_t offset, uint32_t value) {
    // Reads the whole record, sized by class, and writes it back with the four bytes changed. This
    // skips the object layer, so no relationship side is updated.
    std::vector<uint8_t> rec(size_t(kTvRecordSize[cls]));
    ASSERT_TRUE(db_.ReadElement(oid, rec.data(), rec.size(), cls, qdbfmt::kTypeObject));
    PutU32(rec.data() + offset, value);
    ASSERT_TRUE(db_.RewriteElement(oid, rec.data(), rec.size(), cls, qdbfmt::kTypeObject));
  }
  // Creates a reminder for the given owner and programme and adds it to the alarms root.
  Oid NewAlarm(Oid owner, Oid per) {
    tAlarm a(&db_);
    a.owner->SetTarget(owner);
    a.per->SetTarget(per);
    a.CreatePersistent();
    db_.lAlarm().Append(a);
    return a.oid();
  }

  test::TempDir dir_;
  std::string file_;
  TTVBase db_;
  std::vector<Oid> chanels_;
};

TEST_F(TvCheckTest, TemplateAndRemindersThroughEntriesAreSound) {
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
  // Reminders through the channel and through its group entry; the
  // programme marked alarm.
  Oid per = FirstPer(0);
  // A reminder may be owned by the programme's channel or by a group entry for that channel.
  NewAlarm(chanels_[0], per);
  NewAlarm(Entry(0), per);
  auto p = LoadTvObject<tPer>(db_, per);
  p->alarm = true;
  p->Store();
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
  // Its programme deleted: the reminders stay behind, which is allowed.
  LoadTvObject<tChanel>(db_, chanels_[0])->List->RemoveElement(*p);
  p->DeletePersistent();
  EXPECT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
}

TEST_F(TvCheckTest, EachBrokenRuleIsReported) {
  struct Case {
    const char* name;
    std::function<Oid()> damage;  // returns the OID the report must name
    const char* words;
  };
  const Case cases[] = {
      {"programme names another channel",
       [&] {
         Oid per = FirstPer(0);
         // Writes the second channel's OID at byte 26 of the programme record, while the programme
         // stays in the first channel's List.
         PatchRecord(per, kClassPer, 26, chanels_[1]);
         return per;
       },
       "programme names channel"},
      {"programme in two channels",
       [&] {
         Oid per = FirstPer(0);
         // The raw list adds the programme to the second channel's List without touching the
         // programme's own channel reference.
         RawList(LoadTvObject<tChanel>(db_, chanels_[1])->List->oid())->Append(*LoadTvObject<tPer>(db_, per));
         return per;
       },
       "listed by two channels"},
      {"programme ends before it begins",
       [&] {
         auto p = LoadTvObject<tPer>(db_, FirstPer(0));
         // The end is set one minute (1/1440 of a day) before the start.
         p->dEnd = p->dBegin - 1.0 / 1440;
         p->Store();
         return p->oid();
       },
       "ends before it begins"},
      {"programme start not a number",
       [&] {
         auto p = LoadTvObject<tPer>(db_, FirstPer(1));
         p->dBegin = std::numeric_limits<double>::quiet_NaN();
         p->Store();
         return p->oid();
       },
       "not a finite date"},
      {"programme end infinite",
       [&] {
         auto p = LoadTvObject<tPer>(db_, FirstPer(0));
         p->dEnd = std::numeric_limits<double>::infinity();
         p->Store();
         return p->oid();
       },
       "not a finite date"},
      {"week not a Monday",
       [&] {
         auto w = LoadTvObject<tUpdates>(db_, Week());
         // Moving the date one day on makes it a Tuesday.
         w->Weeks += 1;
         w->Store();
         return w->oid();
       },
       "is not a Monday"},
      {"channel lacks a week its week lists",
       [&] {
         // Removes an element from the channel's lWeeks through a raw list, so the week's lUpdated
         // is left as it was; the report must name the week.
         RawList(LoadTvObject<tChanel>(db_, chanels_[0])->lWeeks->oid())->RemoveAt(1);
         return Week();
       },
       "whose lWeeks lacks the week"},
      {"week lacks a channel that lists it",
       [&] {
         // The same damage from the week side: the report must name the channel.
         RawList(LoadTvObject<tUpdates>(db_, Week())->lUpdated->oid())->RemoveAt(2);
         return chanels_[1];
       },
       "whose lUpdated lacks the channel"},
      {"entry in two groups",
       [&] {
         tGroup g(&db_);
         g.name = "second";
         g.CreatePersistent();
         // The entry stays in the first group as well, so two groups list it.
         g.lUserChanel->Append(*LoadTvObject<tUserChanel>(db_, Entry(1)));
         db_.lGroup().Append(g);
         return Entry(1);
       },
       "entry is in two groups"},
      {"entry names no listed channel",
       [&] {
         Oid e = Entry(0);
         // The entry's reference at byte 4 now holds a programme's OID instead of a channel's.
         PatchRecord(e, kClassUserChanel, 4, FirstPer(0));
         return e;
       },
       "not a listed channel"},
      {"reminder owned by another channel",
       [&] { return NewAlarm(chanels_[1], FirstPer(0)); },
       "neither the programme's channel nor an entry of it"},
      {"alarm mark without reminder",
       [&] {
         auto p = LoadTvObject<tPer>(db_, FirstPer(1));
         p->alarm = true;
         p->Store();
         return p->oid();
       },
       "marked alarm but has no reminder"},
      {"a channel list holding a programme",
       [&] {
         // Turning off element typing on the collection base lets the channels root accept a
         // programme.
         db_.lChanel().d_Collection::SetElementTyping(0, 0);
         db_.lChanel().Append(*LoadTvObject<tPer>(db_, FirstPer(1)));
         return FirstPer(1);
       },
       "is not a tChanel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each damage runs inside a level that is then aborted. The check afterwards proves the abort
    // left the database sound before the next case.
    db_.BeginLevel();
    const Oid named = c.damage();
    std::vector<std::string> problems = CheckTvInvariants(db_);
    bool found = false;
    for (const std::string& p : problems)
      found |= p.find(OidText(named)) == 0 && p.find(c.words) != std::string::npos;
    EXPECT_TRUE(found) << "got: " << testing::PrintToString(problems);
    db_.AbortLevel();
    ASSERT_EQ(CheckTvInvariants(db_), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace zlt

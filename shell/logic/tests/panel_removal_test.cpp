// Deleting entries, channels and groups from the channel panel, with their
// reminders.
#include "shell/logic/panel_removal.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "shell/logic/tests/view_fixture.h"
#include "tvdata/weeks.h"

namespace zlt::test {
namespace {

class PanelRemovalTest : public ViewTest {
 protected:
  // A programme of `channel` on 8 December from `hour`.
  Oid Programme(Oid channel, int hour) { return AddProgramme(channel, T(8, hour), T(8, hour + 1), "Передача"); }
  // The reminders left, as (owner, programme) in lAlarm order.
  std::vector<std::pair<Oid, Oid>> Reminders() {
    std::vector<std::pair<Oid, Oid>> out;
    for (Oid a : db_.lAlarm().ElementOids()) {
      auto alarm = LoadTvObject<tAlarm>(db_, a);
      out.emplace_back(alarm->owner->target(), alarm->per->target());
    }
    return out;
  }
  bool Alarmed(Oid per) { return LoadTvObject<tPer>(db_, per)->alarm; }
  std::string Question(int row) { return Cp1251ToUtf8(DeleteChannelQuestion(db_, panel_, row)); }
};

using Pairs = std::vector<std::pair<Oid, Oid>>;

TEST_F(PanelRemovalTest, DeletingEntriesUntilTheGroupIsEmpty) {
  const Oid pa = Programme(alfa_, 10), pb = Programme(beta_, 11);
  AddAlarm(alfa_plus1_, pa);
  AddAlarm(alfa_, pa);
  AddAlarm(beta_entry_, pb);
  panel_.OpenSection(kEveningHeading);
  panel_.OpenSection(kOneHeading);

  EXPECT_EQ(Question(kAlfaPlus1), "Вы действительно хотите удалить канал Альфа+1 из группы \"Вечер\"?");
  PanelRemoval r = DeleteChannelRow(db_, panel_, kAlfaPlus1, "-");
  EXPECT_TRUE(r.removed);
  EXPECT_FALSE(r.rebuilt);
  EXPECT_EQ(r.select, kAlfaPlus1);  // the entry that took its place
  EXPECT_EQ(Cp1251ToUtf8(panel_.Name(r.select)), "Бета");
  EXPECT_EQ(PanelLayout(panel_), "HcccaH+CaH+Ca");  // one entry: no "<Все каналы группы>"
  EXPECT_EQ(Reminders(), (Pairs{{alfa_, pa}, {beta_entry_, pb}}));
  EXPECT_TRUE(Alarmed(pa));  // still reminded through the channel
  ExpectPanelInStep();

  // The last entry: the section closes and nothing is left to select.
  r = DeleteChannelRow(db_, panel_, kAlfaPlus1, "-");
  EXPECT_TRUE(r.removed);
  EXPECT_EQ(r.select, -1);
  EXPECT_EQ(PanelLayout(panel_), "HcccaHaH+Ca");
  EXPECT_EQ(EntryNames(1), std::vector<std::string>{});
  EXPECT_EQ(Reminders(), (Pairs{{alfa_, pa}}));
  EXPECT_FALSE(Alarmed(pb));
  ExpectPanelInStep();
}

TEST_F(PanelRemovalTest, DeletingTheLastEntrySelectsTheNewLast) {
  panel_.OpenSection(kEveningHeading);
  const PanelRemoval r = DeleteChannelRow(db_, panel_, kBetaEntry, "-");
  EXPECT_EQ(r.select, kAlfaPlus1);
  EXPECT_EQ(EntryNames(1), std::vector<std::string>{"Альфа+1"});
  ExpectPanelInStep();
  // Headings and "<Все каналы группы>" rows delete nothing.
  EXPECT_FALSE(DeleteChannelRow(db_, panel_, kEveningHeading, "-").removed);
  EXPECT_FALSE(DeleteChannelRow(db_, panel_, kAllChannels, "-").removed);
  EXPECT_EQ(Question(kAllChannels), "");
}

TEST_F(PanelRemovalTest, DeletingAChannelTakesItsEntriesRemindersAndProgrammes) {
  // "Альфа" is in both groups and in a week.
  {
    auto one = LoadTvObject<tGroup>(db_, db_.lGroup().ElementOids()[1]);
    tUserChanel entry(&db_);
    entry.name = Utf8ToCp1251("Альфа в Одном");
    entry.chanel->SetTarget(alfa_);
    entry.CreatePersistent();
    one->lUserChanel->Append(entry);
    auto week = LoadTvObject<tUpdates>(db_, FindWeekRecord(db_, T(7, 0)));
    auto alfa = LoadTvObject<tChanel>(db_, alfa_);
    week->lUpdated->Append(*alfa);
  }
  const Oid pa1 = Programme(alfa_, 10), pa2 = Programme(alfa_, 12), pb = Programme(beta_, 11);
  AddAlarm(alfa_, pa1);
  AddAlarm(alfa_plus1_, pa2);
  AddAlarm(beta_entry_, pb);
  AddAlarm(beta_, pb);
  panel_.Build(db_);
  panel_.OpenSection(kAllHeading);

  EXPECT_EQ(Question(kAlfa), "Вы действительно хотите удалить канал Альфа?\nВНИМАНИЕ: Канал будет удален из всех групп.");
  PanelRemoval r = DeleteChannelRow(db_, panel_, kAlfa, "-");
  EXPECT_TRUE(r.removed);
  EXPECT_TRUE(r.rebuilt);
  EXPECT_EQ(r.select, kAlfa);  // "Бета" is row 1 now
  EXPECT_EQ(ChannelNames(), (std::vector<std::string>{"Бета", "Гамма"}));
  EXPECT_EQ(EntryNames(1), std::vector<std::string>{"Бета"});
  EXPECT_EQ(EntryNames(2), std::vector<std::string>{"Гамма"});
  EXPECT_EQ(Reminders(), (Pairs{{beta_entry_, pb}, {beta_, pb}}));
  EXPECT_ANY_THROW(LoadTvObject<tPer>(db_, pa1));
  EXPECT_ANY_THROW(LoadTvObject<tPer>(db_, pa2));
  EXPECT_EQ(PanelLayout(panel_), "H+CCAHcaHca");
  ExpectPanelInStep();  // the week no longer lists the channel either

  // The last channel: the one above is selected; "Вечер" was the group
  // open at start and opens again with the rebuilt panel.
  r = DeleteChannelRow(db_, panel_, 2, Utf8ToCp1251("Вечер"));
  EXPECT_EQ(r.select, 1);
  EXPECT_EQ(PanelLayout(panel_), "H+CaH+CaHa");
  ExpectPanelInStep();

  r = DeleteChannelRow(db_, panel_, 1, "-");
  EXPECT_TRUE(r.removed);
  EXPECT_EQ(r.select, -1);  // no channel left
  EXPECT_EQ(PanelLayout(panel_), "HaHaHa");
  EXPECT_EQ(Reminders(), Pairs{});
  ExpectPanelInStep();
}

TEST_F(PanelRemovalTest, DeletingAGroupTakesItsEntriesReminders) {
  const Oid pa = Programme(alfa_, 10), pa2 = Programme(alfa_, 12), pb = Programme(beta_, 11),
            pg = Programme(gamma_, 9);
  AddAlarm(alfa_plus1_, pa);
  AddAlarm(alfa_, pa2);
  AddAlarm(beta_entry_, pb);
  AddAlarm(gamma_entry_, pg);

  EXPECT_EQ(Cp1251ToUtf8(DeleteGroupQuestion(db_, panel_, kEveningAll)),
            "Вы действительно хотите удалить группу каналов \"Вечер\"?");
  EXPECT_EQ(DeleteGroupQuestion(db_, panel_, kAlfa), "");
  EXPECT_FALSE(DeleteGroup(db_, panel_, kAlfa, "-", "").removed);

  // The remembered group is gone: the panel opens "Все каналы" as at start.
  const PanelRemoval r = DeleteGroup(db_, panel_, kEveningAll, Utf8ToCp1251("Вечер"), Utf8ToCp1251("Бета"));
  EXPECT_TRUE(r.removed);
  EXPECT_TRUE(r.rebuilt);
  EXPECT_EQ(r.select, kBeta);
  EXPECT_EQ(PanelLayout(panel_), "H+CCCAHca");
  EXPECT_EQ(panel_.GroupNames(), std::vector<std::string>{Utf8ToCp1251("Один")});
  EXPECT_EQ(Reminders(), (Pairs{{alfa_, pa2}, {gamma_entry_, pg}}));
  EXPECT_FALSE(Alarmed(pa));
  EXPECT_FALSE(Alarmed(pb));
  EXPECT_ANY_THROW(LoadTvObject<tUserChanel>(db_, alfa_plus1_));
  ExpectPanelInStep();
}

}  // namespace
}  // namespace zlt::test

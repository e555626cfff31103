// Reminders: the pending schedule, the timer check, setting and removing a
// reminder from a list row; favourites from a row.
#include "shell/logic/reminders.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "shell/logic/tests/view_fixture.h"

namespace zlt::test {
namespace {

class RemindersTest : public ViewTest {
 protected:
  std::string Pending() {
    std::string out;
    for (int i = 0; i < schedule_.Count(); ++i) {
      const ReminderEntry e = schedule_.At(i);
      out += FormatDateTime("hh:nn ", e.start) + Cp1251ToUtf8(e.channel) + ": " +
             Cp1251ToUtf8(schedule_.Text(e)) + "; ";
    }
    return out;
  }
  // The reminder owners of lAlarm, in list order, for one programme.
  std::vector<Oid> Owners(Oid per) {
    std::vector<Oid> out;
    for (Oid a : db_.lAlarm().ElementOids()) {
      auto alarm = LoadTvObject<tAlarm>(db_, a);
      if (alarm->per->target() == per) out.push_back(alarm->owner->target());
    }
    return out;
  }

  ReminderSchedule schedule_{db_};
};

TEST_F(RemindersTest, ScheduleSortsByStartInTheOwnersZoneAndDropsPastOnes) {
  const Oid film = AddProgramme(alfa_, T(7, 20), T(7, 22), "Фильм");
  const Oid news = AddProgramme(alfa_, T(7, 19), T(7, 20), "Новости");
  const Oid old = AddProgramme(alfa_, T(7, 9), T(7, 10), "Утро");
  const Oid orphan = AddProgramme(beta_, T(7, 21), T(7, 22), "Сироты");
  AddAlarm(alfa_, film);
  AddAlarm(alfa_plus1_, film);  // zone 8: its start reads an hour later, under the entry's name
  AddAlarm(alfa_, news);
  AddAlarm(alfa_, old);
  const Oid lost = AddAlarm(beta_entry_, orphan);
  // The entry goes; its reminder can never pop up again.
  auto evening = LoadTvObject<tGroup>(db_, db_.lGroup().ElementOids()[0]);
  auto entry = LoadTvObject<tUserChanel>(db_, beta_entry_);
  evening->lUserChanel->RemoveElement(*entry);
  entry->DeletePersistent();

  now_.Set(T(7, 18));
  EXPECT_EQ(schedule_.Schedule(5), 2);
  EXPECT_EQ(Pending(), "19:00 Альфа: Новости; 20:00 Альфа: Фильм; 21:00 Альфа+1: Фильм; ");
  EXPECT_EQ(schedule_.next_at(), T(7, 18, 55));
  EXPECT_EQ(db_.lAlarm().Count(), 3);
  EXPECT_EQ(db_.lAlarm().IndexOf(lost), 0);
  EXPECT_FALSE(db_.IsModified());  // written to disk

  // Listing without removing keeps them.
  AddAlarm(alfa_, old);
  EXPECT_EQ(schedule_.Schedule(5, /*delete_past=*/false), 1);
  EXPECT_EQ(db_.lAlarm().Count(), 4);
}

TEST_F(RemindersTest, TimerOpensOnePopupPerTickAndSkipsLateOnes) {
  const Oid film = AddProgramme(alfa_, T(7, 20), T(7, 22), "Фильм");
  for (int i = 0; i < 3; ++i) AddAlarm(alfa_, film);
  now_.Set(T(7, 19));
  schedule_.Schedule(5);
  now_.Set(T(7, 19, 54));
  EXPECT_FALSE(schedule_.Check(5, 2).has_value());
  now_.Set(T(7, 19, 55));
  for (int i = 0; i < 3; ++i) {
    auto due = schedule_.Check(5, 2);
    ASSERT_TRUE(due.has_value());
    EXPECT_TRUE(due->popup);
    EXPECT_EQ(Cp1251ToUtf8(due->text), "Фильм");
    EXPECT_EQ(Cp1251ToUtf8(due->entry.channel), "Альфа");
  }
  EXPECT_FALSE(schedule_.Check(5, 2).has_value());
  EXPECT_EQ(schedule_.next_at(), 0);

  // The check comes late (the computer slept): Show 5, Hide 15 still pops
  // up at 20:14, not at 20:16; with Hide 0 a popup never closes by itself.
  struct Case {
    int minute, hide;
    bool popup;
  } cases[] = {{14, 15, true}, {15, 15, true}, {16, 15, false}, {59, 0, true}};
  for (const Case& c : cases) {
    now_.Set(T(7, 19));
    schedule_.Schedule(5);
    now_.Set(T(7, 20, c.minute));
    auto due = schedule_.Check(5, c.hide);
    ASSERT_TRUE(due.has_value());
    EXPECT_EQ(due->popup, c.popup) << c.minute;
  }
}

TEST_F(RemindersTest, SetAndRemoveFromARowThroughItsOwner) {
  const Oid film = AddProgramme(alfa_, T(7, 20), T(7, 22), "Фильм");
  now_.Set(T(7, 12));
  Week(kAlfa, 0);
  lists_.LoadProgrammes();
  ASSERT_TRUE(ToggleReminder(db_, panel_, lists_, 0, schedule_, 5));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"20:00-22:00 ! Фильм"}));
  EXPECT_TRUE(lists_.fetched().At(0).reminder);
  EXPECT_TRUE(LoadTvObject<tPer>(db_, film)->alarm);
  EXPECT_EQ(Owners(film), std::vector<Oid>{alfa_});
  EXPECT_EQ(Pending(), "20:00 Альфа: Фильм; ");

  // The same programme through the zone-8 entry.
  Week(kAlfaPlus1, 0);
  lists_.LoadProgrammes();
  ASSERT_EQ(Shown(), (std::vector<std::string>{"21:00-23:00 ! Фильм"}));
  // Its flag is set, so the command removes: only a reminder set through
  // this entry would go; there is none, and the channel's one remains.
  ASSERT_TRUE(ToggleReminder(db_, panel_, lists_, 0, schedule_, 5));
  EXPECT_EQ(Owners(film), std::vector<Oid>{alfa_});
  EXPECT_TRUE(LoadTvObject<tPer>(db_, film)->alarm);
  EXPECT_TRUE(lists_.shown().At(0).reminder);

  // Through the channel it goes, and the flag with it.
  Week(kAlfa, 0);
  lists_.LoadProgrammes();
  ASSERT_TRUE(ToggleReminder(db_, panel_, lists_, 0, schedule_, 5));
  EXPECT_TRUE(Owners(film).empty());
  EXPECT_FALSE(LoadTvObject<tPer>(db_, film)->alarm);
  EXPECT_EQ(schedule_.Count(), 0);

  // Started programmes and separators take no reminder.
  now_.Set(T(7, 20));
  EXPECT_FALSE(ToggleReminder(db_, panel_, lists_, 0, schedule_, 5));
  Week(kAlfa, kWholeWeekColumn);
  lists_.LoadProgrammes();
  EXPECT_FALSE(ToggleReminder(db_, panel_, lists_, 0, schedule_, 5));
}

TEST_F(RemindersTest, ContextMenuFollowsTheRow) {
  AddProgramme(alfa_, T(7, 18), T(7, 19), "Идёт");
  const Oid later = AddProgramme(alfa_, T(7, 20), T(7, 21), "Позже", 0, /*flag=*/true);
  auto p = LoadTvObject<tPer>(db_, later);
  p->alarm = true;
  p->Store();
  now_.Set(T(7, 18, 30));
  Week(kAlfa, kWholeWeekColumn);
  lists_.LoadProgrammes();
  ASSERT_EQ(Shown(), (std::vector<std::string>{"ПОНЕДЕЛЬНИК, 07.12.2026", "18:00-19:00 Идёт", "20:00-21:00 !* Позже"}));
  struct Case {
    int index;
    bool reminder_enabled, reminder_set, favourite_enabled, favourite;
  } cases[] = {
      {0, false, false, false, false},   // a separator
      {1, false, false, true, false},    // started: no reminder
      {2, true, true, true, true},       // "Снять оповещение", "Убрать из любимых"
      {3, false, false, false, false},   // past the end of the list
  };
  for (const Case& c : cases) {
    const RowMenu m = MenuForRow(lists_, c.index);
    EXPECT_EQ(m.reminder_enabled, c.reminder_enabled) << c.index;
    EXPECT_EQ(m.reminder_set, c.reminder_set) << c.index;
    EXPECT_EQ(m.favourite_enabled, c.favourite_enabled) << c.index;
    EXPECT_EQ(m.favourite, c.favourite) << c.index;
  }
}

TEST_F(RemindersTest, AReminderSetTooLateIsDroppedAtOnce) {
  const Oid news = AddProgramme(alfa_, T(7, 20), T(7, 21), "Новости");
  now_.Set(T(7, 19, 57));
  Week(kAlfa, 0);
  lists_.LoadProgrammes();
  ASSERT_TRUE(ToggleReminder(db_, panel_, lists_, 0, schedule_, 5));
  EXPECT_TRUE(Owners(news).empty());
  EXPECT_EQ(schedule_.Count(), 0);
}

TEST_F(RemindersTest, FavouriteFromARowMarksEveryRowOfThatText) {
  AddProgramme(alfa_, T(7, 18), T(7, 19), "Футбол");
  AddProgramme(alfa_, T(7, 19), T(7, 20), "Новости");
  AddProgramme(alfa_, T(7, 21), T(7, 22), "ФУТБОЛ");
  SetFavourites({"++ХОККЕЙ"});
  Week(kAlfa, 0);
  lists_.LoadProgrammes();
  ASSERT_TRUE(ToggleFavourite(db_, lists_, 0));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"18:00-19:00 * Футбол", "19:00-20:00 Новости",
                                               "21:00-22:00 * ФУТБОЛ"}));
  EXPECT_EQ(db_.SysInfo().favourites->lines(),
            (std::vector<std::string>{Utf8ToCp1251("++ХОККЕЙ"), Utf8ToCp1251("- ФУТБОЛ")}));
  EXPECT_FALSE(db_.IsModified());

  // Removing takes every line holding the text, substring ones too.
  SetFavourites({"++ХОККЕЙ", "- ФУТБОЛ", "+-ФУТБОЛ"});
  ASSERT_TRUE(ToggleFavourite(db_, lists_, 2));
  EXPECT_EQ(Shown(), (std::vector<std::string>{"18:00-19:00 Футбол", "19:00-20:00 Новости", "21:00-22:00 ФУТБОЛ"}));
  EXPECT_EQ(db_.SysInfo().favourites->lines(), (std::vector<std::string>{Utf8ToCp1251("++ХОККЕЙ")}));
  EXPECT_FALSE(ToggleFavourite(db_, lists_, 3));
}

}  // namespace
}  // namespace zlt::test

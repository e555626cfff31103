// The programme lists' rules on the small fixture database: time ranges and
// zones, separators, filters, the now-showing limits and the search.
#include "shell/logic/programme_lists.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "shell/logic/tests/view_fixture.h"

namespace zlt::test {
namespace {

using Lines = std::vector<std::string>;

TEST(ProgrammeQueryText, BoundsAndTails) {
  const TDateTime from = EncodeDateTime(2026, 12, 7, 5, 0, 30), to = EncodeDateTime(2026, 12, 8, 5, 0, 0);
  const std::string base =
      "select X from List.X where (X.dEnd>datetime'07.12.2026 05:00:00')and(X.dBegin<=datetime'08.12.2026 "
      "05:00:00')";
  EXPECT_EQ(ProgrammeQueryText(from, to, "", false), base);
  EXPECT_EQ(ProgrammeQueryText(from, to, "%A%", true), base + "and(X.alarm=true)");
  EXPECT_EQ(ProgrammeQueryText(from, to, "%A%", false), base + "and(like(X.desc,\"%A%\"))");
  // A double quote could end the string early and change the query.
  EXPECT_EQ(ProgrammeQueryText(from, to, "%A\"))or(true%", false), base + "and(like(X.desc,\"%A))or(true%\"))");
}

TEST(SearchPattern, QuotesDroppedUpperCaseSpacesAsWildcards) {
  EXPECT_EQ(Cp1251ToUtf8(SearchPattern(Utf8ToCp1251("нов вечер"))), "%НОВ%ВЕЧЕР%");
  EXPECT_EQ(Cp1251ToUtf8(SearchPattern(Utf8ToCp1251("\"Кино\""))), "%КИНО%");
  EXPECT_EQ(SearchPattern(""), "%%");
}

TEST(WeekChoice, LoadingClickAndDayColumn) {
  const TDateTime w1 = EncodeDate(2026, 12, 7), w2 = EncodeDate(2026, 12, 14), w3 = EncodeDate(2026, 12, 21);
  struct Case {
    TDateTime now;
    int week, column;
  } cases[] = {
      {EncodeDateTime(2026, 12, 9, 12, 0, 0), 0, 2},   // Wednesday of the first week
      {EncodeDateTime(2026, 12, 14, 5, 0, 0), 0, 7},   // Monday before 06:00 is still Sunday
      {EncodeDateTime(2026, 12, 14, 6, 0, 0), 1, 0},   // both weeks hold Monday 06:00 - 6 h: the last wins
      {EncodeDateTime(2026, 12, 19, 12, 0, 0), 1, 6},  // Saturday
      {EncodeDateTime(2027, 1, 20, 12, 0, 0), 2, 0},   // after every week: the last one, column 0
      {EncodeDateTime(2026, 11, 1, 12, 0, 0), 2, 0},   // before every week: the last one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatDateTime("dd.mm.yyyy hh:nn", c.now));
    const int week = ChooseWeek({w1, w2, w3}, c.now, 6);
    EXPECT_EQ(week, c.week);
    EXPECT_EQ(DayColumnFor(std::vector<TDateTime>{w1, w2, w3}[size_t(week)], c.now, 6), c.column);
  }
  EXPECT_EQ(ChooseWeek({}, EncodeDate(2026, 12, 9), 6), -1);
}

class ProgrammeListsTest : public ViewTest {};

TEST_F(ProgrammeListsTest, DayRangesBeginAtTheDayStartHour) {
  AddProgramme(alfa_, T(7, 5, 0), T(7, 6, 0), "До начала дня");
  AddProgramme(alfa_, T(7, 5, 30), T(7, 6, 30), "Утро");
  AddProgramme(alfa_, T(8, 6, 0), T(8, 7, 0), "Ровно в начале вторника");
  AddProgramme(alfa_, T(8, 6, 1), T(8, 7, 0), "После");
  // Monday runs from 06:00 to Tuesday 06:00: ending at its start is out,
  // starting at its end is in.
  Week(kAlfa, 0);
  EXPECT_EQ(Load(), (Lines{"05:30-06:30 Утро", "06:00-07:00 Ровно в начале вторника"}));
  // Sunday before (the week of 30.11): 05:30-06:30 is there too.
  state_.week_start = T(7, 0) - 7;
  Week(kAlfa, 7);
  EXPECT_EQ(Load(), (Lines{"05:00-06:00 До начала дня", "05:30-06:30 Утро"}));
  // With the day starting at midnight Monday holds all four but the last.
  state_.week_start = T(7, 0);
  state_.day_start_hour = 0;
  Week(kAlfa, 0);
  EXPECT_EQ(Load(), (Lines{"05:00-06:00 До начала дня", "05:30-06:30 Утро"}));
}

TEST_F(ProgrammeListsTest, ZoneShiftsShownTimesAndQueryBounds) {
  AddProgramme(beta_, T(7, 5, 30), T(7, 6, 0), "Рано");
  AddProgramme(beta_, T(8, 5, 10), T(8, 5, 20), "Слишком поздно");
  AddProgramme(alfa_, T(7, 20), T(7, 21), "Вечерние новости");
  // Бета is in zone 8: shown an hour later, its Monday queried an hour
  // earlier (stored 05:00 .. Tuesday 05:00).
  Week(kBeta, 0);
  EXPECT_EQ(Load(), (Lines{"06:30-07:00 Рано"}));
  // Альфа through the entry in zone 8.
  Week(kAlfaPlus1, 0);
  EXPECT_EQ(Load(), (Lines{"21:00-22:00 Вечерние новости"}));
  EXPECT_EQ(lists_.shown().At(0).zone, 8);
  EXPECT_EQ(lists_.shown().At(0).row, int(kAlfaPlus1));
  Week(kAlfa, 0);
  EXPECT_EQ(Load(), (Lines{"20:00-21:00 Вечерние новости"}));
}

TEST_F(ProgrammeListsTest, WholeWeekHasASeparatorForEveryDayUpToSeven) {
  AddProgramme(alfa_, T(7, 5, 30), T(7, 6, 30), "Утро");
  AddProgramme(alfa_, T(8, 10), T(8, 11), "Сериал", 2);
  AddProgramme(alfa_, T(10, 12), T(10, 13), "Спорт", 4);
  AddProgramme(alfa_, T(13, 23), T(14, 1), "Ночное кино", 1);
  AddProgramme(alfa_, T(14, 5), T(14, 6, 30), "Рассвет");  // reaches past the week's end
  Week(kAlfa, kWholeWeekColumn);
  EXPECT_EQ(Load(), (Lines{"ПОНЕДЕЛЬНИК, 07.12.2026", "05:30-06:30 Утро", "ВТОРНИК, 08.12.2026",
                           "10:00-11:00 Сериал", "СРЕДА, 09.12.2026", "ЧЕТВЕРГ, 10.12.2026",
                           "12:00-13:00 Спорт", "ПЯТНИЦА, 11.12.2026", "СУББОТА, 12.12.2026",
                           "ВОСКРЕСЕНЬЕ, 13.12.2026", "23:00-01:00 Ночное кино", "05:00-06:30 Рассвет"}));
  // The separator's end is the start of its programme day.
  EXPECT_EQ(lists_.shown().At(0).end, T(7, 6));
  EXPECT_EQ(lists_.shown().At(0).type, kDaySeparatorType);
}

TEST_F(ProgrammeListsTest, IdenticalConsecutiveResultsShowOnce) {
  AddProgramme(alfa_, T(7, 20), T(7, 21), "Новости");
  AddProgramme(alfa_, T(7, 20), T(7, 21), "Новости");   // the same update imported twice
  AddProgramme(alfa_, T(7, 20), T(7, 21), "Погода");    // same start, other text
  AddProgramme(alfa_, T(7, 21), T(7, 22), "Погода");    // same text, other start
  Week(kAlfa, 0);
  EXPECT_EQ(Load(), (Lines{"20:00-21:00 Новости", "20:00-21:00 Погода", "21:00-22:00 Погода"}));
  EXPECT_EQ(lists_.fetched().Count(), 3);
}

TEST_F(ProgrammeListsTest, RowsCarryTheProgrammesFields) {
  const Oid plain = AddProgramme(beta_, T(7, 7), T(7, 8), "Без картинки", 9);
  const Oid pictured = AddProgramme(beta_, T(7, 8), T(7, 9), "С картинкой", 14, /*flag=*/true);
  auto p = LoadTvObject<tPer>(db_, pictured);
  p->picture->set_data("GIF89a picture");
  p->alarm = true;
  p->Store();
  Week(kBeta, 0);
  ASSERT_EQ(Load().size(), 2u);
  const ProgrammeRow a = lists_.shown().At(0), b = lists_.shown().At(1);
  EXPECT_EQ(a.id, plain);
  EXPECT_EQ(a.picture, kNullOid);
  EXPECT_EQ(a.type, 9);
  EXPECT_FALSE(a.reminder || a.favourite);
  EXPECT_EQ(b.id, pictured);
  EXPECT_EQ(b.picture, p->picture->oid());
  EXPECT_NE(b.picture, kNullOid);
  EXPECT_EQ(b.type, 14);
  EXPECT_TRUE(b.reminder && b.favourite);
  EXPECT_EQ(b.zone, 8);
  EXPECT_EQ(b.row, int(kBeta));
  EXPECT_EQ(b.start, T(7, 9));
  EXPECT_EQ(Cp1251ToUtf8(lists_.Text(b)), "С картинкой");
}

TEST_F(ProgrammeListsTest, TypeFilterKeepsFavourites) {
  AddProgramme(alfa_, T(7, 7), T(7, 8), "Новости", 0);
  AddProgramme(alfa_, T(7, 8), T(7, 9), "Кино", 1, /*flag=*/true);
  AddProgramme(alfa_, T(7, 9), T(7, 10), "Сериал про кино", 2);
  AddProgramme(alfa_, T(7, 10), T(7, 11), "Спорт", 4);
  SetFavourites({"++СЕРИАЛ"});
  Week(kAlfa, 0);
  EXPECT_EQ(Load(), (Lines{"07:00-08:00 Новости", "08:00-09:00 * Кино", "09:00-10:00 * Сериал про кино",
                           "10:00-11:00 Спорт"}));
  state_.type_hidden[0] = true;
  lists_.BuildShownList();
  EXPECT_EQ(Shown(), (Lines{"08:00-09:00 * Кино", "09:00-10:00 * Сериал про кино", "10:00-11:00 Спорт"}));
  for (int t = 0; t < 15; ++t) state_.type_hidden[size_t(t)] = true;
  lists_.BuildShownList();
  EXPECT_EQ(Shown(), (Lines{"08:00-09:00 * Кино", "09:00-10:00 * Сериал про кино"}));
  state_.type_hidden[kFavouritesFilter] = true;
  lists_.BuildShownList();
  EXPECT_TRUE(Shown().empty());
  for (int t = 0; t < 15; ++t) state_.type_hidden[size_t(t)] = false;
  lists_.BuildShownList();
  EXPECT_EQ(Shown(), (Lines{"07:00-08:00 Новости", "10:00-11:00 Спорт"}));
}

TEST_F(ProgrammeListsTest, AGroupByChannelOrByStartTime) {
  AddProgramme(alfa_, T(7, 19), T(7, 20), "Альфа 19");
  AddProgramme(alfa_, T(7, 20), T(7, 21), "Альфа 20");
  AddProgramme(beta_, T(7, 19), T(7, 19, 30), "Бета 19");  // zone 8: 20:00-20:30
  AddProgramme(beta_, T(7, 20), T(7, 21), "Бета 20");
  // Both entries show zone 8.
  Week(kEveningAll, 0);
  state_.sort_by_time[kWeekPage] = false;
  EXPECT_EQ(Load(), (Lines{"== Альфа+1 ==", "20:00-21:00 Альфа 19", "21:00-22:00 Альфа 20", "== Бета ==",
                           "20:00-20:30 Бета 19", "21:00-22:00 Бета 20"}));
  // By start time, equal starts by end, each row naming its channel.
  state_.sort_by_time[kWeekPage] = true;
  EXPECT_EQ(Load(), (Lines{"20:00-20:30 Бета | Бета 19", "20:00-21:00 Альфа+1 | Альфа 19",
                           "21:00-22:00 Альфа+1 | Альфа 20", "21:00-22:00 Бета | Бета 20"}));
  // By channel over the whole week: each channel restarts the days.
  state_.sort_by_time[kWeekPage] = false;
  Week(kEveningAll, kWholeWeekColumn);
  const Lines week = Load();
  ASSERT_EQ(week.size(), 8u);
  EXPECT_EQ(week[0], "== Альфа+1 ==");
  EXPECT_EQ(week[1], "ПОНЕДЕЛЬНИК, 07.12.2026");
  EXPECT_EQ(week[4], "== Бета ==");
  EXPECT_EQ(week[5], "ПОНЕДЕЛЬНИК, 07.12.2026");
  // A heading shows nothing; a group of one entry still lists it.
  Week(kEveningHeading, 0);
  EXPECT_TRUE(Load().empty());
  EXPECT_EQ(lists_.channels_queried(), 0);
}

TEST_F(ProgrammeListsTest, WithoutPastProgrammesOnlyDaysWithRowsLeftKeepTheirSeparator) {
  AddProgramme(alfa_, T(7, 10), T(7, 11), "Понедельник");
  AddProgramme(alfa_, T(8, 10), T(8, 11), "Вторник утро");
  AddProgramme(alfa_, T(8, 12), T(8, 13), "Вторник день");
  AddProgramme(alfa_, T(10, 12), T(10, 13), "Четверг");
  now_.Set(T(8, 12, 30));
  Week(kAlfa, kWholeWeekColumn);
  state_.options.show_past = false;
  EXPECT_EQ(Load(), (Lines{"ВТОРНИК, 08.12.2026", "12:00-13:00 Вторник день", "ЧЕТВЕРГ, 10.12.2026",
                           "12:00-13:00 Четверг"}));
  EXPECT_EQ(lists_.first_current(), 0);  // taken before the pending separator goes in
  now_.Set(T(8, 13, 30));
  lists_.BuildShownList();
  EXPECT_EQ(Shown(), (Lines{"ЧЕТВЕРГ, 10.12.2026", "12:00-13:00 Четверг"}));
  state_.options.show_past = true;
  lists_.BuildShownList();
  // Days after the last programme get no separator; СРЕДА's is the first
  // row that is not over.
  EXPECT_EQ(Shown().size(), 8u);
  EXPECT_EQ(Shown()[5], "СРЕДА, 09.12.2026");
  EXPECT_EQ(lists_.first_current(), 5);
}

TEST_F(ProgrammeListsTest, NowShowingRunningAndUpToNMore) {
  AddProgramme(alfa_, T(7, 5, 30), T(7, 6, 30), "Кончилось");
  for (int h = 6; h < 14; ++h) {
    const std::string text = "Альфа " + std::to_string(h + 1);
    AddProgramme(alfa_, T(7, h, 30), T(7, h + 1, 30), text.c_str());
  }
  AddProgramme(beta_, T(7, 6), T(7, 6, 40), "Бета утро");  // zone 8: 07:00-07:40
  AddProgramme(beta_, T(7, 6, 40), T(7, 8), "Бета потом");
  AddProgramme(gamma_, T(7, 10), T(7, 11), "Гамма позже");  // nothing runs now
  now_.Set(T(7, 6, 45));
  state_.page = kNowPage;
  state_.sort_by_time[kNowPage] = false;
  state_.now_plus = 0;
  EXPECT_EQ(Load(), (Lines{"06:30-07:30 Альфа | Альфа 7", "07:00-07:40 Бета | Бета утро",
                           "10:00-11:00 Гамма | Гамма позже"}));
  EXPECT_EQ(lists_.refresh_at(), T(7, 7, 30));
  EXPECT_EQ(lists_.fetched().Count(), 8 + 2 + 1);  // the ended programme is dropped

  state_.now_plus = 6;
  lists_.BuildShownList();
  EXPECT_EQ(Shown().size(), 7u + 2u + 1u);
  // Interleaved by start time.
  state_.sort_by_time[kNowPage] = true;
  state_.now_plus = 1;
  lists_.BuildShownList();
  EXPECT_EQ(Shown(), (Lines{"06:30-07:30 Альфа | Альфа 7", "07:00-07:40 Бета | Бета утро",
                            "07:30-08:30 Альфа | Альфа 8", "07:40-09:00 Бета | Бета потом",
                            "10:00-11:00 Гамма | Гамма позже"}));
  // Once Бета's first programme is over, the next one moves up.
  // The clock is compared with the shown times.
  now_.Set(T(7, 7, 41));
  lists_.BuildShownList();
  EXPECT_EQ(Shown(), (Lines{"07:30-08:30 Альфа | Альфа 8", "07:40-09:00 Бета | Бета потом",
                            "08:30-09:30 Альфа | Альфа 9", "10:00-11:00 Гамма | Гамма позже"}));
  // One group: its entries in their zones.
  state_.now_group = 1;
  state_.now_plus = 0;
  EXPECT_EQ(Load(), (Lines{"07:30-08:30 Альфа+1 | Альфа 7", "07:40-09:00 Бета | Бета потом"}));
}

TEST_F(ProgrammeListsTest, SearchWordsInOrderAcrossZonesWithDaySeparators) {
  AddProgramme(alfa_, T(7, 20), T(7, 21), "Новости. Вечерний выпуск");
  AddProgramme(alfa_, T(8, 20), T(8, 21), "Вечерние новости");
  AddProgramme(beta_, T(7, 19), T(7, 20), "новости вечером");  // zone 8
  AddProgramme(gamma_, T(15, 20), T(15, 21), "Новости вечер, next week");
  state_.page = kSearchPage;
  state_.search_text = Utf8ToCp1251("нов вечер");
  // By start time; Альфа again through the zone-8 entry, Бета's entry is in
  // Бета's own zone and is not searched twice.
  EXPECT_EQ(Load(), (Lines{"ПОНЕДЕЛЬНИК, 07.12.2026", "20:00-21:00 Альфа | Новости. Вечерний выпуск",
                           "20:00-21:00 Бета | новости вечером", "21:00-22:00 Альфа+1 | Новости. Вечерний выпуск"}));
  // By channel: a separator at every change of channel too.
  state_.sort_by_time[kSearchPage] = false;
  EXPECT_EQ(Load(), (Lines{"ПОНЕДЕЛЬНИК, 07.12.2026", "20:00-21:00 Альфа | Новости. Вечерний выпуск",
                           "ПОНЕДЕЛЬНИК, 07.12.2026", "20:00-21:00 Бета | новости вечером",
                           "ПОНЕДЕЛЬНИК, 07.12.2026", "21:00-22:00 Альфа+1 | Новости. Вечерний выпуск"}));
  state_.search_text.clear();
  EXPECT_TRUE(Load().empty());
  // A text the query language refuses (a string over 255 characters) fails
  // every query: nothing is found, nothing is raised.
  const std::string long_text(300, 'a');
  AddProgramme(alfa_, T(9, 20), T(9, 21), long_text.c_str());
  state_.search_text = long_text.substr(0, 200);
  EXPECT_EQ(Load().size(), 4u);  // by channel: Альфа and Альфа+1, each under a separator
  state_.search_text = long_text;
  EXPECT_TRUE(Load().empty());
}

TEST_F(ProgrammeListsTest, PaintingARunningRowSchedulesTheRepaint) {
  AddProgramme(alfa_, T(7, 18), T(7, 19), "Было");
  AddProgramme(alfa_, T(7, 19), T(7, 21), "Идёт");
  AddProgramme(alfa_, T(7, 20), T(7, 20, 30), "Тоже идёт");
  AddProgramme(alfa_, T(7, 21), T(7, 22), "Будет");
  now_.Set(T(7, 20, 10));
  Week(kAlfa, 0);
  Load();
  EXPECT_EQ(lists_.refresh_at(), 0);
  using RowTime = ProgrammeLists::RowTime;
  const RowTime expected[] = {RowTime::kEnded, RowTime::kRunning, RowTime::kRunning, RowTime::kComing};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lists_.NotePainted(lists_.shown().At(i)), expected[i]) << i;
  EXPECT_EQ(lists_.refresh_at(), T(7, 20, 30));
  EXPECT_EQ(lists_.first_current(), 1);
}

TEST_F(ProgrammeListsTest, SearchForRemindersLooksFromNowForAWeek) {
  const Oid soon = AddProgramme(alfa_, T(7, 20), T(7, 21), "Скоро");
  const Oid past = AddProgramme(alfa_, T(7, 8), T(7, 9), "Было");
  const Oid later = AddProgramme(alfa_, T(16, 8), T(16, 9), "Через неделю");
  AddProgramme(alfa_, T(7, 21), T(7, 22), "Без оповещения");
  for (Oid p : {soon, past, later}) {
    auto per = LoadTvObject<tPer>(db_, p);
    per->alarm = true;
    per->Store();
  }
  now_.Set(T(7, 12));
  state_.page = kSearchPage;
  state_.search_text = Utf8ToCp1251("что угодно");
  state_.search_alarms = true;
  EXPECT_EQ(Load(), (Lines{"ПОНЕДЕЛЬНИК, 07.12.2026", "20:00-21:00 ! Альфа | Скоро",
                           "21:00-22:00 ! Альфа+1 | Скоро"}));
}

}  // namespace
}  // namespace zlt::test

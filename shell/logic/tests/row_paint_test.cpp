/*
 * Checks the row-drawing helpers with fixed inputs: the empty-list message for each page, when a
 * programme row draws the reminder bell, which picture index a row's type maps to, how far the
 * hint text is pushed right, and which x positions on a Now-page row count as the time columns.
 * Each test calls free functions only, so no state is shared between tests.
 */
#include "shell/logic/row_paint.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"

namespace zlt {
namespace {

TEST(RowPaintTest, EmptyMessagesPerPage) {
  EXPECT_EQ(Cp1251ToUtf8(EmptyListMessage(kWeekPage)), "НЕТ ДАННЫХ ДЛЯ ОТОБРАЖЕНИЯ");
  EXPECT_EQ(Cp1251ToUtf8(EmptyListMessage(kNowPage)), "CЕЙЧАС НИЧЕГО НЕ ИДЕТ");
  // The first byte is checked on its own so that a Cyrillic letter, which looks the same as the
  // Latin C, cannot pass the text comparison above.
  EXPECT_EQ(EmptyListMessage(kNowPage)[0], 'C');  // Latin
  EXPECT_EQ(Cp1251ToUtf8(EmptyListMessage(kSearchPage)), "ПО ДАННОМУ ЗАПРОСУ НИЧЕГО НЕ НАЙДЕНО");
}

TEST(RowPaintTest, BellOnlyWhileThePopupIsToCome) {
  const TDateTime start = EncodeDateTime(2026, 12, 16, 20, 0, 0, 0);
  ProgrammeRow row;
  row.start = start;
  row.end = start + 1.0 / 24;
  row.reminder = true;
  const struct {
    int minutes_before;  // now = start - this
    bool bell;
  } cases[] = {{60, true}, {6, true}, {5, false}, {0, false}, {-10, false}};
  for (const auto& c : cases)
    EXPECT_EQ(ShowsReminderBell(row, start - c.minutes_before / 1440.0, 5), c.bell) << c.minutes_before;
  row.reminder = false;
  EXPECT_FALSE(ShowsReminderBell(row, start - 1, 5));
  ProgrammeRow separator = ProgrammeRow::DaySeparator(start);
  separator.reminder = true;
  // A day separator never draws the bell, even with its reminder flag forced on.
  EXPECT_FALSE(ShowsReminderBell(separator, start - 1, 5));
}

TEST(RowPaintTest, TypePicturesAndHintOffset) {
  ProgrammeRow row;
  row.start = 1;
  row.type = 3;
  EXPECT_EQ(TypePictureIndex(row, false), 3);
  // Passing true moves the index 16 places on, as type 3 becomes 19; the separator type has no
  // picture and gives -1.
  EXPECT_EQ(TypePictureIndex(row, true), 19);
  row.type = kDaySeparatorType;
  EXPECT_EQ(TypePictureIndex(row, false), -1);

  ViewOptions options;  // end time and type shown
  // With the same options the Now page adds 98 to the week page's offset, and the search page with
  // end time and type hidden leaves out one 18 and one 40.
  EXPECT_EQ(HintOffset(kWeekPage, options, 40, 18), 40 + 18 + 18 + 40);
  EXPECT_EQ(HintOffset(kNowPage, options, 40, 18), 40 + 18 + 18 + 40 + 98);
  options.show_type = false;
  options.show_end_time = false;
  EXPECT_EQ(HintOffset(kSearchPage, options, 40, 18), 40 + 18 + 98);
}

TEST(RowPaintTest, NowDoubleClickOnTheTimeColumns) {
  // c = 100 + 18 + 5 = 123; the columns run to 123 + 80 (both times) or 163.
  const struct {
    int x;
    bool end_shown;
    bool times;
  } cases[] = {{122, true, false}, {123, true, true}, {203, true, true}, {204, true, false},
               {163, false, true}, {164, false, false}};
  for (const auto& c : cases) EXPECT_EQ(InNowTimeColumns(c.x, 100, 18, 40, c.end_shown), c.times) << c.x;
}

}  // namespace
}  // namespace zlt

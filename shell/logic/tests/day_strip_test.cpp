// The day strip's texts and columns.
#include "shell/logic/day_strip.h"

#include <gtest/gtest.h>

#include <array>

#include "base/cp1251.h"

namespace zlt {
namespace {

TEST(DayStrip, TextsOfAWeekAcrossTheNewYear) {
  // 28.12.2026 is a Monday, so the week runs into 2027 and each hint must carry its own day's
  // year.
  const TDateTime monday = EncodeDate(2026, 12, 28);
  const std::string lead = "Показать программу передач на\n";
  struct Case {
    int column;
    const char* caption;
    const char* date;
    const char* hint;  // after the lead line
  } cases[] = {
      {0, "ПН", "28.12", "ПОНЕДЕЛЬНИК (28.12.2026)"},
      {1, "ВТ", "29.12", "ВТОРНИК (29.12.2026)"},
      {2, "СР", "30.12", "СРЕДУ (30.12.2026)"},
      {3, "ЧТ", "31.12", "ЧЕТВЕРГ (31.12.2026)"},
      {4, "ПТ", "01.01", "ПЯТНИЦУ (01.01.2027)"},
      {5, "", "", nullptr},
      {6, "СБ", "02.01", "СУББОТУ (02.01.2027)"},
      {7, "ВС", "03.01", "ВОСКРЕСЕНЬЕ (03.01.2027)"},
      {8, "", "", nullptr},
      {9, "ВСЯ НЕДЕЛЯ", "28.12 - 03.01", "ВСЮ НЕДЕЛЮ С 28.12.2026 ПО 03.01.2027"},
      {10, "", "", nullptr},
  };
  // Columns 5 and 8 are blank separators and column 10 lies past the strip, so all three give
  // empty texts. Column 9 covers the whole week.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(Cp1251ToUtf8(DayCaption(c.column)), c.caption);
    EXPECT_EQ(Cp1251ToUtf8(DayDate(monday, c.column)), c.date);
    EXPECT_EQ(Cp1251ToUtf8(DayHint(monday, c.column)), c.hint ? lead + c.hint : std::string());
  }
}

TEST(DayStrip, ColumnWidthsAndHits) {
  // The widths add up to the given width: 5×50 + 12 + 2×50 + 12 + 126 = 500, with the last column
  // taking the rest. At width 7 the last column takes all of it.
  EXPECT_EQ(DayColumnWidths(500), (std::array<int, 10>{50, 50, 50, 50, 50, 12, 50, 50, 12, 126}));
  EXPECT_EQ(DayColumnWidths(7), (std::array<int, 10>{0, 0, 0, 0, 0, 0, 0, 0, 0, 7}));
  EXPECT_EQ(DayColumnWidths(0), (std::array<int, 10>{}));
  struct Hit {
    int width, x, column;
  } hits[] = {
      {500, 0, 0},   {500, 49, 0},  {500, 50, 1},  {500, 249, 4}, {500, 250, 5}, {500, 261, 5},
      {500, 262, 6}, {500, 361, 7}, {500, 362, 8}, {500, 373, 8}, {500, 374, 9}, {500, 499, 9},
      {500, 500, -1}, {500, -1, -1}, {7, 0, 9},    {7, 6, 9},     {7, 7, -1},
  };
  // Each column covers [start, start + width): at width 500, x 250 to 261 is separator column 5.
  // An x outside 0 to width - 1 gives -1.
  for (const Hit& h : hits) EXPECT_EQ(DayColumnAt(h.width, h.x), h.column) << h.width << " " << h.x;
}

}  // namespace
}  // namespace zlt

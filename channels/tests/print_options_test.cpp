/*
 * Checks the page headings and the layout options built from print settings: WeekPrintHeading and
 * ScreenPrintHeading are compared after converting CP1251 to UTF-8, and PrintOptionsFrom is
 * checked field by field.
 */
#include "channels/print_options.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"

namespace zlt {
namespace {

TEST(PrintOptionsTest, PageHeadingOfEachMode) {
  const TDateTime monday = EncodeDate(2026, 12, 14);
  // The heading spans the given Monday and the Sunday six days later: 14.12 gives 20.12.
  EXPECT_EQ(Cp1251ToUtf8(WeekPrintHeading(monday)), "Программа телепередач на неделю c 14.12.2026 по 20.12.2026");
  ViewState state;
  state.week_start = monday;
  state.day_start_hour = 6;
  const std::string name = Utf8ToCp1251("Север");
  struct Case {
    int page, column;
    const char* heading;
  } cases[] = {
      {kNowPage, 0, "Программа телепередач."},
      {kSearchPage, 0, "Результаты поиска"},
      {kWeekPage, kWholeWeekColumn, "Север (ВСЯ НЕДЕЛЯ, 14.12 - 20.12)"},
      {kWeekPage, 2, "Север (среда, 16.12)"},
      {kWeekPage, 7, "Север (воскресенье, 20.12)"},
  };
  // Only the week page cases carry the channel name. The page and column streamed after the check
  // name any case that fails.
  for (const Case& c : cases) {
    state.page = c.page;
    state.day_column = c.column;
    EXPECT_EQ(Cp1251ToUtf8(ScreenPrintHeading(state, name)), c.heading) << c.page << "/" << c.column;
  }
}

TEST(PrintOptionsTest, SettingsBecomeLayoutOptions) {
  PrintSettings s;
  s.columns = 3;
  s.top = 11;
  s.col_width = 7;
  s.time = true;
  s.time_begin = 22;
  // A window from 22 to 2 crosses midnight, and both hours pass through unchanged.
  s.time_end = 2;
  s.anons = true;
  s.anons_len = 30;
  const PrintLayoutOptions o = PrintOptionsFrom(s);
  EXPECT_EQ(o.columns, 3);
  EXPECT_EQ(o.margin_top, 11);
  EXPECT_EQ(o.gap, 7);
  EXPECT_TRUE(o.time_window);
  EXPECT_EQ(o.time_begin, 22);
  EXPECT_EQ(o.time_end, 2);
  EXPECT_TRUE(o.limit_text);
  EXPECT_EQ(o.text_limit, 30);
  // The site comes out non-empty even though the test sets none.
  EXPECT_FALSE(o.site.empty());
}

}  // namespace
}  // namespace zlt

/*
 * Turns the guide's print settings into layout options and builds the page headings for printing
 * by parameters and from the screen. PrintOptionsFrom copies the settings' numbers field by field
 * and adds the site address. The heading and channel-line functions each read a ViewState, and the
 * caller puts their results into the same options before laying out.
 */
#include "channels/print_options.h"

#include "base/cp1251.h"
#include "shell/logic/programme_lists.h"
#include "shell/logic/web_commands.h"
#include "tvdata/weeks.h"

namespace zlt {

PrintLayoutOptions PrintOptionsFrom(const PrintSettings& p) {
  PrintLayoutOptions o;
  o.columns = p.columns;
  o.margin_top = p.top;
  o.margin_bottom = p.bottom;
  o.margin_left = p.left;
  o.margin_right = p.right;
  o.gap = p.col_width;
  o.new_channel_column = p.new_chanel;
  o.new_day_page = p.new_day;
  o.end_time = p.print_end_time;
  o.time_window = p.time;
  o.time_begin = p.time_begin;
  o.time_end = p.time_end;
  o.limit_text = p.anons;
  o.text_limit = p.anons_len;
  o.font_size = p.font_size;
  o.site = SiteAddress();
  return o;
}

std::string WeekPrintHeading(TDateTime monday) {
  std::string text = Utf8ToCp1251("Программа телепередач на неделю c ");
  // Each '-' of the week's range text is replaced by "по", and every other character is copied
  // unchanged, so the range reads as "c ... по ...".
  for (char c : WeekRangeText(monday)) {
    if (c == '-')
      text += Utf8ToCp1251("по");
    else
      text += c;
  }
  return text;
}

std::string ScreenPrintHeading(const ViewState& state, const std::string& channel_name) {
  if (state.page == kNowPage) return Utf8ToCp1251("Программа телепередач.");
  if (state.page == kSearchPage) return Utf8ToCp1251("Результаты поиска");
  // The whole-week heading shows week_start and week_start + 6, the seven days of the week.
  if (state.day_column == kWholeWeekColumn)
    return channel_name + Utf8ToCp1251(" (ВСЯ НЕДЕЛЯ") + FormatDateTime(", dd.mm - ", state.week_start) +
           FormatDateTime("dd.mm)", state.week_start + 6);
  TDateTime from = 0, to = 0;
  // Only `from` is used: the heading names the date that the page's range starts on.
  WeekPageRange(state, from, to);
  return channel_name + " (" + FormatDateTime("dddd, dd.mm)", DateOf(from));
}

bool ScreenPrintChannelLines(const ViewState& state) {
  return state.page == kNowPage || state.page == kSearchPage || !state.SortByTime();
}

}  // namespace zlt

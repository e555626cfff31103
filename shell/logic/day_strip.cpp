/*
 * Turns the ten strip columns into weekdays, texts and pixel positions. DayOfColumn is the single
 * column-to-weekday mapping, and the caption, date and hint functions all go through it, taking
 * texts from the language tables and dates from week_start plus the day offset. DayColumnAt walks
 * the same widths DayColumnWidths lays out, so hit-testing always matches the layout.
 */
#include "shell/logic/day_strip.h"

#include "shell/logic/language_in_effect.h"

#include "base/cp1251.h"
#include "base/format_text.h"
#include "shell/logic/view_state.h"

namespace zlt {

namespace {

bool IsDay(int column) { return DayOfColumn(column) >= 0; }

}  // namespace

int DayOfColumn(int column) {
  // Columns 0..4 map to days 0..4 and columns 6 and 7 to days 5 and 6; the gap columns 5 and 8 and
  // the week column give -1.
  if (column >= 0 && column <= 4) return column;
  if (column == 6 || column == 7) return column - 1;
  return -1;
}

std::string DayCaption(int column) {
  // Weekday captions are looked up as consecutive text ids counted from kConstMon.
  if (IsDay(column)) return LangText(lang::TextId(lang::kConstMon + DayOfColumn(column)));
  if (column == kWholeWeekColumn) return LangText(lang::kConstWholeWeek);
  return std::string();
}

std::string DayDate(TDateTime week_start, int column) {
  const std::string& format = LangText(lang::kConstShortDateFormat);
  if (IsDay(column)) return FormatDateTime(format, week_start + DayOfColumn(column));
  // The whole week runs from week_start to week_start + 6.
  if (column == kWholeWeekColumn) return FormatDateTime(format, week_start) + " - " + FormatDateTime(format, week_start + 6);
  return std::string();
}

std::string DayHint(TDateTime week_start, int column) {
  const std::string lead = LangText(lang::kConstShowGuideFor) + "\n";
  const std::string& date = LangText(lang::kConstDateFormat);
  if (IsDay(column)) {
    const TDateTime day = week_start + DayOfColumn(column);
    // The accusative day names are consecutive ids from kConstOnMonday, in the same way.
    const std::string& name = LangText(lang::TextId(lang::kConstOnMonday + DayOfColumn(column)));
    return lead + UpperCase(name + " (" + FormatDateTime(date, day) + ")");
  }
  if (column == kWholeWeekColumn)
    return lead + UpperCase(FormatText(LangText(lang::kConstWholeWeekHint),
                                       {FormatDateTime(date, week_start), FormatDateTime(date, week_start + 6)}));
  return std::string();
}

std::array<int, kDayStripColumns> DayColumnWidths(int width) {
  std::array<int, kDayStripColumns> widths{};
  // Example for width 437: each column gets 43 and each gap 10; seven columns and two gaps use
  // 321, leaving 116 for column 9.
  const int column = width > 0 ? width / 10 : 0;
  int used = 0;
  for (int c = 0; c < kWholeWeekColumn; ++c) {
    widths[size_t(c)] = IsGapColumn(c) ? column / 4 : column;
    used += widths[size_t(c)];
  }
  // The last column takes the remainder, so the widths add up to width; a width at or below zero
  // gives every column 0.
  widths[kWholeWeekColumn] = width > used ? width - used : 0;
  return widths;
}

int DayColumnAt(int width, int x) {
  if (x < 0 || x >= width) return -1;
  const std::array<int, kDayStripColumns> widths = DayColumnWidths(width);
  int left = 0;
  for (int c = 0; c < kDayStripColumns; ++c) {
    // A column of no width never matches, since x has already passed left.
    if (x < left + widths[size_t(c)]) return c;
    left += widths[size_t(c)];
  }
  return -1;
}

}  // namespace zlt

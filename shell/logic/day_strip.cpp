#include "shell/logic/day_strip.h"

#include "base/cp1251.h"
#include "base/format_text.h"
#include "shell/logic/view_state.h"

namespace zlt {

namespace {

bool IsDay(int column) { return DayOfColumn(column) >= 0; }

}  // namespace

int DayOfColumn(int column) {
  if (column >= 0 && column <= 4) return column;
  if (column == 6 || column == 7) return column - 1;
  return -1;
}

std::string DayCaption(int column) {
  static const std::array<std::string, kDayStripColumns> captions = {
      Utf8ToCp1251("ПН"), Utf8ToCp1251("ВТ"), Utf8ToCp1251("СР"), Utf8ToCp1251("ЧТ"),
      Utf8ToCp1251("ПТ"), std::string(),      Utf8ToCp1251("СБ"), Utf8ToCp1251("ВС"),
      std::string(),      Utf8ToCp1251("ВСЯ НЕДЕЛЯ")};
  return column >= 0 && column < kDayStripColumns ? captions[size_t(column)] : std::string();
}

std::string DayDate(TDateTime week_start, int column) {
  if (IsDay(column)) return FormatDateTime("dd.mm", week_start + DayOfColumn(column));
  if (column == kWholeWeekColumn) return FormatDateTime("dd.mm - ", week_start) + FormatDateTime("dd.mm", week_start + 6);
  return std::string();
}

std::string DayHint(TDateTime week_start, int column) {
  static const std::string lead = Utf8ToCp1251("Показать программу передач на") + "\n";
  static const std::array<std::string, 7> accusative = {
      Utf8ToCp1251("понедельник"), Utf8ToCp1251("вторник"), Utf8ToCp1251("среду"),
      Utf8ToCp1251("четверг"),     Utf8ToCp1251("пятницу"), Utf8ToCp1251("субботу"),
      Utf8ToCp1251("воскресенье")};
  static const std::string whole_week = Utf8ToCp1251("всю неделю с %s по %s");
  if (IsDay(column)) {
    const TDateTime day = week_start + DayOfColumn(column);
    return lead + UpperCase(accusative[size_t(DayOfColumn(column))] + " (" + FormatDateTime("dd.mm.yyyy", day) + ")");
  }
  if (column == kWholeWeekColumn)
    return lead + UpperCase(FormatText(whole_week, {FormatDateTime("dd.mm.yyyy", week_start),
                                                    FormatDateTime("dd.mm.yyyy", week_start + 6)}));
  return std::string();
}

std::array<int, kDayStripColumns> DayColumnWidths(int width) {
  std::array<int, kDayStripColumns> widths{};
  const int column = width > 0 ? width / 10 : 0;
  int used = 0;
  for (int c = 0; c < kWholeWeekColumn; ++c) {
    widths[size_t(c)] = IsGapColumn(c) ? column / 4 : column;
    used += widths[size_t(c)];
  }
  widths[kWholeWeekColumn] = width > used ? width - used : 0;
  return widths;
}

int DayColumnAt(int width, int x) {
  if (x < 0 || x >= width) return -1;
  const std::array<int, kDayStripColumns> widths = DayColumnWidths(width);
  int left = 0;
  for (int c = 0; c < kDayStripColumns; ++c) {
    if (x < left + widths[size_t(c)]) return c;
    left += widths[size_t(c)];
  }
  return -1;
}

}  // namespace zlt

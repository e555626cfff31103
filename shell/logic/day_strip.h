#pragma once
// The day strip (WGrid) above the week list: one row of ten columns,
// 0..4 Monday..Friday, 5 a narrow gap, 6 Saturday, 7 Sunday, 8 a narrow
// gap, 9 the whole week (view_state.h names them). What each column says
// and where it lies; the widget paints.
//
// Texts are Windows-1251; dates "dd.mm" in the cells, "dd.mm.yyyy" in the
// hints (FormatDateTime, no locale).

#include <array>
#include <string>

#include "base/datetime.h"

namespace zlt {

inline constexpr int kDayStripColumns = 10;

// Monday 0 .. Sunday 6 for a day column; -1 for the gaps and the whole week.
int DayOfColumn(int column);

// The upper half of a cell: "ПН" "ВТ" "СР" "ЧТ" "ПТ", "СБ" "ВС",
// "ВСЯ НЕДЕЛЯ"; empty for the gaps (and any other column).
std::string DayCaption(int column);
// The lower half: the day's date "dd.mm" (week_start + the day), for the
// whole week "dd.mm - dd.mm" (Monday to Sunday); empty for the gaps.
std::string DayDate(TDateTime week_start, int column);
// The hint over a cell: "Показать программу передач на", a line break
// ("\n"), then in upper case the day in the accusative ("ПОНЕДЕЛЬНИК",
// "СРЕДУ" …) and " (dd.mm.yyyy)", or for the whole week
// "ВСЮ НЕДЕЛЮ С dd.mm.yyyy ПО dd.mm.yyyy". Empty for the gaps.
std::string DayHint(TDateTime week_start, int column);

// Column widths for a strip `width` pixels wide: width / 10 each (integer
// division), the gaps a quarter of that, column 9 the rest.
std::array<int, kDayStripColumns> DayColumnWidths(int width);
// The column holding x (0 <= x < width; columns of no width hold nothing),
// -1 outside.
int DayColumnAt(int width, int x);

}  // namespace zlt

#include "tvdata/weeks.h"

namespace zlt {

// Days are counted on the date part: before 30 December 1899 the fraction
// of a TDateTime runs the other way, so t + 1 - d itself could land on the
// wrong day there.
TDateTime WeekStart(TDateTime t) { return DateOf(t) + 1 - DayOfWeekMon1(t); }

std::string WeekRangeText(TDateTime monday) {
  return FormatDateTime("dd.mm.yyyy", monday) + " - " +
         FormatDateTime("dd.mm.yyyy", monday + 6);
}

}  // namespace zlt

#pragma once
// The removal dialog's list of weeks: one entry per week record of
// "lUpdates", in list order, with the text "Неделя с dd.mm.yyyy по " + the
// Sunday as "dd.mm.yyyy " (CP1251, the trailing space included).
//
// Which weeks may go (today: the date, time 0): entry i of n (1-based) with
// Monday w is enabled when i < n and w <= today - 7 (the week has ended and
// it is not the last week held), and pre-checked when moreover
// w < today - 8. Every other entry is disabled and unchecked.

#include <string>
#include <vector>

#include "base/datetime.h"

namespace zlt {

struct OldWeekEntry {
  TDateTime monday = 0;
  std::string text;
  bool enabled = false;
  bool checked = false;
};

std::vector<OldWeekEntry> OldWeekEntries(const std::vector<TDateTime>& mondays, TDateTime today);

}  // namespace zlt

/*
 * Builds the removal dialog's week list from the Monday of each held week. Each entry gets a
 * date-range text in the language in effect and flags that decide whether the week may be removed
 * or is pre-selected.
 */
#include "shell/logic/old_weeks.h"

#include "base/format_text.h"
#include "shell/logic/language_in_effect.h"

#include "base/cp1251.h"

namespace zlt {

std::vector<OldWeekEntry> OldWeekEntries(const std::vector<TDateTime>& mondays, TDateTime today) {
  // The time of day is dropped, so the comparisons below count whole days.
  const TDateTime day = DateOf(today);
  std::vector<OldWeekEntry> entries;
  entries.reserve(mondays.size());
  for (size_t i = 0; i < mondays.size(); ++i) {
    OldWeekEntry e;
    e.monday = mondays[i];
    const std::string& date = LangText(lang::kConstDateFormat);
    e.text = FormatText(LangText(lang::kDeleteWeekEntry),
                        {FormatDateTime(date, e.monday), FormatDateTime(date, e.monday + 6)}) +
             " ";
    // The last week is never enabled. With today a Monday, the week whose Monday was 7 days
    // earlier ended yesterday and is enabled, but it is checked only once its Monday is at least 9
    // days back.
    e.enabled = i + 1 < mondays.size() && e.monday <= day - 7;
    e.checked = e.enabled && e.monday < day - 8;
    entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace zlt

#include "tvdata/weeks.h"

#include "tvdata/tv_base.h"

namespace zlt {

// Days are counted on the date part: before 30 December 1899 the fraction
// of a TDateTime runs the other way, so t + 1 - d itself could land on the
// wrong day there.
TDateTime WeekStart(TDateTime t) { return DateOf(t) + 1 - DayOfWeekMon1(t); }

std::string WeekRangeText(TDateTime monday) {
  return FormatDateTime("dd.mm.yyyy", monday) + " - " +
         FormatDateTime("dd.mm.yyyy", monday + 6);
}

bool SameWeekDate(TDateTime a, TDateTime b) { return DateOf(a) == DateOf(b); }

Oid FindWeekRecord(TTVBase& db, TDateTime monday) {
  for (Oid w : db.lUpdates().ElementOids())
    if (SameWeekDate(LoadTvObject<tUpdates>(db, w)->Weeks, monday)) return w;
  return kNullOid;
}

std::vector<TDateTime> WeekMondays(TTVBase& db) {
  std::vector<TDateTime> mondays;
  for (Oid w : db.lUpdates().ElementOids())
    if (auto week = LoadTvObject<tUpdates>(db, w)) mondays.push_back(DateOf(week->Weeks));
  return mondays;
}

Oid FindOrCreateWeekRecord(TTVBase& db, TDateTime monday) {
  if (const Oid found = FindWeekRecord(db, monday); found != kNullOid) return found;
  tUpdates w(&db);
  w.Weeks = DateOf(monday);
  w.memoTexts->set_lines({" "});
  w.CreatePersistent();
  db.lUpdates().Append(w);
  return w.oid();
}

}  // namespace zlt

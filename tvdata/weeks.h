#pragma once
// Schedule weeks run from Monday to Sunday. A week is named by its Monday
// at time 0 (the value a week record keeps).
//
// Week records: each week the database holds is one tUpdates of "lUpdates"
// (its Weeks the Monday, its lUpdated the channels loaded for it). A week is
// identified by its Monday's date: two values on the same calendar day name
// the same week, whatever their time of day, so a time part never makes a
// second record.

#include <string>
#include <vector>

#include "base/datetime.h"
#include "engine/oid.h"

namespace zlt {

class TTVBase;

// The Monday, time 0, of the week holding `t`.
TDateTime WeekStart(TDateTime t);

// "dd.mm.yyyy - dd.mm.yyyy": the Monday and the Sunday six days later.
std::string WeekRangeText(TDateTime monday);

// Whether two week values name the same week record: the same date
// (DateOf), the time of day ignored.
bool SameWeekDate(TDateTime a, TDateTime b);

// The first record of "lUpdates" for the week of `monday` (SameWeekDate),
// kNullOid when there is none.
Oid FindWeekRecord(TTVBase& db, TDateTime monday);

// The Mondays of the week records of lUpdates, in list order (the week
// combo's items); a record that cannot be read is left out.
std::vector<TDateTime> WeekMondays(TTVBase& db);

// FindWeekRecord, else a new record appended to "lUpdates" (not sorted in):
// Weeks the date of `monday` at time 0, memoTexts one line " ", no channels.
// Creates it in the caller's transaction level, if any; engine errors pass
// through.
Oid FindOrCreateWeekRecord(TTVBase& db, TDateTime monday);

}  // namespace zlt

#pragma once
// Removing old weeks: the programmes of chosen weeks deleted in one
// transaction, then the database closed and compacted into a smaller file.
// The removal dialog drives it and shows its progress; everything here runs
// on the caller's thread.
//
// One week (Monday w): the week record of w's date (FindWeekRecord,
// tvdata/weeks.h: whatever time of day the record keeps); its channels from
// the last to the first; on each channel the query
//   select X from List.X where (X.dEnd>datetime'<w>')and(X.dBegin<=datetime'<w+7>');
// (times as "dd.mm.yyyy hh:nn:00"): every programme ending after the Monday
// 00:00 and starting no later than the next Monday 00:00 is deleted with its
// text and picture and taken off its channel's list. Then the record's lMemo
// is cleared and the record deleted and taken off "lUpdates". Reminders of
// deleted programmes are left; the reminder code meets them as references
// to deleted objects.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/datetime.h"
#include "tvdata/tv_base.h"

namespace zlt {

struct WeekRemovalProgress {
  // The first and second labels (CP1251).
  std::function<void(const std::string& text)> week_text;
  std::function<void(const std::string& text)> channel_text;
  // Position and maximum of the channel and programme bars.
  std::function<void(int position, int maximum)> channels;
  std::function<void(int position, int maximum)> programmes;
  // Let the interface process pending messages (after each channel and each
  // programme).
  std::function<void()> breathe;
  // Asked after each breath: true stops the removal ("cancelled").
  std::function<bool()> stop;
};

// The query that selects a week's programmes on a channel.
std::string WeekProgrammesQuery(TDateTime monday);

enum class WeekDeletion {
  kDeleted,     // the week's programmes and record are gone
  kNoSuchWeek,  // no week record of that date: nothing was done
  kStopped,     // `progress.stop` asked to stop; the caller aborts its transaction
};

// Deletes one week; no transaction of its own.
WeekDeletion DeleteWeek(TTVBase& db, TDateTime monday, const WeekRemovalProgress& progress);

// The chosen weeks deleted in one transaction, in the order given (the
// dialog passes them from the last to the first). A week without a record
// is passed over: the dialog lists only weeks that have one; a caller that
// must refuse such a week looks each up first with FindWeekRecord, the
// lookup DeleteWeek uses. Stopped: the transaction is aborted and false
// returned, the database stays open. Otherwise the transaction is
// committed, the database closed with save, and true returned: the caller
// compacts the file and opens the database again.
bool DeleteWeeks(TTVBase& db, const std::vector<TDateTime>& mondays, const WeekRemovalProgress& progress);

}  // namespace zlt

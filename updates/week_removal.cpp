/*
 * Deletes the programmes of chosen weeks, channel by channel and programme by programme, reporting
 * progress through optional callbacks and asking after each step whether to stop. DeleteWeek works
 * inside whatever transaction level is open; DeleteWeeks opens one level around all the weeks,
 * aborts it on a stop or an exception, and closes the database with save only after a commit. The
 * query text of a week is built once and run on each channel its week record lists.
 */
#include "updates/week_removal.h"

#include <exception>

#include "base/cp1251.h"
#include "query/oql_query.h"
#include "tvdata/programme_query.h"
#include "tvdata/weeks.h"

namespace zlt {

namespace {

// Invokes a callback only when it is set, so any member of WeekRemovalProgress may be left empty.
template <typename Fn, typename... Args>
void Call(const Fn& fn, Args&&... args) {
  if (fn) fn(std::forward<Args>(args)...);
}

// Gives the interface its breath first, then asks whether to stop; an unset `stop` never stops.
bool Breathe(const WeekRemovalProgress& p) {
  Call(p.breathe);
  return p.stop && p.stop();
}

}  // namespace

std::string WeekProgrammesQuery(TDateTime monday) {
  // The window runs from the Monday to monday + 7, the next Monday.
  return ProgrammeWindowQuery(monday, monday + 7) + ";";
}

WeekDeletion DeleteWeek(TTVBase& db, TDateTime monday, const WeekRemovalProgress& progress) {
  Call(progress.week_text, Utf8ToCp1251("Удаляется программа передач на неделю с ") +
                               FormatDateTime("dd.mm.yyyy", monday) + Utf8ToCp1251(" по ") +
                               FormatDateTime("dd.mm.yyyy", monday + 6));
  const Oid week_oid = FindWeekRecord(db, monday);
  if (week_oid == kNullOid) return WeekDeletion::kNoSuchWeek;
  auto week = LoadTvObject<tUpdates>(db, week_oid);
  const std::vector<Oid> channels = week->lUpdated->ElementOids();
  const int count = int(channels.size());
  const std::string query = WeekProgrammesQuery(monday);
  // Channels are taken from the last to the first; b counts down, so the bar position count - b +
  // 1 still rises: with 3 channels it shows 1, 2, 3.
  for (int b = count; b >= 1; --b) {
    auto c = LoadTvObject<tChanel>(db, channels[size_t(b - 1)]);
    Call(progress.channel_text, Utf8ToCp1251("Удаляется канал ") + c->name);
    Call(progress.channels, count - b + 1, count);
    if (Breathe(progress)) return WeekDeletion::kStopped;
    std::shared_ptr<v_d_Collection> result = Query(*c, query);
    // Every result is deleted: its text and picture go with it, and its
    // relationship takes it off the channel's list.
    const std::vector<std::shared_ptr<d_Object>> found = result->elements();
    const int n = int(found.size());
    for (int k = 1; k <= n; ++k) {
      Call(progress.programmes, k, n);
      if (Breathe(progress)) return WeekDeletion::kStopped;
      const std::shared_ptr<d_Object>& per = found[size_t(k - 1)];
      result->Remove(*per);
      per->DeletePersistent();
    }
  }
  week = LoadTvObject<tUpdates>(db, week_oid);
  week->lMemo->ClearList();
  db.lUpdates().RemoveElement(*week);
  week->DeletePersistent();
  return WeekDeletion::kDeleted;
}

bool DeleteWeeks(TTVBase& db, const std::vector<TDateTime>& mondays, const WeekRemovalProgress& progress) {
  db.BeginLevel();
  try {
    for (TDateTime monday : mondays) {
      // A stop in any week aborts the whole level, so weeks already deleted by this call come back
      // as well; kNoSuchWeek is passed over without a word.
      if (DeleteWeek(db, monday, progress) == WeekDeletion::kStopped) {
        db.AbortLevel();
        return false;
      }
    }
    db.CommitLevel();
  } catch (...) {
    db.AbortLevel();
    throw;
  }
  // Reached only after a commit; the stopped path has returned earlier with the database still
  // open.
  db.CloseFile(true);
  return true;
}

}  // namespace zlt

#pragma once
// The rules behind the three programme lists (week, now-showing, search):
// which channels and which time range are queried, how a queried programme
// becomes a row, and how the queried rows (fetched) become the rows a list
// shows (shown), with their separators and filters. No painting here: the
// widgets paint `shown()` row by row.
//
// Times: programmes are stored in zone 6 (GMT+03:00). A row that comes
// through a channel or group entry of zone z is shown shifted by
// (z - 6)/48 day, and the query bounds are shifted back by as much.
//
// The current time is Now() (base/clock.h). Texts are Windows-1251.
// Query errors add no rows and are not reported: a list shows what could be
// read.

#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"
#include "shell/logic/channel_panel.h"
#include "shell/logic/programme_row.h"
#include "shell/logic/view_state.h"
#include "tvdata/favourites.h"
#include "tvdata/tv_base.h"

namespace zlt {

// The OQL text that reads one channel's programmes overlapping
// (from, to], both already shifted into the stored zone: the window of
// tvdata/programme_query.h. With `alarms` only programmes with a
// reminder; else, when `search` is not empty, those whose desc is like it
// (double quotes in `search` are dropped, they would end the string).
std::string ProgrammeQueryText(TDateTime from, TDateTime to, std::string_view search, bool alarms);

// The search field's text as a LIKE pattern: double quotes dropped, upper
// case, every space a "%", between a leading and a trailing "%".
std::string SearchPattern(std::string_view typed);

// The week LoadingClick chooses among the Mondays of lUpdates (in list
// order): the last one with monday <= t <= monday + 7 where t = now minus
// `day_start_hour` hours; when none, the last one; -1 for no weeks.
int ChooseWeek(const std::vector<TDateTime>& mondays, TDateTime now, int day_start_hour);
// The day column CBWeeksChange chooses: today's column (Monday..Friday 0..4,
// Saturday 6, Sunday 7; today being the day of now minus `day_start_hour`
// hours) when that time lies in the week, else 0.
int DayColumnFor(TDateTime week_start, TDateTime now, int day_start_hour);
// The day column of a day of the week: Monday..Friday 0..4, Saturday 6,
// Sunday 7.
int DayColumnOfDay(TDateTime day);
// The week page's time range for a day column: [from, to).
void WeekPageRange(const ViewState& state, TDateTime& from, TDateTime& to);

// A day separator as the list paints it: the long day name and the date,
// upper case, e.g. "ПОНЕДЕЛЬНИК, 07.12.2026".
std::string DaySeparatorText(TDateTime day);

class ProgrammeLists {
 public:
  // The database, the panel and the state must outlive this object.
  ProgrammeLists(TTVBase& db, const ChannelPanel& panel, const ViewState& state);
  ProgrammeLists(const ProgrammeLists&) = delete;
  ProgrammeLists& operator=(const ProgrammeLists&) = delete;

  // Runs the queries of the current page into fetched() and ends with
  // BuildShownList(). Both lists are emptied first and refresh_at() becomes
  // 0.
  void LoadProgrammes();
  // Turns fetched() into shown() under the current filters and options.
  void BuildShownList();

  // Appends one channel's programmes of [from, to] (in the shown zone) to
  // fetched(), in the order the query yields them.
  void QueryChannel(const ChannelTarget& target, TDateTime from, TDateTime to, std::string_view search,
                    bool alarms);

  // How a programme row is painted now: ended (the past colour), running
  // (the current colour) or coming. A running row painted on the week or
  // search page moves refresh_at() to its end when that is earlier, so the
  // list is repainted when it ends.
  enum class RowTime { kEnded, kRunning, kComing };
  RowTime NotePainted(const ProgrammeRow& row);

  ProgrammeRows& fetched() { return fetched_; }
  ProgrammeRows& shown() { return shown_; }
  const ProgrammeRows& fetched() const { return fetched_; }
  const ProgrammeRows& shown() const { return shown_; }
  const std::string& Text(const ProgrammeRow& row) const { return texts_.At(row.text); }
  // 0, or the end of the earliest programme the now-showing list shows as
  // running; the list is rebuilt when the clock passes it.
  TDateTime refresh_at() const { return refresh_at_; }
  // The shown row that opens the list: the first one that has not ended.
  int first_current() const { return first_current_; }
  // The longest (in characters) name among the channels queried last; the
  // widget sizes the channel column by it.
  const std::string& longest_name() const { return longest_name_; }
  // How many channels the last load queried.
  int channels_queried() const { return channels_queried_; }

 private:
  void LoadWeek();
  void LoadNow();
  void LoadSearch();
  void NoteName(const std::string& name);
  void InsertWeekSeparators(TDateTime from, bool channel_separators, bool day_separators);
  void InsertSearchDaySeparators();

  TTVBase& db_;
  const ChannelPanel& panel_;
  const ViewState& state_;
  TextPool texts_;
  ProgrammeRows fetched_{texts_};
  ProgrammeRows shown_{texts_};
  std::vector<Favourite> favourites_;  // read at each load; a match marks a row
  TDateTime refresh_at_ = 0;
  int first_current_ = 0;
  std::string longest_name_;
  int channels_queried_ = 0;
};

}  // namespace zlt

/*
 * Builds the week, now-showing and search lists. LoadProgrammes resets all state, reads the
 * favourites and hands off by page to LoadWeek, LoadNow or LoadSearch. Each of these takes channel
 * targets from the panel and calls QueryChannel once per target, which appends one ProgrammeRow
 * per programme to fetched_ and puts its desc in the shared text pool. BuildShownList then filters
 * fetched_ into shown_, holding each separator back until a visible row follows it, and records
 * first_current_ and refresh_at_. Separators are added by rebuilding the list in one pass
 * (InsertWeekSeparators, InsertSearchDaySeparators) and swapping the new rows in with TakeRows.
 */
#include "shell/logic/programme_lists.h"

#include <climits>
#include <exception>
#include <memory>

#include "base/clock.h"
#include "base/cp1251.h"
#include "base/le_bytes.h"
#include "engine/text_reader.h"
#include "engine/user_object.h"
#include "query/oql_query.h"
#include "tvdata/programme_query.h"
#include "tvdata/zones.h"

namespace zlt {

namespace {

std::string WithoutDoubleQuotes(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '"') out.push_back(c);
  return out;
}

// Hours as a fraction of a day, the unit of TDateTime: 6 gives 0.25.
TDateTime Hours(int h) { return h / 24.0; }

}  // namespace

// The filters are appended to the window text; with `alarms` set, `search` is ignored even when it
// is not empty.
std::string ProgrammeQueryText(TDateTime from, TDateTime to, std::string_view search, bool alarms) {
  std::string text = ProgrammeWindowQuery(from, to);
  if (alarms)
    text += "and(X.alarm=true)";
  else if (!search.empty())
    text += "and(like(X.desc,\"" + WithoutDoubleQuotes(search) + "\"))";
  return text;
}

// Worked example: typed `new "film"` becomes "NEW FILM" and then "%NEW%FILM%". Two spaces in a row
// become "%%".
std::string SearchPattern(std::string_view typed) {
  std::string upper = UpperCase(WithoutDoubleQuotes(typed));
  for (char& c : upper)
    if (c == ' ') c = '%';
  return "%" + upper + "%";
}

// Every week is tested and the last match wins, because both bounds are inclusive. A t that falls
// exactly on a Monday matches the week before and that week, and the later one in list order is
// chosen. With no Mondays, size() - 1 gives -1.
int ChooseWeek(const std::vector<TDateTime>& mondays, TDateTime now, int day_start_hour) {
  const TDateTime t = now - Hours(day_start_hour);
  int chosen = -1;
  for (size_t i = 0; i < mondays.size(); ++i)
    if (mondays[i] <= t && mondays[i] + 7 >= t) chosen = int(i);
  if (chosen < 0) chosen = int(mondays.size()) - 1;
  return chosen;
}

int DayColumnOfDay(TDateTime day) {
  const int d = DayOfWeekMon1(day);  // 1 Monday .. 7 Sunday
  // Column 5 is never produced: Friday (5) gives 4, Saturday (6) gives 6, Sunday (7) gives 7.
  return d <= 5 ? d - 1 : d;
}

int DayColumnFor(TDateTime week_start, TDateTime now, int day_start_hour) {
  const TDateTime t = now - Hours(day_start_hour);
  // The week here is half-open, [week_start, week_start + 7), while ChooseWeek includes the end.
  if (t >= week_start && t < week_start + 7) return DayColumnOfDay(t);
  return 0;
}

// Columns 6 and 7 lie one day earlier than their number because column 5 is a gap. Worked example:
// day_start_hour 6 and column 6 give from = week_start + 5.25 (Saturday 06:00) and to = week_start
// + 6.25.
void WeekPageRange(const ViewState& state, TDateTime& from, TDateTime& to) {
  const int c = state.day_column;
  const TDateTime begin = state.week_start + Hours(state.day_start_hour);
  TDateTime length = 1;
  if (c >= 0 && c <= 4) {
    from = begin + c;
  } else if (c == 6 || c == 7) {
    from = begin + c - 1;
  } else if (c == kWholeWeekColumn) {
    from = begin;
    length = 7;
  } else {
    from = begin;  // a gap column is never chosen; read as Monday
  }
  to = from + length;
}

std::string DaySeparatorText(TDateTime day) {
  return UpperCase(FormatDateTime("dddd, dd.mm.yyyy", day));
}

ProgrammeLists::ProgrammeLists(TTVBase& db, const ChannelPanel& panel, const ViewState& state)
    : db_(db), panel_(panel), state_(state) {}

// Counts every call. The name is replaced only by a strictly longer one, so the first of equally
// long names is kept.
void ProgrammeLists::NoteName(const std::string& name) {
  ++channels_queried_;
  if (name.size() > longest_name_.size()) longest_name_ = name;
}

namespace {

// What a row takes from a programme.
struct ProgrammeFields {
  TDateTime begin = 0, end = 0;
  std::string desc;
  Oid picture = kNullOid;  // null when the picture holds no data
  bool flag = false, alarm = false;
  uint8_t genre = 0;
};

// A query hands out the programme as the database makes it (a tPer) or as
// the generic instance holding its stored record; the record is read in
// place then, without making the programme's member objects. False for
// anything that is not a programme.
bool ReadProgramme(d_Database& db, TextReader& texts, d_Object& object, ProgrammeFields& f) {
  // The generic instance first: it is what a query hands out, and a cast
  // that fails costs a walk of the class hierarchy.
  if (const auto* g = dynamic_cast<const s_user_d_Object*>(&object)) {
    // A generic instance of another class, or one whose stored record is shorter than a programme
    // record, is not read.
    if (g->ClassNumber() != kClassPer || g->record().size() < size_t(kTvRecordSize[kClassPer])) return false;
    const uint8_t* r = g->record().data();
    f.begin = GetF64(r + tPer::kBeginAt);
    f.end = GetF64(r + tPer::kEndAt);
    texts.Read(g->OidAt(tPer::aDesc), f.desc);
    // A memo's payload is its data and one kind byte.
    const Oid picture = g->OidAt(tPer::aPicture);
    f.picture = picture != kNullOid && db.ElementSize(picture) > 1 ? picture : kNullOid;
    f.flag = r[tPer::kFlagAt] != 0;
    f.alarm = r[tPer::kAlarmAt] != 0;
    f.genre = r[tPer::kGenreAt];
    return true;
  }
  const auto* p = dynamic_cast<const tPer*>(&object);
  if (p == nullptr) return false;
  f.begin = p->dBegin;
  f.end = p->dEnd;
  f.desc = p->desc;
  // Here the member object itself is asked whether its data is empty, where the generic path asks
  // the database for the element size.
  f.picture = p->picture->data().empty() ? kNullOid : p->picture->oid();
  f.flag = p->flag;
  f.alarm = p->alarm;
  f.genre = p->genre;
  return true;
}

}  // namespace

void ProgrammeLists::QueryChannel(const ChannelTarget& target, TDateTime from, TDateTime to,
                                  std::string_view search, bool alarms) {
  // The zone's offset from the stored zone, as a day fraction. The query bounds are moved back by
  // it and every row is moved forward by it.
  const TDateTime shift = ToZoneTime(0, target.zone);
  // The count before this channel's rows, so that a failure can trim back to it.
  const int rows_before = fetched_.Count();
  bool have_previous = false;
  TDateTime previous_start = 0;
  uint32_t previous_text = 0;  // in the pool: a repeat is never added, so the last row's text
  ProgrammeFields p;
  TextReader texts(db_);
  auto add = [&](d_Object& object) {
    if (!ReadProgramme(db_, texts, object, p)) return;
    // The same programme twice in a row (an update imported twice) shows once.
    const bool repeated = have_previous && p.begin == previous_start && p.desc == texts_.At(previous_text);
    have_previous = true;
    previous_start = p.begin;
    if (repeated) return;

    ProgrammeRow row;
    // Rounded, so that times that read the same sort as equal.
    row.start = RoundToMillisecond(p.begin + shift);
    row.end = RoundToMillisecond(p.end + shift);
    row.type = p.genre;
    row.reminder = p.alarm;
    // The stored flag is enough on its own. Otherwise the upper-case desc is matched against the
    // favourites read in LoadProgrammes.
    row.favourite = p.flag || (!favourites_.empty() && AnyFavouriteMatches(favourites_, UpperCase(p.desc)));
    row.zone = target.zone;
    // The programme's OID and the panel row are what ToggleReminder later uses to find the
    // programme and the reminder's owner.
    row.id = object.oid();
    row.picture = p.picture;
    row.row = target.row;
    row.text = texts_.Add(p.desc);
    previous_text = row.text;
    fetched_.Append(row);
  };
  try {
    // Loading the channel can throw too. That lands in the same handler and adds nothing.
    tChanel channel(&db_);
    channel.SetOid(target.channel);
    channel.Load();
    QueryEach(channel, ProgrammeQueryText(from - shift, to - shift, search, alarms), add);
  } catch (const std::exception&) {
    // A query that fails adds nothing, not even the rows it found first.
    while (fetched_.Count() > rows_before) fetched_.list().Delete(fetched_.Count() - 1);
  }
}

void ProgrammeLists::LoadProgrammes() {
  // Clears everything the previous load left. With an empty panel the method returns here, so both
  // lists stay empty and BuildShownList is not run.
  refresh_at_ = 0;
  first_current_ = 0;
  fetched_.Clear();
  shown_.Clear();
  texts_.Clear();
  longest_name_.clear();
  channels_queried_ = 0;
  if (panel_.Count() == 0) return;
  favourites_ = ParseFavourites(db_.SysInfo().favourites->lines());
  // Any page other than now-showing and search is read as the week page.
  switch (state_.page) {
    case kNowPage:
      LoadNow();
      break;
    case kSearchPage:
      LoadSearch();
      break;
    default:
      LoadWeek();
      break;
  }
  BuildShownList();
}

void ProgrammeLists::LoadWeek() {
  const int selected = state_.channel_row;
  // An out-of-range selection or a heading row loads nothing, and the list is left empty.
  if (!panel_.InRange(selected) || panel_.Kind(selected) == ChannelRowKind::kHeading) return;
  TDateTime from, to;
  WeekPageRange(state_, from, to);
  const std::vector<ChannelTarget> targets = panel_.Targets(db_, selected);
  for (const ChannelTarget& t : targets) {
    QueryChannel(t, from, to, {}, false);
    NoteName(t.name);
  }
  const bool several = targets.size() > 1;
  // Rows are sorted only when several channels were queried. A single channel keeps its query
  // order.
  if (several && state_.SortByTime()) fetched_.SortByStart();
  // Channel separators are only useful while each channel's rows stay together, which a sort by
  // time would break.
  const bool channel_separators = several && !state_.SortByTime();
  const bool day_separators = state_.day_column == kWholeWeekColumn;
  if (channel_separators || day_separators) InsertWeekSeparators(from, channel_separators, day_separators);
}

void ProgrammeLists::InsertWeekSeparators(TDateTime from, bool channel_separators, bool day_separators) {
  // Rebuilt in one pass: inserting into a list of thousands of rows would
  // move the rows behind at every separator.
  ProgrammeRows out(texts_);
  int days = 0;  // day separators placed since the last channel separator
  bool have_channel = false;
  int channel = 0;
  for (int i = 0; i < fetched_.Count(); ++i) {
    const ProgrammeRow r = fetched_.At(i);
    // A new channel separator appears whenever the panel row changes. `days` restarts at the same
    // time, so each channel gets its own seven day separators.
    if (channel_separators && (!have_channel || r.row != channel)) {
      out.Append(r.ChannelSeparator());
      have_channel = true;
      channel = r.row;
      days = 0;
    }
    // One separator per day the rows reach into, empty days included; the
    // week has seven, whatever a last programme's end runs into.
    if (day_separators)
      while (days < 7 && r.end > from + days) out.Append(ProgrammeRow::DaySeparator(from + days++));
    out.Append(r);
  }
  fetched_.TakeRows(out);
}

void ProgrammeLists::LoadNow() {
  // Programmes overlapping the next 24 hours from now.
  const TDateTime from = Now();
  int section = state_.now_group;
  // Sections run from 0 to the number of group names, so that number is still valid. Anything
  // outside falls back to section 0.
  if (section < 0 || section > int(panel_.GroupNames().size())) section = 0;
  const int heading = panel_.HeadingOf(section);
  if (heading < 0) return;
  // The row just after the section's heading and its channels; its targets are the channels
  // queried.
  const int all_row = heading + panel_.ChannelCount(heading) + 1;
  for (const ChannelTarget& t : panel_.Targets(db_, all_row)) {
    QueryChannel(t, from, from + 1, {}, false);
    NoteName(t.name);
  }
}

void ProgrammeLists::LoadSearch() {
  // An empty search text without the reminders option loads nothing.
  if (state_.search_text.empty() && !state_.search_alarms) return;
  // The pattern is passed even for a reminders search, where ProgrammeQueryText ignores it.
  const std::string pattern = SearchPattern(state_.search_text);
  // A reminders search covers seven days from now. A text search covers the shown week, starting
  // at the day-start hour.
  const TDateTime from =
      state_.search_alarms ? Now() : state_.week_start + Hours(state_.day_start_hour);
  const TDateTime to = from + 7;
  const int heading = panel_.HeadingOf(0);
  const int all_row = heading + panel_.ChannelCount(heading) + 1;
  for (const ChannelTarget& t : panel_.Targets(db_, all_row)) {
    QueryChannel(t, from, to, pattern, state_.search_alarms);
    NoteName(t.name);
  }
  // Group entries in a zone of their own show other times: searched again.
  for (int g = 1; g <= int(panel_.GroupNames().size()); ++g) {
    const int h = panel_.HeadingOf(g);
    const int entries_end = h + panel_.ChannelCount(h) + 1;
    for (const ChannelTarget& t : panel_.Targets(db_, entries_end)) {
      int channel_zone;
      try {
        channel_zone = LoadTvObject<tChanel>(db_, t.channel)->zone;
      } catch (const std::exception&) {
        continue;
      }
      if (t.zone == channel_zone) continue;
      QueryChannel(t, from, to, pattern, state_.search_alarms);
      NoteName(t.name);
    }
  }
  // No separators yet: the search page gets day separators in BuildShownList, after shown_ is
  // sorted.
  if (state_.SortByTime()) fetched_.SortByStart();
}

void ProgrammeLists::BuildShownList() {
  shown_.Clear();
  const TDateTime now = Now();
  // Midnight of today's date. Past day separators are told apart by this, not by the day-start
  // hour.
  const TDateTime today = DateOf(now);
  const bool now_page = state_.page == kNowPage;
  const bool show_past = state_.options.show_past;
  // Only the now-showing page recomputes refresh_at_ here. On the other pages NotePainted moves it
  // while rows are painted.
  if (now_page) refresh_at_ = 0;

  bool pending_channel = false, pending_day = false;
  ProgrammeRow channel_separator, day_separator;
  int first_current = -1;
  int previous_channel = INT_MIN;
  int count = 0;

  for (int i = 0; i < fetched_.Count(); ++i) {
    const ProgrammeRow r = fetched_.At(i);
    // Strictly after the end: a row ending exactly now has not ended. A channel separator has end
    // 0, so it always counts as ended, which is why separators are handled before the ended test.
    const bool ended = now > r.end;
    if (now_page) {
      if (ended) {
        // Marked rows are deleted from fetched_ after the loop, so on this page fetched_ loses the
        // programmes that have ended.
        fetched_.Mark(i);
        continue;
      }
      // Rows of one channel are contiguous here because LoadNow neither sorts nor separates. count
      // grows only for shown rows, so each channel shows at most now_plus + 1 rows. Worked
      // example: now_plus 2 allows three rows.
      if (r.row != previous_channel) {
        previous_channel = r.row;
        count = 0;
      } else if (count > state_.now_plus) {
        continue;
      }
    }
    if (r.IsChannelSeparator()) {
      // Held, not shown: a channel whose rows are all filtered out gets no separator. A later held
      // separator replaces an earlier one.
      channel_separator = r;
      pending_channel = true;
      continue;
    }
    // With the past hidden, a separator for a day starting after midnight today is held until a
    // row follows. A separator for an earlier day falls through to the ended test and is dropped.
    // With the past shown, a separator is appended right away.
    if (!show_past && r.IsDaySeparator() && r.end > today) {
      day_separator = r;
      pending_day = true;
      continue;
    }
    if (!show_past && ended) continue;
    if (!r.IsDaySeparator()) {
      // The favourites filter hides favourite rows. A genre filter hides only rows that are not
      // favourites, so a favourite survives a hidden genre. The check on `type` keeps the index
      // inside type_hidden.
      if (state_.type_hidden[kFavouritesFilter] && r.favourite) continue;
      if (r.type < kFavouritesFilter && state_.type_hidden[r.type] && !r.favourite) continue;
    }
    // Taken before the held separators are appended, so the list opens on the separators that head
    // the first current row.
    if (!ended && first_current < 0) first_current = shown_.Count();
    if (pending_channel) shown_.Append(channel_separator);
    if (pending_day) shown_.Append(day_separator);
    pending_channel = pending_day = false;
    if (now_page) {
      ++count;
      // The earliest end among the shown rows, at which this list must be rebuilt.
      if (refresh_at_ == 0 || refresh_at_ > r.end) refresh_at_ = r.end;
    }
    shown_.Append(r);
  }

  // Only these pages delete marked rows and sort shown_. The search page's day separators are
  // inserted after the sort, so they follow the final order.
  if (now_page || state_.page == kSearchPage) {
    fetched_.DeleteMarked();
    if (state_.SortByTime()) shown_.SortByStart();
    if (state_.page == kSearchPage) InsertSearchDaySeparators();
  }
  first_current_ = first_current < 0 ? 0 : first_current;
}

ProgrammeLists::RowTime ProgrammeLists::NotePainted(const ProgrammeRow& row) {
  const TDateTime now = Now();
  // Ended when now is past the end; coming when the start is later than now or now equals the end;
  // otherwise running.
  if (now > row.end) return RowTime::kEnded;
  if (row.start > now || now == row.end) return RowTime::kComing;
  // On the now-showing page BuildShownList already set refresh_at_ from every shown row.
  if (state_.page != kNowPage && (refresh_at_ == 0 || refresh_at_ > row.end)) refresh_at_ = row.end;
  return RowTime::kRunning;
}

void ProgrammeLists::InsertSearchDaySeparators() {
  const TDateTime day_start = Hours(state_.day_start_hour);
  ProgrammeRows out(texts_);
  bool have_day = false;
  int current_day = 0, current_channel = 0;
  for (int i = 0; i < shown_.Count(); ++i) {
    const ProgrammeRow r = shown_.At(i);
    int y, m, d;
    // The day of the month of the row's end minus the day-start hour, i.e. the programme day. A
    // new separator appears when it changes or, when rows are not sorted by time, when the channel
    // changes.
    DecodeDate(r.end - day_start, y, m, d);
    if (!have_day || d != current_day || (!state_.SortByTime() && r.row != current_channel)) {
      have_day = true;
      current_day = d;
      current_channel = r.row;
      // The separator names the programme day the row ends in.
      out.Append(ProgrammeRow::DaySeparator(DateOf(r.end - day_start) + day_start));
    }
    out.Append(r);
  }
  shown_.TakeRows(out);
}

}  // namespace zlt

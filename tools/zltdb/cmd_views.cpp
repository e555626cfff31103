// zltdb week / now / search / reminders: the lists the guide shows, row by
// row, from the same rules its widgets call. Options stand in for the
// settings and the clock the guide would read.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/app_core.h"
#include "base/clock.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "base/parse.h"
#include "shell/logic/channel_panel.h"
#include "shell/logic/programme_lists.h"
#include "shell/logic/reminders.h"
#include "shell/logic/row_text.h"
#include "shell/logic/view_state.h"
#include "tools/zltdb/commands.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_settings.h"
#include "tvdata/weeks.h"

namespace zltdb {

namespace {

using zlt::ChannelPanel;
using zlt::ChannelRowKind;
using zlt::TDateTime;

// Parsed options shared by the list commands and reminders. The defaults are the TV access word, a
// day starting at 6, a now page one step ahead and a 5-minute reminder lead. Every non-option
// argument lands in positional.
struct ViewArgs {
  std::vector<std::string> positional;
  std::string word = std::string(zlt::kTvAccessWord);
  std::optional<TDateTime> now, week;
  int day_start = 6;
  bool by_channel = false, no_past = false, alarms = false, purge = false;
  std::string hide_types;
  int plus = 1, show = 5;
};

// The options each list command takes; any other is refused.
using Options = std::span<const std::string_view>;
// Each table is the complete set of options its command accepts; ParseViewArgs refuses anything
// outside the table passed to it.
constexpr std::string_view kWeekOptions[] = {"--week", "--by-channel", "--no-past", "--hide-types",
                                             "--now",  "--day-start",  "--word"};
constexpr std::string_view kNowOptions[] = {"--plus", "--by-channel", "--now", "--word"};
constexpr std::string_view kSearchOptions[] = {"--alarms", "--by-channel", "--week", "--now", "--day-start", "--word"};
constexpr std::string_view kRemindersOptions[] = {"--show", "--now", "--purge", "--word"};

// Reads the arguments of `command`, which takes the options `own`. Returns
// an error text, empty when the arguments are well formed.
std::string ParseViewArgs(const char* command, Options own, const Args& args, ViewArgs& v) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (IsOption(a) && std::find(own.begin(), own.end(), a) == own.end())
      return std::string(command) + " does not take " + a;
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string text;
    if (a == "--word") {
      if (!value(text)) return "--word needs a value";
      v.word = zlt::Utf8ToCp1251(text);
    } else if (a == "--now") {
      TDateTime t;
      if (!value(text) || !zlt::TryParseDateTime(text, t)) return "--now needs \"dd.mm.yyyy hh:nn\"";
      v.now = t;
    } else if (a == "--week") {
      TDateTime t;
      if (!value(text) || !zlt::TryParseDateTime(text, t)) return "--week needs dd.mm.yyyy";
      // Any date is turned into the start of its week, so any day within the week selects that
      // week.
      v.week = zlt::WeekStart(t);
    } else if (a == "--day-start") {
      if (!value(text) || !zlt::ParseInteger(text, 0, 12, v.day_start)) return "--day-start needs an hour 0..12";
    } else if (a == "--plus") {
      if (!value(text) || !zlt::ParseInteger(text, 0, zlt::kMaxNowPlus, v.plus)) return "--plus needs 0..6";
    } else if (a == "--show") {
      // The lead time is 0..1440 minutes, at most one day.
      if (!value(text) || !zlt::ParseInteger(text, 0, 24 * 60, v.show)) return "--show needs minutes";
    } else if (a == "--hide-types") {
      // The raw list is kept here and validated later by ApplyHiddenTypes.
      if (!value(v.hide_types)) return "--hide-types needs a list such as 0,3,15";
    } else if (a == "--by-channel") {
      v.by_channel = true;
    } else if (a == "--no-past") {
      v.no_past = true;
    } else if (a == "--alarms") {
      v.alarms = true;
    } else if (a == "--purge") {
      v.purge = true;
    } else {
      v.positional.push_back(a);
    }
  }
  return {};
}

// Marks each comma-separated type 0..kTypeButtons-1 as hidden. An empty list hides nothing and
// succeeds. A bad entry returns false, and entries before it stay marked.
bool ApplyHiddenTypes(const std::string& list, zlt::ViewState& state) {
  size_t at = 0;
  while (at < list.size()) {
    size_t comma = list.find(',', at);
    if (comma == std::string::npos) comma = list.size();
    int type;
    if (!zlt::ParseInteger(list.substr(at, comma - at), 0, zlt::kTypeButtons - 1, type)) return false;
    state.type_hidden[size_t(type)] = true;
    at = comma + 1;
  }
  return true;
}

// Opens the TV database of Core(); false (message printed) when refused.
bool Open(const std::string& file, const std::string& word, bool writable) {
  // OpenTvDb yields a value only when it fails, so its result is negated.
  return !OpenTvDb(file, writable ? zlt::DbAccess::kWritable : zlt::DbAccess::kReadOnly, word);
}

// The panel row a name stands for: a channel of "Все каналы" by its shown
// name, "Все каналы" itself, a group (its "<Все каналы группы>" row) or
// GROUP/ENTRY. -1 when nothing matches.
int FindRow(const ChannelPanel& panel, const std::string& name) {
  // The "all" row of a section follows its heading and its channels. A heading at row 10 with 4
  // channels puts the channels at 11..14 and the "all" row at 15.
  auto all_row = [&](int section) {
    const int heading = panel.HeadingOf(section);
    return heading + panel.ChannelCount(heading) + 1;
  };
  // Channels in section 0 are tried first, so a channel name shadows a group with the same name.
  for (int i = 0; i < panel.Count(); ++i)
    if (panel.SectionOf(i) == 0 && panel.Kind(i) == ChannelRowKind::kChannel && panel.Name(i) == name) return i;
  if (name == ChannelPanel::AllChannelsText()) return all_row(0);
  const auto& groups = panel.GroupNames();
  for (size_t g = 0; g < groups.size(); ++g)
    if (groups[g] == name) return all_row(int(g) + 1);
  // GROUP/ENTRY is split at the first slash. The entry is looked for only between its group's
  // heading and that group's "all" row.
  const size_t slash = name.find('/');
  if (slash == std::string::npos) return -1;
  for (size_t g = 0; g < groups.size(); ++g) {
    if (groups[g] != name.substr(0, slash)) continue;
    const int heading = panel.HeadingOf(int(g) + 1);
    for (int i = heading + 1; i < all_row(int(g) + 1); ++i)
      if (panel.Name(i) == name.substr(slash + 1)) return i;
  }
  return -1;
}

int DayColumn(const std::string& day) {
  // mon..fri map to columns 0..4, sat and sun to 6 and 7, and week to 9. Columns IsGapColumn marks
  // are never matched.
  const char* days[] = {"mon", "tue", "wed", "thu", "fri", "", "sat", "sun", "", "week"};
  for (int c = 0; c < 10; ++c)
    if (!zlt::IsGapColumn(c) && day == days[c]) return c;
  return -1;
}

void PrintRows(const zlt::ProgrammeLists& lists, const ChannelPanel& panel, const zlt::ViewState& state,
               const char* empty_text) {
  // An empty list prints the page's own message in place of rows.
  if (lists.shown().Count() == 0) {
    std::printf("%s\n", empty_text);
    return;
  }
  // Whether to add the channel column is decided once for the whole list.
  const bool channel_column = zlt::ShowsChannelColumn(state, lists);
  for (int i = 0; i < lists.shown().Count(); ++i)
    std::printf("%s\n", Out(zlt::RowText(lists, panel, lists.shown().At(i), channel_column,
                                         state.options.show_end_time))
                            .c_str());
}

// The common part of the three list commands: arguments, clock, database,
// panel. Returns an exit code when the command ends here.
struct ListSession {
  ViewArgs args;
  // Points at Core()'s TV database once Start has opened it; null before that.
  zlt::TTVBase* db = nullptr;  // Core()'s, once open
  ChannelPanel panel;
  zlt::ViewState state;

  // The order matters. Arguments are checked before the file is opened. The clock is set before
  // Now() is read for the week choice, and the panel is built before the state that refers to its
  // rows. Every caller asks for at least one positional argument, so positional[0], the DB,
  // exists.
  std::optional<int> Start(const char* command, Options own, const Args& raw, const char* usage,
                           size_t min_positional, size_t max_positional) {
    const std::string problem = ParseViewArgs(command, own, raw, args);
    if (!problem.empty()) return Usage(problem + "\n" + usage);
    if (args.positional.size() < min_positional || args.positional.size() > max_positional) return Usage(usage);
    if (!ApplyHiddenTypes(args.hide_types, state)) return Usage("--hide-types takes numbers 0..15\n" + std::string(usage));
    if (args.now) Core().SetNow(*args.now);
    if (!Open(args.positional[0], args.word, false)) return kExitError;
    db = &Core().tv();
    panel.Build(*db);
    state.day_start_hour = args.day_start;
    state.options.show_past = !args.no_past;
    // All three entries sort by time unless --by-channel is given.
    state.sort_by_time = {!args.by_channel, !args.by_channel, !args.by_channel};
    // The week as the guide's first load chooses it.
    std::vector<TDateTime> mondays;
    for (zlt::Oid w : db->lUpdates().ElementOids()) mondays.push_back(zlt::LoadTvObject<zlt::tUpdates>(*db, w)->Weeks);
    const int chosen = zlt::ChooseWeek(mondays, zlt::Now(), state.day_start_hour);
    state.week_start = args.week ? *args.week : chosen >= 0 ? mondays[size_t(chosen)] : zlt::WeekStart(zlt::Now());
    return std::nullopt;
  }

  // Loads the page's list and prints it; `empty_text` is the list's message
  // when it has no rows.
  int Show(const char* empty_text) {
    // The lists are built from the panel and state that Start prepared and the caller then set a
    // page on.
    zlt::ProgrammeLists lists(*db, panel, state);
    lists.LoadProgrammes();
    PrintRows(lists, panel, state, empty_text);
    return kExitOk;
  }
};

}  // namespace

int CmdWeek(const Args& raw) {
  const char* usage =
      "week needs DB CHANNEL|GROUP[/ENTRY] mon|tue|wed|thu|fri|sat|sun|week [--week dd.mm.yyyy] [--by-channel]\n"
      "  [--no-past] [--hide-types 0,3,...] [--now \"dd.mm.yyyy hh:nn\"] [--day-start H] [--word W]";
  ListSession s;
  if (auto rc = s.Start("week", kWeekOptions, raw, usage, 3, 3)) return *rc;
  // Panel names are compared in CP1251, while the error message echoes the argument as given.
  const int row = FindRow(s.panel, zlt::Utf8ToCp1251(s.args.positional[1]));
  if (row < 0) {
    std::fprintf(stderr, "zltdb: no channel or group named '%s'\n", s.args.positional[1].c_str());
    return kExitError;
  }
  const int column = DayColumn(s.args.positional[2]);
  // An unknown day name is reported as a usage error, after the database has already been opened.
  if (column < 0) return Usage(usage);
  s.state.page = zlt::kWeekPage;
  s.state.channel_row = row;
  s.state.day_column = column;
  return s.Show("НЕТ ДАННЫХ ДЛЯ ОТОБРАЖЕНИЯ");
}

int CmdNow(const Args& raw) {
  const char* usage =
      "now needs DB [GROUP] [--plus N] [--by-channel] [--now \"dd.mm.yyyy hh:nn\"] [--word W]";
  ListSession s;
  if (auto rc = s.Start("now", kNowOptions, raw, usage, 1, 2)) return *rc;
  s.state.page = zlt::kNowPage;
  s.state.now_plus = s.args.plus;
  if (s.args.positional.size() == 2) {
    const std::string group = zlt::Utf8ToCp1251(s.args.positional[1]);
    // Item 0 stands for all channels, so a 0 for any other name means no such group.
    const int item = s.panel.NowGroupItem(group);
    if (item == 0 && group != ChannelPanel::AllChannelsText()) {
      std::fprintf(stderr, "zltdb: no group named '%s'\n", s.args.positional[1].c_str());
      return kExitError;
    }
    s.state.now_group = item;
  }
  return s.Show("CЕЙЧАС НИЧЕГО НЕ ИДЕТ");
}

int CmdSearch(const Args& raw) {
  const char* usage =
      "search needs DB TEXT [--alarms] [--by-channel] [--week dd.mm.yyyy] [--now \"dd.mm.yyyy hh:nn\"]\n"
      "  [--day-start H] [--word W]";
  ListSession s;
  if (auto rc = s.Start("search", kSearchOptions, raw, usage, 1, 2)) return *rc;
  // TEXT may be left out only when --alarms lists the reminders instead.
  if (s.args.positional.size() < 2 && !s.args.alarms) return Usage(usage);
  s.state.page = zlt::kSearchPage;
  if (s.args.positional.size() == 2) s.state.search_text = zlt::Utf8ToCp1251(s.args.positional[1]);
  s.state.search_alarms = s.args.alarms;
  return s.Show("ПО ДАННОМУ ЗАПРОСУ НИЧЕГО НЕ НАЙДЕНО");
}

int CmdReminders(const Args& raw) {
  const char* usage = "reminders needs DB [--show M] [--now \"dd.mm.yyyy hh:nn\"] [--purge] [--word W]";
  ViewArgs args;
  const std::string problem = ParseViewArgs("reminders", kRemindersOptions, raw, args);
  if (!problem.empty()) return Usage(problem + "\n" + usage);
  if (args.positional.size() != 1) return Usage(usage);
  if (args.now) Core().SetNow(*args.now);
  // The database is opened writable only with --purge, since only then are reminders removed.
  if (!Open(args.positional[0], args.word, args.purge)) return kExitError;
  zlt::ReminderSchedule schedule(Core().tv());
  // Returns how many reminders are already past; with purge true the schedule removes them.
  const int past = schedule.Schedule(args.show, args.purge);
  for (int i = 0; i < schedule.Count(); ++i) {
    const zlt::ReminderEntry e = schedule.At(i);
    std::printf("%s  (pops up %s)  %s | %s\n", zlt::FormatDateTime("dd.mm.yyyy hh:nn", e.start).c_str(),
                zlt::FormatDateTime("hh:nn", e.start - args.show / 1440.0).c_str(), Out(e.channel).c_str(),
                Out(schedule.Text(e)).c_str());
  }
  if (past > 0)
    std::printf(args.purge ? "%d past reminder(s) removed\n" : "%d past reminder(s), removed by the guide (--purge)\n",
                past);
  // Closing the core saves the purge. Without --purge nothing was changed and no close is made
  // here.
  if (args.purge) Core().Close();  // saved
  return kExitOk;
}

}  // namespace zltdb

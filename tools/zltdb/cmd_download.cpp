// zltdb download / mkserve: the schedule server from the shell.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "app/app_core.h"
#include "app/terminal_output.h"
#include "base/clock.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "base/parse.h"
#include "tools/sample/sample_update.h"
#include "tools/zlt_serve/served_folder.h"
#include "tools/zltdb/commands.h"
#include "tvdata/tv_base.h"
#include "tvdata/weeks.h"
#include "tvdata/zones.h"
#include "updates/client/channel_choice.h"
#include "updates/client/server_download.h"
#include "updates/update_session.h"

namespace zltdb {

namespace {

using zlt::TDateTime;

// The exit statuses of download beyond 0-2 (docs/SERVER.md).
constexpr int kExitNoConnection = 3;  // no connection, or an empty answer
constexpr int kExitRefused = 4;       // the server said ERROR, or an answer that cannot be read
constexpr int kExitTransfer = 5;      // the transfer broke off (also the proxy, an HTTP error status)
constexpr int kExitData = 6;          // the schedule data cannot be read or imported

// The first line of a file (without its line end); false when unreadable.
bool ReadSecret(const std::string& path, std::string& secret) {
  // Opened in binary mode, so getline stops at the first '\n' and a CRLF file leaves a '\r', which
  // is removed below. An empty file still returns true, with an empty secret.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::getline(in, secret);
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  return true;
}

// Splits on commas and drops empty items and duplicates; the set keeps the rest sorted. For
// example, "b,,a,b" gives {a, b}.
std::set<std::string> SplitList(const std::string& text) {
  std::set<std::string> items;
  std::stringstream ss(text);
  for (std::string item; std::getline(ss, item, ',');)
    if (!item.empty()) items.insert(item);
  return items;
}

// Transfer progress: on a terminal one line redrawn, else one line when
// the transfer ends.
class TransferLine {
 public:
  // Whether stdout is a terminal is decided once, here.
  explicit TransferLine(const char* what) : what_(what), tty_(isatty(STDOUT_FILENO)) {}
  // The callback captures this, so the TransferLine must outlive the transfer that calls it. It
  // records the received count even when nothing is drawn, and shows "of total" only when the
  // total is known.
  zlt::HttpProgress Callback() {
    return [this](int64_t received, int64_t total) {
      received_ = received;
      if (!tty_) return;
      if (total > 0)
        std::printf("\r%s: %lld of %lld bytes", what_, static_cast<long long>(received), static_cast<long long>(total));
      else
        std::printf("\r%s: %lld bytes", what_, static_cast<long long>(received));
      std::fflush(stdout);
      drawn_ = true;
    };
  }
  // Prints the larger of the given size and the last received count. For example, Done(0) after a
  // callback reported 5120 prints 5120. The '\r' returns to the start of a drawn line so the final
  // text replaces it.
  void Done(size_t size) {
    if (drawn_) std::printf("\r");
    std::printf("%s: %lld bytes\n", what_, std::max(static_cast<long long>(size), static_cast<long long>(received_)));
  }
  // Ends a drawn progress line so the error message that follows starts on a line of its own.
  void Failed() {
    if (drawn_) std::printf("\n");
  }

 private:
  const char* what_;
  bool tty_;
  bool drawn_ = false;
  int64_t received_ = 0;
};

// The error text is printed for every kind. Cancelled, and any kind not listed, fall through to
// kExitError.
int DownloadFailure(const zlt::DownloadError& e) {
  std::fprintf(stderr, "zltdb: %s\n", zlt::TerminalText(e.what()).c_str());
  switch (e.kind()) {
    case zlt::DownloadError::Kind::kNoConnection: return kExitNoConnection;
    case zlt::DownloadError::Kind::kServerAnswer: return kExitRefused;
    case zlt::DownloadError::Kind::kTransfer: return kExitTransfer;
    case zlt::DownloadError::Kind::kData: return kExitData;
    case zlt::DownloadError::Kind::kCancelled: break;
  }
  return kExitError;
}

}  // namespace

// Parses the arguments and reads the secrets, then opens the database and fetches the channel
// list. It then checks the wanted channel-weeks, fetches their schedules into an update session
// and imports them.
int CmdDownload(const Args& args) {
  const std::string usage =
      "download needs DB --server URL --login L --password-file F [--channels A,B] [--weeks dd.mm.yyyy,...]\n"
      "  [--proxy HOST:PORT] [--proxy-login L --proxy-password-file F] [--lang N [--lang-schedules]] [--zone Z]\n"
      "  [--now \"dd.mm.yyyy hh:nn\"]";
  std::string db_path, password_file, proxy_password_file, channels_text, weeks_text;
  zlt::ServerAccount account;
  long long zone = zlt::kStoredZone, language = zlt::kDefaultLanguage;
  bool have_login = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A value option with nothing after it fails its first branch and lands in the "needs a value"
    // branch below.
    const bool more = i + 1 < args.size();
    if (a == "--server" && more) {
      account.base = args[++i];
      if (!account.base.ends_with("/")) account.base += "/";
    } else if (a == "--login" && more) {
      account.login = zlt::Utf8ToCp1251(args[++i]);
      have_login = true;
    } else if (a == "--password-file" && more) {
      password_file = args[++i];
    } else if (a == "--channels" && more) {
      channels_text = args[++i];
    } else if (a == "--weeks" && more) {
      weeks_text = args[++i];
    } else if (a == "--proxy" && more) {
      const std::string& p = args[++i];
      // The last colon splits host from port, so "[::1]:8080" gives host "[::1]" and port 8080. A
      // colon in first place, which leaves an empty host, is refused.
      const size_t colon = p.rfind(':');
      long long port = 0;
      if (colon == std::string::npos || colon == 0 || !zlt::ParseInteger(p.substr(colon + 1), 1, 65535, port))
        return Usage("--proxy needs HOST:PORT");
      account.proxy.enabled = true;
      account.proxy.host = p.substr(0, colon);
      account.proxy.port = int(port);
    } else if (a == "--proxy-login" && more) {
      account.proxy.login = args[++i];
    } else if (a == "--proxy-password-file" && more) {
      proxy_password_file = args[++i];
    } else if (a == "--lang" && more) {
      if (!zlt::ParseInteger(args[++i], 1, 65535, language)) return Usage("--lang needs a language number");
    } else if (a == "--lang-schedules") {
      account.lang_checked = true;
    } else if (a == "--zone" && more) {
      if (!zlt::ParseInteger(args[++i], -60, 60, zone)) return Usage("--zone needs -60..60 half hours");
    } else if (a == "--now" && more) {
      TDateTime now = 0;
      if (!zlt::TryParseDateToMinute(args[++i], now)) return Usage("--now needs \"dd.mm.yyyy hh:nn\"");
      Core().SetNow(now);
    } else if (a == "--server" || a == "--login" || a == "--password-file" || a == "--channels" || a == "--weeks" ||
               a == "--proxy" || a == "--proxy-login" || a == "--proxy-password-file" || a == "--lang" ||
               a == "--zone" || a == "--now") {
      return Usage(a + " needs a value\n" + usage);
    } else if (IsOption(a)) {
      return ForeignOption("download", a, usage);
    } else if (db_path.empty()) {
      db_path = a;
    } else {
      return Usage(usage);
    }
  }
  // have_login records that --login was given, because an empty login string is allowed.
  if (db_path.empty() || account.base.empty() || !have_login || password_file.empty()) return Usage(usage);
  // A proxy login needs its password file, but a proxy password file without a login is accepted.
  if (!account.proxy.login.empty() && proxy_password_file.empty())
    return Usage("--proxy-login needs --proxy-password-file\n" + usage);
  account.language = int(language);
  if (!ReadSecret(password_file, account.password)) {
    std::fprintf(stderr, "zltdb: cannot read %s\n", password_file.c_str());
    return kExitError;
  }
  // The server password is read raw and then converted from UTF-8 to CP1251. The proxy password is
  // kept exactly as read.
  account.password = zlt::Utf8ToCp1251(account.password);
  if (!proxy_password_file.empty() && !ReadSecret(proxy_password_file, account.proxy.password)) {
    std::fprintf(stderr, "zltdb: cannot read %s\n", proxy_password_file.c_str());
    return kExitError;
  }
  // Names are converted to CP1251 before splitting, so they can be compared with DisplayText of
  // the choice entries.
  const std::set<std::string> wanted_names = SplitList(zlt::Utf8ToCp1251(channels_text));
  std::set<int64_t> wanted_weeks;
  for (const std::string& w : SplitList(weeks_text)) {
    TDateTime monday = 0;
    // The date must have no time part. WeekStart then maps it to the start of its week, so any two
    // dates in the same week select the same week.
    if (!zlt::TryParseDateToMinute(w, monday) || monday != zlt::DateOf(monday))
      return Usage("--weeks needs dates dd.mm.yyyy");
    wanted_weeks.insert(static_cast<int64_t>(zlt::WeekStart(monday)));
  }

  zlt::TTVBase db;
  if (!zlt::AppCore::OpenDatabase(db, db_path)) {
    std::fprintf(stderr, "zltdb: cannot open %s\n", db_path.c_str());
    return kExitError;
  }
  zlt::HttpClient http;
  zlt::ServerDownload download(http, account);
  const TDateTime today = zlt::Now();
  zlt::ChannelChoice choice;
  {
    TransferLine line("channel list");
    try {
      download.FetchChannelList(choice, zlt::LoadedChannels(db), today, line.Callback());
    } catch (const zlt::DownloadError& e) {
      line.Failed();
      return DownloadFailure(e);
    }
    // Done(0) leaves the byte count to whatever the progress callback last recorded.
    line.Done(0);
  }

  // The choice: the named channels of the named weeks; by default every
  // channel not yet loaded, of every week that has not ended.
  TDateTime week = 0;
  // offered counts every non-heading entry. loaded counts those the choice disabled as already
  // present.
  int offered = 0, loaded = 0;
  for (size_t i = 0; i < choice.entries().size(); ++i) {
    const zlt::ChoiceEntry& e = choice.entries()[i];
    if (e.IsHeading()) {
      // Each heading sets the week for the entries after it; week stays 0 until the first heading.
      zlt::ParseWeekHeadingText(e.text, week);
      continue;
    }
    ++offered;
    if (!e.enabled) {
      ++loaded;
      continue;
    }
    const std::string name = zlt::ChannelChoice::DisplayText(e);
    // By default a week counts when today minus its start is at most 6, which also holds for any
    // future week. For example, a week that began 3 days ago is taken, and one that began 8 days
    // ago is not.
    const bool week_wanted = wanted_weeks.empty() ? zlt::DateOf(today) - week <= 6
                                                  : wanted_weeks.count(static_cast<int64_t>(week)) > 0;
    // Every enabled entry is set checked or unchecked here, replacing whatever the choice held.
    // Disabled entries are left untouched.
    choice.SetChecked(i, week_wanted && (wanted_names.empty() || wanted_names.count(name) > 0));
  }
  std::string chosen_text;
  int chosen = 0;
  // A second pass lists every week and channel and counts only entries that are both checked and
  // enabled.
  for (const zlt::ChoiceEntry& e : choice.entries()) {
    if (e.IsHeading()) {
      TDateTime monday = 0;
      zlt::ParseWeekHeadingText(e.text, monday);
      chosen_text += "week " + zlt::WeekRangeText(monday) + "\n";
    } else {
      chosen_text += std::string("  [") + (e.checked && e.enabled ? "x" : " ") + "] " +
                     Out(zlt::ChannelChoice::DisplayText(e)) + (e.enabled ? "" : " (loaded)") + "\n";
      chosen += e.checked && e.enabled;
    }
  }
  std::fputs(chosen_text.c_str(), stdout);
  std::printf("%d channel-weeks offered, %d loaded already, %d chosen\n", offered, loaded, chosen);
  // When nothing is chosen, the listing is still printed and the command ends successfully without
  // fetching schedules.
  if (!choice.AnyChosen()) {
    std::printf("nothing to download\n");
    return kExitOk;
  }

  // The session is bound to db. FetchSchedules fills it, and RunImport then writes it into the
  // database.
  zlt::UpdateSession session(&db);
  {
    TransferLine line("schedules");
    size_t size = 0;
    try {
      size = download.FetchSchedules(choice, session, line.Callback());
    } catch (const zlt::DownloadError& e) {
      line.Failed();
      return DownloadFailure(e);
    }
    // Reports the larger of the returned size and the last progress count.
    line.Done(size);
  }
  // The zone, in half hours, goes to the import. Each progress line shows its percent padded to
  // three places.
  session.RunImport(int(zone), [](const std::string& text, int percent) {
    std::printf("%3d%% %s\n", percent, Out(text).c_str());
  });
  // The database is closed before the import error is checked, so it is closed on both outcomes.
  db.CloseFile(true);
  if (!session.import_error().empty()) {
    std::fprintf(stderr, "zltdb: import stopped: %s\n", zlt::TerminalText(session.import_error()).c_str());
    return kExitData;
  }
  return kExitOk;
}

// Writes generated sample weeks into DIR and reports how many files the writer produced.
int CmdMkServe(const Args& args) {
  const char* usage = "mkserve needs DIR [--weeks N] [--channels N] [--week dd.mm.yyyy] [--seed S]";
  std::string dir;
  long long weeks = 2, channels = 20, seed = 0;
  TDateTime first = zlt::WeekStart(zlt::Now());
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool more = i + 1 < args.size();
    if (a == "--weeks" && more) {
      if (!zlt::ParseInteger(args[++i], 1, 52, weeks)) return Usage("--weeks needs 1..52");
    } else if (a == "--channels" && more) {
      if (!zlt::ParseInteger(args[++i], 1, 5000, channels)) return Usage("--channels needs 1..5000");
    } else if (a == "--seed" && more) {
      if (!zlt::ParseInteger(args[++i], 0, 0xFFFFFFFFll, seed)) return Usage("--seed needs a number");
    } else if (a == "--week" && more) {
      // The date must have no time part and be a Monday, as DayOfWeekMon1 reports 1.
      if (!zlt::TryParseDateToMinute(args[++i], first) || first != zlt::DateOf(first) ||
          zlt::DayOfWeekMon1(first) != 1)
        return Usage("--week needs the date of a Monday, dd.mm.yyyy");
    } else if (a == "--weeks" || a == "--channels" || a == "--seed" || a == "--week") {
      return Usage(a + " needs a value\n" + usage);
    } else if (IsOption(a)) {
      return ForeignOption("mkserve", a, usage);
    } else if (dir.empty()) {
      dir = a;
    } else {
      return Usage(usage);
    }
  }
  if (dir.empty()) return Usage(usage);
  // stems is shared by every week written, and the counts of files WriteServedWeek returns are
  // summed.
  std::map<std::string, std::string> stems;
  size_t files = 0;
  for (long long w = 0; w < weeks; ++w) {
    // Each week starts 7 days after the previous one and gets seed+w. For example, --seed 10 with
    // 3 weeks uses seeds 10, 11 and 12.
    const TDateTime monday = first + 7 * double(w);
    const zlt::sample::SampleUpdate update =
        zlt::sample::MakeSampleUpdate(monday, int(channels), uint32_t(seed + w));
    files += zlt::serve::WriteServedWeek(dir, update.data, stems);
  }
  std::printf("%s: %lld weeks from %s, %lld channels, %zu files\n", dir.c_str(), weeks,
              zlt::FormatDateTime("dd.mm.yyyy", first).c_str(), channels, files);
  return kExitOk;
}

}  // namespace zltdb

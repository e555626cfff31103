// zltdb compact / delete-weeks / backup: keeping a database small and safe.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "app/app_core.h"
#include "app/terminal_output.h"
#include "base/cp1251.h"
#include "base/datetime.h"
#include "engine/compressor.h"
#include "engine/keeper.h"
#include "tools/zltdb/commands.h"
#include "tvdata/tv_settings.h"
#include "tvdata/weeks.h"
#include "updates/week_removal.h"

namespace zltdb {

namespace {

// Set by the SIGINT handler and polled by the compactor's callbacks and by the DeleteWeeks stop
// test.
std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) { g_interrupted = true; }

// Returns -1 when stat fails, and the summary line then shows -1.
long long FileBytes(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// Runs the compactor with its stage texts on stdout and a progress bar on
// stderr; Ctrl-C cancels it. The exit code.
int Compact(const std::string& file, const std::string& word) {
  // The size is taken before the compressor is constructed.
  const long long before = FileBytes(file);
  zlt::TqdbCompressor compressor(file, word);
  // The flag is cleared so an earlier Ctrl-C does not cancel this run. The previous SIGINT action
  // is saved and restored after Run.
  g_interrupted = false;
  struct sigaction sa = {}, old = {};
  sa.sa_handler = OnInterrupt;
  ::sigaction(SIGINT, &sa, &old);
  // Both the message pump and the progress callback check the flag, so a Ctrl-C is acted on at
  // whichever comes first.
  compressor.SetMessagePump([&] {
    if (g_interrupted) compressor.Cancel();
  });
  const bool tty = ::isatty(STDERR_FILENO);
  // -1 means no bar is drawn yet. A stage text first ends a drawn bar with a newline so the bar
  // and stdout lines do not mix on a terminal.
  int shown = -1;
  const bool ok = compressor.Run(
      [&](const std::string& text, void*) {
        if (tty && shown >= 0) std::fputc('\n', stderr);
        shown = -1;
        std::printf("%s\n", Out(text).c_str());
        std::fflush(stdout);
      },
      nullptr,
      [&](double fraction, void*) {
        if (g_interrupted) compressor.Cancel();
        // Rounds to the nearest percent, and the bar fills percent/5 of its 20 cells. For example,
        // 0.456 gives 46, drawn as 9 '#' and 11 '.'. The bar is redrawn only on a terminal and
        // only when the percent changes.
        const int percent = int(fraction * 100 + 0.5);
        if (!tty || percent == shown) return;
        shown = percent;
        const int filled = percent / 5;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(size_t(filled), '#').c_str(),
                     std::string(size_t(20 - filled), '.').c_str(), percent);
      },
      nullptr);
  if (tty && shown >= 0) std::fputc('\n', stderr);
  ::sigaction(SIGINT, &old, nullptr);
  if (!ok) {
    std::fprintf(stderr, "zltdb: %s\n", zlt::TerminalText(compressor.ErrorText()).c_str());
    return kExitError;
  }
  std::printf("%s: %lld bytes before, %lld after\n", file.c_str(), before, FileBytes(file));
  return kExitOk;
}

}  // namespace

// The word defaults to the TV access word, which ParseDbArgs may replace. A word that does not fit
// the file is refused before compacting.
int CmdCompact(const Args& args) {
  std::string file, word(zlt::kTvAccessWord);
  if (auto rc = ParseDbArgs("compact", args, file, word)) return *rc;
  if (!WordFits(file, word)) return WrongWord(file);
  return Compact(file, word);
}

int CmdDeleteWeeks(const Args& args) {
  const char* usage = "delete-weeks needs DB dd.mm.yyyy...";
  for (const std::string& a : args)
    if (IsOption(a)) return ForeignOption("delete-weeks", a, usage);
  // Needs the database and at least one date.
  if (args.size() < 2) return Usage(usage);
  const std::string file = args[0];
  std::vector<zlt::TDateTime> mondays;
  for (size_t i = 1; i < args.size(); ++i) {
    zlt::TDateTime t;
    // Each date must parse, have no time part and fall on a Monday.
    if (!zlt::TryParseDateTime(args[i], t) || t != zlt::DateOf(t) || zlt::DayOfWeekMon1(t) != 1)
      return Usage("'" + args[i] + "' is not the date of a Monday (dd.mm.yyyy)");
    mondays.push_back(t);
  }
  if (auto rc = OpenTvDb(file, zlt::DbAccess::kWritable, std::string(zlt::kTvAccessWord))) return *rc;
  // A week that is not there is an error of the command, found before
  // anything is deleted.
  for (zlt::TDateTime t : mondays)
    if (zlt::FindWeekRecord(Core().tv(), t) == zlt::kNullOid) {
      std::fprintf(stderr, "zltdb: %s has no week %s\n", file.c_str(), zlt::FormatDateTime("dd.mm.yyyy", t).c_str());
      return kExitError;
    }
  zlt::WeekRemovalProgress progress;
  progress.week_text = [](const std::string& text) { std::printf("%s\n", Out(text).c_str()); };
  progress.channel_text = [](const std::string& text) { std::printf("  %s\n", Out(text).c_str()); };
  g_interrupted = false;
  struct sigaction sa = {}, old = {};
  sa.sa_handler = OnInterrupt;
  ::sigaction(SIGINT, &sa, &old);
  // DeleteWeeks polls this and returns false when asked to stop, which the message below reports
  // as nothing deleted.
  progress.stop = [] { return g_interrupted.load(); };
  const bool done = zlt::DeleteWeeks(Core().tv(), mondays, progress);
  ::sigaction(SIGINT, &old, nullptr);
  if (!done) {
    std::fprintf(stderr, "zltdb: cancelled; nothing was deleted\n");
    return kExitError;
  }
  // After a successful deletion the file is compacted with the TV word. A failure here is reported
  // separately because the deletion has already happened.
  const int rc = Compact(file, std::string(zlt::kTvAccessWord));
  if (rc != kExitOk) std::fprintf(stderr, "zltdb: the weeks were deleted; the compaction that follows failed\n");
  return rc;
}

int CmdBackup(const Args& args) {
  std::string file, word(zlt::kTvAccessWord);
  if (auto rc = ParseDbArgs("backup", args, file, word)) return *rc;
  if (auto rc = OpenAnyDb(file, zlt::DbAccess::kWritable, word)) return *rc;
  // The keeper uses default options on Core()'s database. The database is closed without saving
  // whether the copy succeeds or not.
  zlt::TqdbKeeper keeper(Core().db(), zlt::TqdbKeeper::Options{});
  const bool ok = keeper.CopyNow();
  Core().CloseWithoutSaving();
  if (!ok) {
    std::fprintf(stderr, "zltdb: a checking program found an error in the copy\n");
    return kExitError;
  }
  std::printf("%s: copy written as number 1 of 3\n", file.c_str());
  return kExitOk;
}

}  // namespace zltdb

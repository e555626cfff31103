#pragma once
// The guide's command line. Besides the one argument a user gives (an update
// file, which a second start hands to the running guide), three seams for
// tests and demonstrations:
//   --folder DIR           DIR is the data folder (settings, database)
//   --now "dd.mm.yyyy hh:nn"   the clock stands at that minute
//   --screenshots DIR      start, write one PNG per window into DIR, exit
//   --language FILE        the language file FILE (a name in the "Language"
//                          folders, e.g. english.zltlang) instead of the
//                          setting "Lang"
// and one for the start-up benchmark:
//   --first-paint-report   print the milliseconds from the process start to
//                          the main window's first paint and the resident
//                          memory then, and exit
// and one that prints without a window:
//   --print-pdf FILE.pdf   print by parameters to FILE.pdf and exit, with
//     --week dd.mm.yyyy    the week of that Monday (default: the current one)
//     --channels A,B       the channels of those shown names (default: all)
//     --days N-M | N       days 1 (Monday) .. 7 (default 1-7)
//     --columns N          1..100 columns (default: the settings' count)
// Options may come before or after the file argument; the first argument
// that is not an option is the file; later ones are ignored, as the guide
// only ever takes one.

#include <optional>
#include <string>
#include <vector>

#include "base/datetime.h"

namespace zlt {

struct GuideOptions {
  std::string file_argument;  // empty when none (UTF-8, as given)
  std::optional<std::string> folder;
  std::optional<TDateTime> now;
  std::optional<std::string> screenshots;
  std::optional<std::string> language;  // a language file's name
  bool first_paint_report = false;
  // --print-pdf and its choices (UTF-8 names).
  std::optional<std::string> print_pdf;
  std::optional<TDateTime> print_week;
  std::vector<std::string> print_channels;
  int print_first_day = 1, print_last_day = 7;
  std::optional<int> print_columns;
};

// Parses the arguments after the program name. A bad option (unknown, a
// value missing, a --now that is not a date and time) sets `error` to a
// line that says which and returns nullopt.
std::optional<GuideOptions> ParseGuideOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace zlt

#pragma once
// The guide's command line. Besides the one argument a user gives (an update
// file, which a second start hands to the running guide), three seams for
// tests and demonstrations:
//   --folder DIR           DIR is the data folder (settings, database)
//   --now "dd.mm.yyyy hh:nn"   the clock stands at that minute
//   --screenshots DIR      start, write one PNG per window into DIR, exit
// and one for the start-up benchmark:
//   --first-paint-report   print the milliseconds from the process start to
//                          the main window's first paint and the resident
//                          memory then, and exit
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
  bool first_paint_report = false;
};

// Parses the arguments after the program name. A bad option (unknown, a
// value missing, a --now that is not a date and time) sets `error` to a
// line that says which and returns nullopt.
std::optional<GuideOptions> ParseGuideOptions(const std::vector<std::string>& args, std::string& error);

}  // namespace zlt

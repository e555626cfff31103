/*
 * Turns the guide's command-line arguments into GuideOptions in one pass. Each option that takes a
 * value consumes the next argument through the value lambda and checks it with the small parsers
 * above. The first bad option ends the parse with a message in `error`. A repeated option keeps
 * its last value, and --days writes straight over the defaults 1 and 7.
 */
#include "shell/logic/guide_options.h"

#include <charconv>

namespace zlt {

namespace {

bool ParseInt(std::string_view text, int& out) {
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, out);
  // The whole text must be the number: from_chars rejects a leading '+' or blank, the end check
  // rejects trailing text such as "3x", and a value that overflows int fails with
  // result_out_of_range.
  return r.ec == std::errc() && r.ptr == end && !text.empty();
}

// "N" or "N-M", 1 <= N <= M <= 7.
bool ParseDays(std::string_view text, int& first, int& last) {
  const size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    if (!ParseInt(text, first)) return false;
    last = first;
  } else if (!ParseInt(text.substr(0, dash), first) || !ParseInt(text.substr(dash + 1), last)) {
    return false;
  }
  return first >= 1 && first <= last && last <= 7;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Empty parts are dropped, so "A,,B," gives {A, B} and an empty value gives no channels, the
    // same as the default.
    if (!part.empty()) out.push_back(std::move(part));
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

}  // namespace

std::optional<GuideOptions> ParseGuideOptions(const std::vector<std::string>& args, std::string& error) {
  GuideOptions options;
  bool have_file = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&](const char* name) -> const std::string* {
      if (i + 1 >= args.size()) {
        error = std::string(name) + " needs a value";
        return nullptr;
      }
      // Advancing i here means the value is never examined as an option itself: "--folder --now"
      // takes "--now" as the folder.
      return &args[++i];
    };
    if (arg == "--folder") {
      const std::string* v = value("--folder");
      if (v == nullptr) return std::nullopt;
      if (v->empty()) {
        error = "--folder needs a folder";
        return std::nullopt;
      }
      options.folder = *v;
    } else if (arg == "--now") {
      const std::string* v = value("--now");
      if (v == nullptr) return std::nullopt;
      TDateTime now = 0;
      if (!TryParseDateToMinute(*v, now)) {
        error = "--now takes \"dd.mm.yyyy hh:nn\", not \"" + *v + "\"";
        return std::nullopt;
      }
      options.now = now;
    } else if (arg == "--screenshots") {
      const std::string* v = value("--screenshots");
      if (v == nullptr) return std::nullopt;
      if (v->empty()) {
        error = "--screenshots needs a folder";
        return std::nullopt;
      }
      options.screenshots = *v;
    } else if (arg == "--language") {
      const std::string* v = value("--language");
      if (v == nullptr) return std::nullopt;
      if (v->empty()) {
        error = "--language needs a language file";
        return std::nullopt;
      }
      options.language = *v;
    } else if (arg == "--print-pdf") {
      const std::string* v = value("--print-pdf");
      if (v == nullptr) return std::nullopt;
      if (v->empty()) {
        error = "--print-pdf needs a file";
        return std::nullopt;
      }
      options.print_pdf = *v;
    } else if (arg == "--week") {
      const std::string* v = value("--week");
      if (v == nullptr) return std::nullopt;
      TDateTime week = 0;
      // A date that carries a time other than midnight is refused as well.
      if (!TryParseDateTime(*v, week) || TimeOf(week) != 0) {
        error = "--week takes \"dd.mm.yyyy\", not \"" + *v + "\"";
        return std::nullopt;
      }
      options.print_week = week;
    } else if (arg == "--channels") {
      const std::string* v = value("--channels");
      if (v == nullptr) return std::nullopt;
      options.print_channels = SplitCommas(*v);
    } else if (arg == "--days") {
      const std::string* v = value("--days");
      if (v == nullptr) return std::nullopt;
      if (!ParseDays(*v, options.print_first_day, options.print_last_day)) {
        error = "--days takes N or N-M within 1-7, not \"" + *v + "\"";
        return std::nullopt;
      }
    } else if (arg == "--columns") {
      const std::string* v = value("--columns");
      if (v == nullptr) return std::nullopt;
      int columns = 0;
      if (!ParseInt(*v, columns) || columns < 1 || columns > 100) {
        error = "--columns takes 1..100, not \"" + *v + "\"";
        return std::nullopt;
      }
      options.print_columns = columns;
    } else if (arg == "--first-paint-report") {
      options.first_paint_report = true;
    } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
      error = "unknown option " + arg;
      return std::nullopt;
    } else if (!have_file) {
      options.file_argument = arg;
      have_file = true;
    }
  }
  return options;
}

}  // namespace zlt

#include "shell/logic/guide_options.h"

namespace zlt {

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

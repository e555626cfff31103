// Opening databases for the read-only commands.
#include <cstdio>
#include <string>

#include "app/app_core.h"
#include "app/terminal_output.h"
#include "base/cp1251.h"
#include "tools/zltdb/commands.h"

namespace zltdb {

bool IsOption(const std::string& arg) { return arg.rfind("--", 0) == 0; }

int ForeignOption(const std::string& command, const std::string& option, const std::string& usage_line) {
  return Usage(command + " does not take " + option + "\n" + usage_line);
}

std::optional<int> ParseDbArgs(const std::string& command, const Args& args, std::string& file, std::string& word) {
  const std::string usage = command + " needs DB [--word W]";
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--word") {
      if (i + 1 >= args.size()) return Usage("--word needs a value\n" + usage);
      word = zlt::Utf8ToCp1251(args[++i]);
    } else if (IsOption(args[i])) {
      return ForeignOption(command, args[i], usage);
    } else if (file.empty()) {
      file = args[i];
    } else {
      return Usage(usage);
    }
  }
  if (file.empty()) return Usage(usage);
  return std::nullopt;
}

std::optional<int> OpenForReading(const std::string& command, const Args& args, bool tv, std::string& file,
                                  const std::string& default_word) {
  std::string word = default_word;
  if (auto rc = ParseDbArgs(command, args, file, word)) return rc;
  if (tv)
    Core().OpenTv(file, zlt::DbAccess::kReadOnly, word);
  else
    Core().OpenAny(file, zlt::DbAccess::kReadOnly, word);
  return std::nullopt;
}

std::string Out(const std::string& cp1251) { return zlt::Cp1251ToUtf8(cp1251); }

int CannotOpen(const std::string& file, const std::string& why) {
  std::fprintf(stderr, "zltdb: cannot open %s%s%s\n", file.c_str(), why.empty() ? "" : ": ",
               zlt::TerminalText(why).c_str());
  return kExitError;
}

}  // namespace zltdb

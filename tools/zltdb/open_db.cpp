// Opening databases for the read-only commands.
#include <string>

#include "app/app_core.h"
#include "base/cp1251.h"
#include "tools/zltdb/commands.h"

namespace zltdb {

bool ParseDbArgs(const Args& args, std::string& file, std::string& word) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--word" && i + 1 < args.size())
      word = zlt::Utf8ToCp1251(args[++i]);
    else if (file.empty() && args[i].rfind("--", 0) != 0)
      file = args[i];
    else
      return false;
  }
  return !file.empty();
}

bool OpenForReading(const Args& args, bool tv, std::string& file, const std::string& default_word) {
  std::string word = default_word;
  if (!ParseDbArgs(args, file, word)) return false;
  if (tv)
    Core().OpenTv(file, zlt::DbAccess::kReadOnly, word);
  else
    Core().OpenAny(file, zlt::DbAccess::kReadOnly, word);
  return true;
}

std::string Out(const std::string& cp1251) { return zlt::Cp1251ToUtf8(cp1251); }

}  // namespace zltdb

// Opening databases for the read-only commands.
#include <string>

#include "base/cp1251.h"
#include "engine/d_database.h"
#include "engine/file_format.h"
#include "engine/qdb_kernel.h"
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

bool OpenForReading(const Args& args, zlt::d_Database& db, std::string& file, const std::string& default_word) {
  std::string word = default_word;
  if (!ParseDbArgs(args, file, word)) return false;
  zlt::KernelSetOptions(-1, 0, zlt::qdbfmt::kOptReadOnly, true);  // for this open only
  db.OpenFile(file, word);
  if (db.IsOpen()) db.SetReadOnlyMode(true);
  return true;
}

std::string Out(const std::string& cp1251) { return zlt::Cp1251ToUtf8(cp1251); }

}  // namespace zltdb

// Parsing the common arguments and opening databases for the commands.
#include <cstdio>
#include <exception>
#include <string>

#include "app/app_core.h"
#include "app/names_check.h"
#include "app/terminal_output.h"
#include "base/cp1251.h"
#include "engine/engine_hook.h"
#include "tools/zltdb/commands.h"
#include "tvdata/tv_settings.h"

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

namespace {

// Drops the engine's messages while it lives.
class QuietEngine {
 public:
  QuietEngine() : before_(&zlt::GetEngineHook()) { zlt::SetEngineHook(&quiet_); }
  ~QuietEngine() { zlt::SetEngineHook(before_); }
  QuietEngine(const QuietEngine&) = delete;
  QuietEngine& operator=(const QuietEngine&) = delete;

 private:
  struct Quiet : zlt::EngineHook {
    void ShowMessage(const std::string&, const std::string&, zlt::EngineMessageKind) override {}
  } quiet_;
  zlt::EngineHook* before_;
};

bool IsGuideWord(const std::string& word) { return word == zlt::kTvAccessWord; }

// Whether `file` is the guide's database: it opens as one in the guide's
// word (quietly, in Core(), closed again). That database has no other word,
// and the exact signature check of its open tells it for certain. A word
// that differs from the guide's only in its last letter passes that check
// too, yet it is not the word.
bool IsGuideDatabase(const std::string& file) {
  QuietEngine quiet;
  bool tv = false;
  try {
    tv = Core().OpenTv(file, zlt::DbAccess::kReadOnly, std::string(zlt::kTvAccessWord));
  } catch (const std::exception&) {
    // Another program's database, or none.
  }
  Core().CloseWithoutSaving();
  return tv;
}

// Whether the names of `file` read as names in `word` (quietly, in Core(),
// closed again); true when it does not open as a database at all.
bool NamesFit(const std::string& file, const std::string& word) {
  QuietEngine quiet;
  bool fits = true;
  try {
    if (Core().OpenAny(file, zlt::DbAccess::kReadOnly, word)) fits = zlt::NamesDecipher(Core().db());
  } catch (const std::exception&) {
    // Not readable as a database: the command's own open says why.
  }
  Core().CloseWithoutSaving();
  return fits;
}

}  // namespace

int WrongWord(const std::string& file) {
  std::fprintf(stderr, "zltdb: %s: the names do not decipher: wrong access word? (--word W)\n", file.c_str());
  return kExitError;
}

bool WordFits(const std::string& file, const std::string& word) {
  if (!IsGuideWord(word) && IsGuideDatabase(file)) return false;
  return NamesFit(file, word);
}

std::optional<int> OpenTvDb(const std::string& file, zlt::DbAccess access, const std::string& word) {
  if (!IsGuideWord(word) && IsGuideDatabase(file)) return WrongWord(file);
  bool opened = false;
  try {
    opened = Core().OpenTv(file, access, word);
  } catch (const std::exception&) {
    // Error 81 (the signature) or the guide's roots not found: a wrong word
    // causes both, and so does a database of another program.
    if (!NamesFit(file, word)) return WrongWord(file);
    throw;
  }
  if (!opened) return CannotOpen(file, Core().open_error());
  return std::nullopt;
}

std::optional<int> OpenAnyDb(const std::string& file, zlt::DbAccess access, const std::string& word,
                             bool tv_first) {
  if (!IsGuideWord(word) && IsGuideDatabase(file)) return WrongWord(file);
  const bool opened = tv_first ? Core().OpenTvOrAny(file, access, word) : Core().OpenAny(file, access, word);
  if (!opened) return CannotOpen(file, Core().open_error());
  // Opened as a TV database, its signature deciphered exactly: the word is
  // right.
  if (!Core().IsTv() && !zlt::NamesDecipher(Core().db())) {
    Core().CloseWithoutSaving();
    return WrongWord(file);
  }
  return std::nullopt;
}

std::optional<int> OpenForReading(const std::string& command, const Args& args, bool tv, std::string& file) {
  std::string word(zlt::kTvAccessWord);
  if (auto rc = ParseDbArgs(command, args, file, word)) return rc;
  return tv ? OpenTvDb(file, zlt::DbAccess::kReadOnly, word) : OpenAnyDb(file, zlt::DbAccess::kReadOnly, word);
}

std::string Out(const std::string& cp1251) { return zlt::Cp1251ToUtf8(cp1251); }

int CannotOpen(const std::string& file, const std::string& why) {
  std::fprintf(stderr, "zltdb: cannot open %s%s%s\n", file.c_str(), why.empty() ? "" : ": ",
               zlt::TerminalText(why).c_str());
  return kExitError;
}

}  // namespace zltdb

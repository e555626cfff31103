/*
 * Builds the language list the settings dialog shows and picks its starting entry.
 * FillLanguageList walks the folders through ListLanguageFiles, reads each new file name with
 * ReadLanguageFile and turns it into a "display=file" entry with LanguageEntry. It starts from the
 * built-in entry and drops that entry once a file has been added. ChooseLanguage picks an index by
 * the saved setting, and EntryDisplayText and EntryFileName split an entry at its first '='.
 */
#include "appearance/language_list.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>

#include "appearance/language.h"
#include "base/cp1251.h"

namespace zlt::lang {
namespace {

// Only ASCII capitals in the name are folded, and the extension is compared as it stands, so only
// its lowercase spelling can match. A name that is nothing but the extension is refused.
bool HasLanguageExtension(std::string_view name) {
  const std::string_view ext = kFileExtension;
  if (name.size() <= ext.size()) return false;
  const std::string_view tail = name.substr(name.size() - ext.size());
  return std::equal(tail.begin(), tail.end(), ext.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b;
  });
}

// An empty folder stays empty, so the joined path is relative to the current directory, just as
// ListLanguageFiles opens "." for it.
std::string WithSlash(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

}  // namespace

// Converted once, on the first call; nothing follows the '=', so its file name is empty.
const std::string& BuiltInLanguageEntry() {
  static const std::string entry = Utf8ToCp1251("1049 - Русский=");
  return entry;
}

std::string LanguageEntry(const IniFile& file, const std::string& file_name) {
  if (file.ReadString(kInfoSection, kInfoApplication, "") != kApplicationName) return {};
  const std::string name = file.ReadString(kInfoSection, kInfoLanguage, "");
  const int number = file.ReadInteger(kInfoSection, kInfoLangId, 0);
  if (name.empty() || number <= 0) return {};
  char digits[16];
  // to_chars writes plain decimal with no terminator; 16 chars hold any int. For example, LangID
  // 1049, Language "Русский" and Author "A" give "1049 - Русский (A)=ru.zltlang".
  std::string text(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  text += " - " + name;
  const std::string author = file.ReadString(kInfoSection, kInfoAuthor, "");
  if (!author.empty()) text += " (" + author + ")";
  // This runs before the file name is appended, so the only '=' left is the separator the Entry*
  // functions split at; an '=' inside the file name survives.
  std::replace(text.begin(), text.end(), '=', ' ');
  return text + "=" + file_name;
}

std::vector<std::string> ListLanguageFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return names;
  const std::string base = WithSlash(folder);
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (!HasLanguageExtension(name)) continue;
    struct stat st;
    // stat follows links, so a link to a regular file is kept; directories and entries stat fails
    // on are skipped.
    if (::stat((base + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

std::vector<std::string> FillLanguageList(const std::vector<std::string>& folders) {
  std::vector<std::string> list{BuiltInLanguageEntry()};
  std::vector<std::string> seen;
  for (const std::string& folder : folders) {
    for (const std::string& name : ListLanguageFiles(folder)) {
      // The name is marked as seen even if the file is then refused, so a later folder's copy of
      // it never gets in.
      if (std::find(seen.begin(), seen.end(), name) != seen.end()) continue;
      seen.push_back(name);
      IniFile file;
      if (ReadLanguageFile(WithSlash(folder) + name, file) != ReadResult::kOk) continue;
      std::string entry = LanguageEntry(file, name);
      if (!entry.empty()) list.push_back(std::move(entry));
    }
  }
  // The built-in entry goes only when at least one file entry was added.
  if (list.size() > 1) list.erase(list.begin());
  return list;
}

std::size_t ChooseLanguage(const std::vector<std::string>& list, std::string_view setting) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == setting) return i;
  }
  // Reached only when no entry equals the setting exactly.
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].starts_with("1049")) return i;
  }
  return 0;
}

std::string_view EntryDisplayText(std::string_view entry) { return entry.substr(0, entry.find('=')); }

// Without '=' the file name is empty, while EntryDisplayText returns the whole entry.
std::string_view EntryFileName(std::string_view entry) {
  const size_t eq = entry.find('=');
  return eq == std::string_view::npos ? std::string_view() : entry.substr(eq + 1);
}

}  // namespace zlt::lang

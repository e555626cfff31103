/*
 * Holds one language file in memory and converts between its stored form and the editor's fields.
 * Open replaces the in-memory file only after a successful read. Entries are read per section and
 * written one key at a time. Save merges the info fields into a copy and adopts that copy only
 * after it has been written. The stored language number is shown split into a code page and a
 * Транслит flag, and is joined again when saving.
 */
#include "lang_editor/language_document.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "base/parse.h"

namespace zlt::lang_editor {
namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Writes n in decimal, independent of locale; 16 bytes hold any int with its sign.
std::string Decimal(int n) {
  char buf[16];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

}  // namespace

// Parses the code page text, trimmed of spaces and tabs, as an int, and adds the transliteration
// offset when the box is ticked. Returns false for text that is not an integer, or when the sum
// would pass INT_MAX.
bool StoredNumber(const InfoFields& fields, int& number) {
  int shown = 0;
  if (!ParseInteger(TrimBlanks(fields.code_page), INT_MIN, INT_MAX, shown)) return false;
  if (!fields.translit) {
    number = shown;
    return true;
  }
  if (shown > INT_MAX - lang::kTransliterationOffset) return false;
  number = shown + lang::kTransliterationOffset;
  return true;
}

lang::ReadResult LanguageDocument::Open(const std::string& path) {
  IniFile file;
  const lang::ReadResult result = lang::ReadLanguageFile(path, file);
  if (result != lang::ReadResult::kOk) return result;
  file_ = std::move(file);
  path_ = path;
  open_ = true;
  return result;
}

InfoFields LanguageDocument::Info() const {
  InfoFields fields;
  fields.language = file_.ReadString(lang::kInfoSection, lang::kInfoLanguage, "");
  int number = file_.ReadInteger(lang::kInfoSection, lang::kInfoLangId, lang::kBuiltInNumber);
  // A number above the offset is read as transliterated: with offset T, T+1049 reads as code page
  // 1049 with Транслит ticked. A number equal to the offset is kept as it is.
  if (number > lang::kTransliterationOffset) {
    fields.translit = true;
    number -= lang::kTransliterationOffset;
  }
  fields.code_page = Decimal(number);
  fields.author = file_.ReadString(lang::kInfoSection, lang::kInfoAuthor, "");
  fields.site = file_.ReadString(lang::kInfoSection, lang::kInfoSite, "");
  fields.email = file_.ReadString(lang::kInfoSection, lang::kInfoEMail, "");
  return fields;
}

std::vector<std::pair<std::string, std::string>> LanguageDocument::Entries(std::string_view section) const {
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::string& key : file_.Keys(section)) {
    std::string value = file_.ReadString(section, key, "");
    entries.emplace_back(std::move(key), std::move(value));
  }
  return entries;
}

std::string LanguageDocument::SetEntry(std::string_view section, std::string_view key, std::string_view value) {
  std::string stored(key);
  std::replace(stored.begin(), stored.end(), '=', '-');
  // The reader trims keys: store the key as it will be read back.
  stored = std::string(TrimBlanks(stored));
  if (stored.empty()) return stored;
  file_.WriteString(section, stored, value);
  return stored;
}

LanguageDocument::SaveResult LanguageDocument::Save(const std::string& path, const InfoFields& fields) {
  int number = 0;
  if (!StoredNumber(fields, number)) return SaveResult::kBadNumber;
  IniFile file = file_;
  file.WriteString(lang::kInfoSection, lang::kInfoLanguage, fields.language);
  file.WriteInteger(lang::kInfoSection, lang::kInfoLangId, number);
  file.WriteString(lang::kInfoSection, lang::kInfoAuthor, fields.author);
  file.WriteString(lang::kInfoSection, lang::kInfoSite, fields.site);
  file.WriteString(lang::kInfoSection, lang::kInfoEMail, fields.email);
  if (!file.Save(path)) return SaveResult::kWriteFailed;
  file_ = std::move(file);
  path_ = path;
  return SaveResult::kSaved;
}

}  // namespace zlt::lang_editor

#pragma once
// The language editor's document: one language file held in memory as an
// INI file, every section and entry of it, written back whole on saving.
// The editor edits what a file already has: it makes no file from nothing
// and adds no keys of its own (a translator starts from a file that holds
// every key, such as the shipped russian.zltlang).
//
// The "Транслит" flag lives inside "LangID": the stored number is the
// shown number plus 5000 when the flag is set. A stored number above 5000
// is shown as the number minus 5000 with the flag set.
//
// Texts are Windows-1251. No Qt; not thread-safe.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "appearance/ini_file.h"
#include "appearance/language.h"

namespace zlt::lang_editor {

// The information fields as the editor shows them.
struct InfoFields {
  std::string language;   // "Info" "Language"
  std::string code_page;  // the number as typed (LangID less 5000 with translit)
  bool translit = false;
  std::string author;  // "Info" "Author"
  std::string site;    // "Info" "Site"
  std::string email;   // "Info" "EMail"
};

// The number stored for `fields`: the code page read as a whole number
// (blanks around it allowed), plus 5000 with translit. False when the code
// page is not a whole number in range.
bool StoredNumber(const InfoFields& fields, int& number);

class LanguageDocument {
 public:
  enum class SaveResult { kSaved, kBadNumber, kWriteFailed };

  // Reads `path`; on success it becomes the document (and its path). On
  // failure the document is unchanged.
  lang::ReadResult Open(const std::string& path);
  bool is_open() const { return open_; }
  const std::string& path() const { return path_; }

  // The information fields of the file ("LangID" 1049 when missing, other
  // texts empty when missing).
  InfoFields Info() const;

  // The entries of `section` in file order (key, value); none when the
  // file lacks the section.
  std::vector<std::pair<std::string, std::string>> Entries(std::string_view section) const;

  // Sets the entry `key` of `section` to `value` and returns the key as
  // stored: every "=" in it made "-" (a key never holds "="). A key that
  // is new goes after the section's last entry; the old entry of a renamed
  // key stays. An empty key stores nothing (a line "=value" could not be
  // read back) and returns "".
  std::string SetEntry(std::string_view section, std::string_view key, std::string_view value);

  // Writes "Info" (Language, LangID, Author, Site, EMail; "Application" as
  // the file has it) and the whole file to `path`, which becomes the
  // document's path. kBadNumber: the code page is not a whole number;
  // nothing is written and nothing changes. kWriteFailed: the file could
  // not be written (the old one is untouched); the path stays as it was.
  SaveResult Save(const std::string& path, const InfoFields& fields);

  const IniFile& file() const { return file_; }

 private:
  bool open_ = false;
  std::string path_;
  IniFile file_;
};

}  // namespace zlt::lang_editor

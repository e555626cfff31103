#pragma once
// The language in effect: the texts of one language file, or the built-in
// Russian ones.
//
// A language file (docs/LANGUAGES.md) is an INI file in Windows-1251: a
// section "Info" (Application, Language, LangID, Author, Site, EMail) and
// the thirteen text sections of language_keys.h, whose keys are the
// built-in texts and whose values are the translations. Text(id) is the
// value stored under the id's key in its section, found without regard to
// letter case (Latin and Cyrillic), or the built-in text when the file has
// no such key: a file falls back key by key. A value that is present but
// empty stays empty.
//
// Reading is bounded, because the files come from anyone: a file larger
// than kMaxFileBytes or with a line longer than kMaxLineBytes is refused as
// a whole (the built-in texts are used); any other content (binary bytes,
// missing sections, lines without "=") is read as INI text, and whatever
// does not match a key is ignored. A file in UTF-8 (with or without the
// byte-order mark) is taken as well: it is converted to Windows-1251 first.
//
// A Language is a value; not thread-safe to change, safe to read from many
// threads.

#include <array>
#include <string>
#include <vector>

#include "appearance/ini_file.h"
#include "appearance/language_keys.h"

namespace zlt::lang {

// The language number of the built-in texts (a Windows language id).
inline constexpr int kBuiltInNumber = 1049;
// Added to a language number for its transliterated variant (6049 is
// Russian in Latin letters); the guide uses the number as it stands.
inline constexpr int kTransliterationOffset = 5000;

// The file's information section and its keys.
inline constexpr const char* kInfoSection = "Info";
inline constexpr const char* kInfoApplication = "Application";
inline constexpr const char* kInfoLanguage = "Language";
inline constexpr const char* kInfoLangId = "LangID";
inline constexpr const char* kInfoAuthor = "Author";
inline constexpr const char* kInfoSite = "Site";
inline constexpr const char* kInfoEMail = "EMail";
// "Application" must be exactly this for the guide to list a file.
inline constexpr const char* kApplicationName = "Zeltravia VURE";
// The extension of language files and the folder they live in.
inline constexpr const char* kFileExtension = ".zltlang";
inline constexpr const char* kFolderName = "Language";

inline constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kMaxLineBytes = 64 * 1024;

enum class ReadResult {
  kOk,
  kUnreadable,  // missing, not a regular file, or a read error
  kRefused,     // over kMaxFileBytes or a line over kMaxLineBytes
};

// Reads the language file at `path` into `file` (emptied first; left empty
// unless kOk). UTF-8 content is converted to Windows-1251 (see above).
ReadResult ReadLanguageFile(const std::string& path, IniFile& file);
// The same for text already in memory (the bounds apply as well).
ReadResult ParseLanguageText(std::string_view text, IniFile& file);

class Language {
 public:
  // The built-in texts, number kBuiltInNumber.
  Language();
  // The texts of `file`, each falling back to the built-in one; the number
  // from "Info" "LangID", kBuiltInNumber when it is missing or not a number.
  explicit Language(const IniFile& file);
  // The file at `path`; a missing, unreadable or refused file gives the
  // built-in language.
  static Language FromFile(const std::string& path);

  // The text for `id` (Windows-1251); the reference lives as long as this
  // Language.
  const std::string& Text(TextId id) const;
  int number() const { return number_; }
  // Whether every text is the built-in one because no file was read.
  bool built_in() const { return texts_.empty(); }

  // The print window's seven day names, Monday first: the text of
  // kPrintDays split at "/". Each of the first six takes the text up to the
  // next "/" (an empty name when no "/" is left); the seventh takes all
  // that remains, further "/" included.
  std::array<std::string, 7> PrintDayNames() const;

 private:
  std::vector<std::string> texts_;  // by id; empty for the built-in texts
  int number_ = kBuiltInNumber;
};

// The built-in texts as a language file: "Info" (Application, Language
// "Русский", LangID 1049, Author, Site and EMail empty), then the thirteen
// sections in file order, each key once with itself as its value. The
// shipped russian.zltlang is this file, made at build time.
IniFile BuiltInLanguageFile();

// The help files to look for, in order: "Zeltravia_VEDE_<number>.chm",
// then "Zeltravia_VEDE.chm". The first that exists is used.
std::array<std::string, 2> HelpFileNames(int number);
// The tips files to look for, in order: "zeltravia_<number>.tip", then
// "zeltravia.tip".
std::array<std::string, 2> TipsFileNames(int number);

}  // namespace zlt::lang

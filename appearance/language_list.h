#pragma once
// The list of languages the settings dialog offers, and the choice at start.
//
// An entry is a display text, "=" and a file name without folder; the list
// draws it up to the "=". The built-in entry "1049 - Русский=" (empty file
// name: the built-in texts) starts the list. Each language file found adds
// "<LangID> - <Language>[ (<Author>)]=<file name>", every "=" of the display
// text made a blank, when its "Info" says "Application" is exactly
// "Zeltravia VURE" (letter case counts), "Language" is not empty and
// "LangID" is above 0; other files are left out silently. When that makes
// more than one entry, the built-in one is dropped: a Russian language file
// then stands for the Russian texts.
//
// All texts Windows-1251. No state; safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "appearance/ini_file.h"

namespace zlt::lang {

// "1049 - Русский=" in Windows-1251.
const std::string& BuiltInLanguageEntry();

// The entry for a language file with this content, named `file_name`; empty
// when the file is not to be listed.
std::string LanguageEntry(const IniFile& file, const std::string& file_name);

// The "*.zltlang" files of `folder` (the extension in any letter case;
// regular files and links to them), in the order the file system returns
// them. A missing folder has none.
std::vector<std::string> ListLanguageFiles(const std::string& folder);

// The language list from the files of `folders` (each with or without a
// trailing '/'), the folders in the order given and each folder's files as
// listed. A file name already taken from an earlier folder is skipped: the
// earlier folder (the user's) overrides a later one (the shipped files).
// Files that cannot be read or are refused (language.h) are left out.
std::vector<std::string> FillLanguageList(const std::vector<std::string>& folders);

// The index of the entry chosen by the setting "Lang" (the whole text of
// the entry chosen before): the identical entry, else the first entry that
// begins with "1049", else 0. `list` must not be empty.
std::size_t ChooseLanguage(const std::vector<std::string>& list, std::string_view setting);

// The parts of an entry: the text up to the first "=", and the file name
// after it (empty for the built-in entry).
std::string_view EntryDisplayText(std::string_view entry);
std::string_view EntryFileName(std::string_view entry);

}  // namespace zlt::lang

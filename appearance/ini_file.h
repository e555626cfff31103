#pragma once
// IniFile: a settings file of sections and keys, read and written the way
// Windows settings files are, kept in memory in file order.
//
// Text format (Windows-1251 bytes, lines ended by CR LF or LF):
//   [Section]        a section line: '[' first and a ']' later; the name
//                    is the text up to the first ']', trimmed of blanks;
//                    it is written back as "[Section]"
//   Key=Value        a key line; key and value are trimmed of blanks; the
//                    value is everything after the first '='; it is written
//                    back as "Key=Value"
//   anything else    (blank lines, comments starting with ';', lines before
//                    the first section, lines without '=' or with nothing
//                    before it) is kept as it is on writing and ignored on
//                    reading
// Section and key names are compared without regard to letter case, Latin
// and Cyrillic (the CP1251 upper-case table). When a section or key occurs
// twice, the first one counts for reading and writing; the later ones are
// kept as they are.
//
// Writing a key that exists replaces its value in place; a new key goes
// after the last key line of its section; a new section goes at the end.
// Values are written as they are, without quotes; a value holding a line
// break cannot be read back (the break ends it) and is cut there.
//
// Numbers are decimal. ReadInteger takes an optional sign and digits with
// blanks around them and nothing else, within the range of int; anything
// else (empty, "12abc", "0x10", "99999999999") gives the default.
// ReadBool is ReadInteger != 0, with the default for a non-integer.
//
// The same class is the in-memory variant: build one with Parse or empty,
// read and write, and take the text with Text().
//
// Not thread-safe; one owner at a time.

#include <string>
#include <string_view>
#include <vector>

namespace zlt {

class IniFile {
 public:
  IniFile() = default;
  static IniFile Parse(std::string_view text);

  // Reads the file at `path` in place of what is held. A missing or
  // unreadable file, or one that is not a regular file (a folder), leaves
  // the object empty and returns false.
  bool Load(const std::string& path);
  // Writes the whole text to `path` without ever leaving a truncated file:
  // the text goes to a temporary file in the same folder, is flushed to the
  // disk and renamed over `path`. A read-only file (owner write bit clear)
  // is replaced all the same; the new file gets mode 0644 less the umask,
  // or the old file's permissions with the owner write bit set. Returns
  // false (the old file untouched, no temporary file left) on any failure.
  bool Save(const std::string& path) const;
  // The file's text, lines ended with CR LF.
  std::string Text() const;

  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;
  // Section names in file order (the first of duplicates only).
  std::vector<std::string> Sections() const;
  // Key names of a section in file order (the first of duplicates only).
  std::vector<std::string> Keys(std::string_view section) const;

  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, int value);
  void WriteBool(std::string_view section, std::string_view key, bool value);  // "1" / "0"

  // Removes the section with all its lines (every section of that name).
  void EraseSection(std::string_view section);
  // Removes the key line (every line of that key in the first section).
  void DeleteKey(std::string_view section, std::string_view key);

 private:
  // One line as read (or made); section and key lines carry their parsed
  // names so lookups need not parse again.
  struct Line {
    enum Kind { kOther, kSection, kKey } kind = kOther;
    std::string text;   // kOther: the whole line; kSection: name; kKey: key
    std::string value;  // kKey only
  };
  // Index of the section line of `section`, or -1.
  long FindSection(std::string_view section) const;
  // Index of `key` in the section starting at line `at`, or -1.
  long FindKey(long at, std::string_view key) const;
  // One past the section's last line (the next section line or the end).
  long SectionEnd(long at) const;

  std::vector<Line> lines_;
};

}  // namespace zlt

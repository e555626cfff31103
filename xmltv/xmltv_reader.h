#pragma once
// A streaming reader of XMLTV files (expat), plain or gzip-compressed (zlib
// tells them apart by their first bytes). It hands over one <channel> or
// one <programme> at a time, as the elements close; what it keeps is
// bounded by one element, never by the file: a text longer than
// kXmltvTextLimit bytes is cut there (the element says so).
//
// Texts are UTF-8 as expat gives them: entities and CDATA resolved. The
// document's encoding is UTF-8, UTF-16, ISO-8859-1 or US-ASCII (expat's
// own), or windows-1251; any other is refused.
//
// Errors: XmltvError with the line for malformed XML, an unknown encoding,
// a root element other than <tv>, and a file that cannot be opened or read
// (line 0). Reading stops there; what was handed over before stays handed
// over. Exceptions thrown by the handlers pass through.
//
// Not thread-safe; one reader reads one file.

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zlt {

// The most bytes of one text the reader keeps.
inline constexpr size_t kXmltvTextLimit = 256 * 1024;

class XmltvError : public std::runtime_error {
 public:
  XmltvError(long line, const std::string& what)
      : std::runtime_error(line > 0 ? "line " + std::to_string(line) + ": " + what : what), line_(line) {}
  long line() const { return line_; }

 private:
  long line_;
};

struct XmltvText {
  std::string text;
  std::string lang;  // the lang attribute, empty when absent
};

struct XmltvChannel {
  long line = 0;  // where the element starts
  std::string id;
  std::vector<XmltvText> display_names;
  std::vector<std::string> icons;  // src attributes, in order
  std::vector<std::string> urls;
};

struct XmltvProgramme {
  long line = 0;
  std::string channel, start, stop;  // attributes as written; stop may be empty
  std::vector<XmltvText> titles, sub_titles, descs;
  std::vector<std::string> categories;
  std::optional<std::string> length;  // <length>'s text
  std::string length_units;           // its units attribute
  // The names of the texts the reader cut at kXmltvTextLimit ("title", …).
  std::vector<std::string> cut;
};

class XmltvReader {
 public:
  std::function<void(XmltvChannel&)> on_channel;
  std::function<void(XmltvProgramme&)> on_programme;
  // Bytes read from the file so far (compressed bytes for .gz), and its size.
  std::function<void(size_t read, size_t size)> progress;

  // Reads the whole file, calling the handlers as elements close.
  void ReadFile(const std::string& path);
  // The same over bytes in memory (tests).
  void ReadText(const std::string& xml);
};

// Whether the file (plain or gzip) begins as an XML document whose root
// element is <tv>: only its head is read. False when it cannot be read.
bool IsXmltvFile(const std::string& path);

}  // namespace zlt

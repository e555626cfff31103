/*
 * Parses the category table text line by line into two parallel vectors, one holding folded keys
 * with their genre codes and one holding the categories as written. Lookups in both directions
 * scan these vectors in file order. Folding trims and upper-cases through Windows-1251, so " news
 * " and "NEWS" share a key. Defaults parses the text built into the program, and Load reads a
 * whole file and hands it to Parse.
 */
#include "xmltv/xmltv_categories.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/cp1251.h"
#include "base/parse.h"

namespace zlt {

namespace {

// CR is among the stripped characters, so files with CRLF line ends parse like LF ones.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

// The key a category is compared by: trimmed, upper case. Folding goes
// through Windows-1251, whose letters are the ones the guide knows; a
// character outside it folds to '?' on both sides alike.
std::string Fold(std::string_view utf8) { return UpperCase(Utf8ToCp1251(Trim(utf8))); }

}  // namespace

// The built-in text comes from xmltv_categories.txt at build time
// (xmltv_categories_text.cpp.in).
std::string_view XmltvCategoriesText();

std::string_view XmltvCategories::DefaultText() { return XmltvCategoriesText(); }

XmltvCategories XmltvCategories::Defaults() { return Parse(DefaultText()); }

XmltvCategories XmltvCategories::Parse(std::string_view text) {
  XmltvCategories table;
  int line_no = 0;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    const std::string_view line = Trim(text.substr(0, nl));
    // When no newline is left, substr(0, npos) takes the rest as the last line and the loop ends.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++line_no;
    // Blank and '#' lines still advance line_no, so errors name the line as it stands in the file.
    if (line.empty() || line.front() == '#') continue;
    // The split is at the last '=', so a category may contain '=' itself: "a=b = 3" gives category
    // "a=b" and code 3.
    const size_t eq = line.rfind('=');
    const std::string where = "categories line " + std::to_string(line_no) + ": ";
    if (eq == std::string_view::npos) throw std::runtime_error(where + "no \"=\" before the type code");
    const std::string_view category = Trim(line.substr(0, eq));
    int genre = 0;
    if (category.empty()) throw std::runtime_error(where + "no category before \"=\"");
    if (!ParseInteger(Trim(line.substr(eq + 1)), 0, int(kOtherGenre), genre))
      throw std::runtime_error(where + "the type code is not 0..14");
    // Repeated categories are all kept; since lookups scan in order, the first one wins.
    table.entries_.emplace_back(Fold(category), uint8_t(genre));
    table.shown_.emplace_back(category);
  }
  return table;
}

XmltvCategories XmltvCategories::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str());
}

// The programme's categories are tried in their own order, so the first one the table knows
// decides. With {"Talk", "News"} and both listed, Talk's genre is returned, wherever the lines
// stand in the table.
uint8_t XmltvCategories::GenreOf(const std::vector<std::string>& categories) const {
  for (const std::string& c : categories) {
    const std::string key = Fold(c);
    for (const auto& [k, genre] : entries_)
      if (k == key) return genre;
  }
  return kOtherGenre;
}

std::optional<std::string> XmltvCategories::CategoryOf(uint8_t genre) const {
  // entries_ and shown_ are appended together in Parse, so index i names the same line in both.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].second == genre) return shown_[i];
  return std::nullopt;
}

}  // namespace zlt

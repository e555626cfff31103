#pragma once
// The table from XMLTV categories to the guide's programme types (genre
// codes 0..14, tvdata/tv_classes.h) and back. Its text form is the file
// shipped next to the program, "xmltv_categories.txt" (the format is
// described at its top, docs/XMLTV.md): one "category = code" a line.
// Categories are UTF-8; matching folds letter case (Latin and Cyrillic) and
// ignores the blanks around a category.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zlt {

inline constexpr uint8_t kOtherGenre = 14;
inline constexpr char kXmltvCategoriesFileName[] = "xmltv_categories.txt";

class XmltvCategories {
 public:
  // The table the program ships with (the text of xmltv_categories.txt as
  // built in).
  static XmltvCategories Defaults();
  // The table of a text in the file's format. Throws std::runtime_error
  // naming the line of a line without "=", with an empty category or with a
  // code outside 0..14.
  static XmltvCategories Parse(std::string_view text);
  // Parse of a file's bytes; std::runtime_error when it cannot be read.
  static XmltvCategories Load(const std::string& path);
  // The shipped table's text.
  static std::string_view DefaultText();

  // The type of the first of `categories` the table knows; kOtherGenre when
  // it knows none.
  uint8_t GenreOf(const std::vector<std::string>& categories) const;
  // The category an export writes for `genre`: the first line naming it;
  // nullopt when none does.
  std::optional<std::string> CategoryOf(uint8_t genre) const;

  size_t size() const { return entries_.size(); }

 private:
  // (folded category, genre) in file order; the first of a category wins.
  std::vector<std::pair<std::string, uint8_t>> entries_;
  std::vector<std::string> shown_;  // the categories as written
};

}  // namespace zlt

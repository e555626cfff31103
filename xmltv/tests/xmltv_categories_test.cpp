// The category table: the shipped defaults, matching, the way back for the
// export, and the lines a table file may not have.
#include "xmltv/xmltv_categories.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/tests/test_util.h"

namespace zlt {
namespace {

// Each case pairs a programme's categories with the genre code expected: case and surrounding
// blanks are ignored, Cyrillic names match too, and an unknown category or an empty list gives 14.
// With several categories the first one the table knows decides, so "Unheard of" is passed over
// for "Sports".
TEST(XmltvCategoriesTest, DefaultsMapCommonCategoriesIgnoringCaseAndBlanks) {
  const XmltvCategories table = XmltvCategories::Defaults();
  struct Case {
    std::vector<std::string> categories;
    uint8_t genre;
  };
  const Case cases[] = {
      {{"News"}, 0},          {{"  MOVIE "}, 1},     {{"мультфильм"}, 3},
      {{"Sports"}, 4},        {{"talk show"}, 5},    {{"Documentary"}, 7},
      {{"Children"}, 11},     {{"Nature"}, 12},      {{"Arts / Culture"}, 13},
      {{"Unheard of"}, 14},   {{}, 14},
      // The first category the table knows decides.
      {{"Unheard of", "Sports", "News"}, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(table.GenreOf(c.categories), c.genre) << (c.categories.empty() ? "(none)" : c.categories.front());
}

// A round trip for every genre below kOtherGenre: the category it exports as must map back to the
// same genre; kOtherGenre itself has no category to export.
TEST(XmltvCategoriesTest, EveryNamedGenreExportsAsACategoryThatMapsBack) {
  const XmltvCategories table = XmltvCategories::Defaults();
  for (int genre = 0; genre < kOtherGenre; ++genre) {
    const std::optional<std::string> category = table.CategoryOf(uint8_t(genre));
    ASSERT_TRUE(category.has_value()) << genre;
    EXPECT_EQ(table.GenreOf({*category}), genre) << *category;
  }
  EXPECT_FALSE(table.CategoryOf(kOtherGenre).has_value());
}

// The file mixes a comment line, a blank line and a CRLF ending; four table lines remain. "News =
// 7" and "news = 0" are one category as case is ignored, so matching takes the first line (7),
// while CategoryOf(0) still returns the later line's spelling. "Movie" is not in the file and
// falls to kOtherGenre, so the defaults are gone.
TEST(XmltvCategoriesTest, AnEditedTableReplacesTheDefaults) {
  test::TempDir dir;
  test::WriteFileBytes(dir.File("cats.txt"), "# ours\n\nКино = 1\r\nNews = 7\nOther = 14\nnews = 0\n");
  const XmltvCategories table = XmltvCategories::Load(dir.File("cats.txt"));
  EXPECT_EQ(table.size(), 4u);
  EXPECT_EQ(table.GenreOf({"кино"}), 1);
  EXPECT_EQ(table.GenreOf({"NEWS"}), 7);  // the first line of a category wins
  EXPECT_EQ(table.GenreOf({"Movie"}), kOtherGenre);
  EXPECT_EQ(table.CategoryOf(14), "Other");
  EXPECT_EQ(table.CategoryOf(0), "news");
}

TEST(XmltvCategoriesTest, BadLinesAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"News = 0\nMovie\n", "line 2: no \"=\""},
      {"= 3\n", "line 1: no category"},
      {"# x\nNews = 15\n", "line 2: the type code is not 0..14"},
      {"News = one\n", "line 1: the type code"},
      {"News = -1\n", "line 1: the type code"},
  };
  for (const Case& c : cases) {
    try {
      XmltvCategories::Parse(c.text);
      ADD_FAILURE() << c.text << " was taken";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
  EXPECT_THROW(XmltvCategories::Load("/nonexistent/cats.txt"), std::runtime_error);
}

}  // namespace
}  // namespace zlt

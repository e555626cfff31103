// Favourite lines: parsing, the line written back, and matching (exact or
// contained, without regard to letter case, an empty pattern never).
#include "tvdata/favourites.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "base/cp1251.h"

namespace zlt {
namespace {

std::string W(const char* utf8) { return Utf8ToCp1251(utf8); }

TEST(Favourites, ParseLines) {
  struct Case {
    const char* line;
    std::optional<Favourite> parsed;
  } cases[] = {
      {"", std::nullopt},
      {"-", std::nullopt},  // shorter than the two flags
      {"--", Favourite{true, true, ""}},
      {"++", Favourite{false, false, ""}},
      {"+-НОВОСТИ", Favourite{false, true, W("НОВОСТИ")}},
      {"- ФУТБОЛ", Favourite{true, false, W("ФУТБОЛ")}},
      {"xyЁЛКА", Favourite{false, false, W("ЁЛКА")}},     // any flag other than '-' means no
      {"-+ёлка и film", Favourite{true, false, W("ёлка и film")}},  // taken as stored
  };
  for (const Case& c : cases) EXPECT_EQ(ParseFavouriteLine(W(c.line)), c.parsed) << c.line;

  std::vector<std::string> lines;
  for (const Case& c : cases) lines.push_back(W(c.line));
  EXPECT_EQ(ParseFavourites(lines).size(), std::size(cases) - 2);
}

TEST(Favourites, LineWrittenBack) {
  EXPECT_EQ(FavouriteLine({true, false, W("ФУТБОЛ")}), W("- ФУТБОЛ"));
  EXPECT_EQ(FavouriteLine({false, true, W("НОВОСТИ")}), W(" -НОВОСТИ"));
  for (const Favourite& f : {Favourite{true, true, "A"}, Favourite{false, false, W("ЁЖ")}, Favourite{true, false, ""}})
    EXPECT_EQ(ParseFavouriteLine(FavouriteLine(f)), f);
}

TEST(Favourites, Matching) {
  struct Case {
    const char* line;
    const char* text;  // a programme's text as stored
    bool match;
  } cases[] = {
      {"- НОВОСТИ", "Новости", true},  // exact, Cyrillic in any case
      {"- НОВОСТИ", "новости дня", false},
      {"- НОВОСТИ", "НОВОСТИ ", false},
      {"+ НОВОСТИ", "Вечерние новости", true},  // contained
      {"+ НОВОСТИ", "Погода", false},
      {"+ ЁЛКА", "Зажигаем ёлку: ёлка", true},  // ё is upper-cased to Ё
      {"+ ЕЛКА", "ёлка", false},                // and stays a letter of its own
      {"+-FILM", "Film noir", true},
      {"- FILM", "FILMS", false},
      {"--", "", false},  // an empty pattern matches nothing,
      {"--", "Кино", false},
      {"+-", "", false},
      {"+-", "Кино", false},  // not even as a contained text
  };
  for (const Case& c : cases) {
    const std::optional<Favourite> f = ParseFavouriteLine(W(c.line));
    ASSERT_TRUE(f) << c.line;
    EXPECT_EQ(FavouriteMatches(*f, UpperCase(W(c.text))), c.match) << c.line << " / " << c.text;
  }
}

TEST(Favourites, ListsCountEveryMatchingLine) {
  const std::vector<Favourite> favourites =
      ParseFavourites({"-", "+-", W("- FILM"), W("++NEWS"), W("+-ВЕЧЕР"), W("--ВЕЧЕР")});
  struct Case {
    const char* text;
    int matches;
  } cases[] = {{"FILM", 1}, {"FILMS", 0}, {"EVENING NEWS", 1}, {"", 0}, {"NEW", 0}, {"вечер", 2}, {"Вечер кино", 1}};
  for (const Case& c : cases) {
    const std::string upper = UpperCase(W(c.text));
    EXPECT_EQ(CountFavouriteMatches(favourites, upper), c.matches) << c.text;
    EXPECT_EQ(AnyFavouriteMatches(favourites, upper), c.matches > 0) << c.text;
  }
}

}  // namespace
}  // namespace zlt

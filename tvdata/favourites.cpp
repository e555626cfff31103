/*
 * Reads, writes and matches the lines of the favourites memo. ParseFavourites runs
 * ParseFavouriteLine over each line and drops the short ones, and FavouriteLine turns a favourite
 * back into its line. The count and any-match helpers apply FavouriteMatches to one upper-cased
 * text.
 */
#include "tvdata/favourites.h"

namespace zlt {

std::optional<Favourite> ParseFavouriteLine(std::string_view line) {
  if (line.size() < 2) return std::nullopt;
  // The two flag characters are consumed whatever they are: "+-ABC" gives exact false, on_import
  // true and pattern "ABC", while "--" gives an empty pattern.
  return Favourite{line[0] == '-', line[1] == '-', std::string(line.substr(2))};
}

std::vector<Favourite> ParseFavourites(const std::vector<std::string>& lines) {
  std::vector<Favourite> favourites;
  for (const std::string& line : lines)
    if (std::optional<Favourite> f = ParseFavouriteLine(line)) favourites.push_back(std::move(*f));
  return favourites;
}

std::string FavouriteLine(const Favourite& favourite) {
  std::string line;
  line += favourite.exact ? '-' : ' ';
  line += favourite.on_import ? '-' : ' ';
  return line + favourite.pattern;
}

bool FavouriteMatches(const Favourite& favourite, std::string_view upper_text) {
  if (favourite.pattern.empty()) return false;
  return favourite.exact ? upper_text == favourite.pattern
                         : upper_text.find(favourite.pattern) != std::string_view::npos;
}

int CountFavouriteMatches(const std::vector<Favourite>& favourites, std::string_view upper_text) {
  int n = 0;
  // A bool adds as 0 or 1, so duplicate favourites each count.
  for (const Favourite& f : favourites) n += FavouriteMatches(f, upper_text);
  return n;
}

bool AnyFavouriteMatches(const std::vector<Favourite>& favourites, std::string_view upper_text) {
  for (const Favourite& f : favourites)
    if (FavouriteMatches(f, upper_text)) return true;
  return false;
}

}  // namespace zlt

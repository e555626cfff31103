#pragma once
// The account's favourites: the lines of tSysInfo's `favourites` memo, one
// favourite a line (Windows-1251):
//
//   [0]    '-'  the programme's text must equal the pattern; anything else:
//                it must contain the pattern
//   [1]    '-'  active: an import sets reminders for what matches; anything
//                else: the lists only mark it
//   [2..]       the pattern, in upper case
//
// Texts are compared in upper case (base/cp1251 UpperCase: Latin and
// Cyrillic, ё/Ё included), so a favourite matches without regard to letter
// case. A line shorter than two characters is no favourite. An empty
// pattern matches nothing: a stray "--" or "+-" line must not mark every
// programme (or every empty one).
//
// Plain functions on values; no state, thread-safe.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zlt {

struct Favourite {
  bool exact = false;      // [0] '-'
  bool on_import = false;  // [1] '-'
  std::string pattern;     // [2..], upper case

  bool operator==(const Favourite&) const = default;
};

// One line; nullopt for a line shorter than two characters. The pattern is
// taken as stored: the guide only writes upper-case patterns, and a
// lower-case letter in a hand-made line never matches.
std::optional<Favourite> ParseFavouriteLine(std::string_view line);

// Every favourite of the memo's lines, in order; short lines are skipped.
std::vector<Favourite> ParseFavourites(const std::vector<std::string>& lines);

// The line a favourite is stored as: ParseFavouriteLine's inverse for an
// upper-case pattern. Not-exact / not-active are written as ' '.
std::string FavouriteLine(const Favourite& favourite);

// Whether the favourite matches a programme text already upper-cased
// (UpperCase(desc)); false for an empty pattern.
bool FavouriteMatches(const Favourite& favourite, std::string_view upper_text);

// How many of `favourites` match: the import sets one reminder per match.
int CountFavouriteMatches(const std::vector<Favourite>& favourites, std::string_view upper_text);

// Whether any of `favourites` matches.
bool AnyFavouriteMatches(const std::vector<Favourite>& favourites, std::string_view upper_text);

}  // namespace zlt

// The settings dialog's favourites grid: reading the lines, the editing
// rules with the buttons' states, and the lines written back.
#include "shell/logic/favourites_grid.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"

namespace zlt {
namespace {

// The grid as one text: rows "pattern/xy" (x, y: the flags as 1 or 0),
// the current row marked with '*', then the field and the buttons as "A",
// "C", "D" (enabled) or "-".
std::string Show(const FavouritesGrid& g) {
  std::string out;
  for (size_t i = 0; i < g.rows().size(); ++i) {
    const FavouriteGridRow& r = g.rows()[i];
    if (int(i) == g.current()) out += '*';
    // Each row prints its pattern, then 1 or 0 for exact and for on_import.
    out += r.pattern + '/' + (r.exact ? '1' : '0') + (r.on_import ? '1' : '0') + ' ';
  }
  out += "[" + g.field() + "] ";
  out += g.add_enabled() ? 'A' : '-';
  out += g.change_enabled() ? 'C' : '-';
  out += g.delete_enabled() ? 'D' : '-';
  return out;
}

TEST(FavouritesGridTest, OpeningReadsEachLineIntoARowAndSelectsTheFirst) {
  struct Case {
    std::vector<std::string> lines;
    std::string expected;
  };
  // A line's first two characters are the flags, '-' meaning set and anything else clear, and the
  // rest is the pattern: "- SPORT" is exact only, and "+-DOC" is on import only. The field shows
  // the first row's pattern, and Add is off while the field matches that row. A row without a
  // pattern disables all three buttons, and an empty list still gives one empty row.
  const Case cases[] = {
      {{}, "*/00 [] ---"},
      {{"--NEWS", "  FILM", "- SPORT", " -KIDS"},
       "*NEWS/11 FILM/00 SPORT/10 KIDS/01 [NEWS] -CD"},
      // A line shorter than three characters gives a row without pattern.
      {{"-", "+-DOC"}, "*/10 DOC/01 [] ---"},
  };
  for (const Case& c : cases) {
    FavouritesGrid grid(c.lines);
    EXPECT_EQ(Show(grid), c.expected) << c.lines.size();
  }
}

// Each step: an action on the grid, then what the grid shows.
struct Step {
  char action;  // 't' type `text`, 's' select row `n`, 'a' add, 'c' change,
                // 'd' delete, 'x' toggle cell (row `n`, column `column`)
  std::string text;
  int n = 0;
  int column = 0;
  std::string expected;
};

// Applies each step in turn and checks the whole grid after it, naming the step's index and action
// when they differ.
void RunSteps(FavouritesGrid& grid, const std::vector<Step>& steps) {
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    switch (s.action) {
      case 't': grid.SetField(s.text); break;
      case 's': grid.Select(s.n); break;
      case 'a': grid.Add(); break;
      case 'c': grid.Change(); break;
      case 'd': grid.Delete(); break;
      case 'x': grid.ToggleCell(s.n, s.column); break;
    }
    EXPECT_EQ(Show(grid), s.expected) << "step " << i << " '" << s.action << "'";
  }
}

TEST(FavouritesGridTest, EditingFollowsTheButtonsRules) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    std::vector<Step> steps;
  };
  // Typing upper-cases the field. Add writes the field into the last row if that row has no
  // pattern, or else appends a row; then it selects that row and clears the field. Typing a
  // pattern the grid already holds selects that row instead. Delete shifts later rows up with
  // their flags and keeps the field, and deleting the only row leaves one empty row. Column 1
  // toggles exact and column 2 on_import, only on rows with a pattern; column 0 and rows past the
  // end change nothing.
  const std::vector<Case> cases = {
      {"add into the empty first row, then append, field upper-cased",
       {},
       {{'t', "news", 0, 0, "*/00 [NEWS] A--"},
        {'a', "", 0, 0, "*NEWS/00 [] --D"},
        {'t', "Film", 0, 0, "*NEWS/00 [FILM] ACD"},
        {'a', "", 0, 0, "NEWS/00 *FILM/00 [] --D"}}},
      {"a grid whose first row is empty grows; no pattern is overwritten",
       {"--", "- NEWS"},
       {{'t', "film", 0, 0, "*/11 NEWS/10 [FILM] A--"},
        {'a', "", 0, 0, "/11 NEWS/10 *FILM/00 [] --D"}}},
      {"an empty last row is reused",
       {"  NEWS", ""},
       {{'t', "film", 0, 0, "*NEWS/00 /00 [FILM] ACD"},
        {'a', "", 0, 0, "NEWS/00 *FILM/00 [] --D"}}},
      {"typing an existing pattern selects its row instead of adding",
       {"  NEWS", "  FILM", "  SPORT"},
       {{'t', "film", 0, 0, "NEWS/00 *FILM/00 SPORT/00 [FILM] -CD"},
        {'a', "", 0, 0, "NEWS/00 *FILM/00 SPORT/00 [FILM] -CD"},
        {'t', "", 0, 0, "NEWS/00 *FILM/00 SPORT/00 [] --D"},
        {'a', "", 0, 0, "NEWS/00 *FILM/00 SPORT/00 [] --D"}}},
      {"change the current row's pattern",
       {"  NEWS", "  FILM"},
       {{'s', "", 1, 0, "NEWS/00 *FILM/00 [FILM] -CD"},
        {'t', "FILMS", 0, 0, "NEWS/00 *FILM/00 [FILMS] ACD"},
        {'c', "", 0, 0, "NEWS/00 *FILMS/00 [FILMS] --D"},
        {'c', "", 0, 0, "NEWS/00 *FILMS/00 [FILMS] --D"}}},
      {"delete moves the rows below up with their flags",
       {"- NEWS", " -FILM", "--SPORT"},
       {{'s', "", 0, 0, "*NEWS/10 FILM/01 SPORT/11 [NEWS] -CD"},
        {'d', "", 0, 0, "*FILM/01 SPORT/11 [NEWS] -CD"},
        {'s', "", 1, 0, "FILM/01 *SPORT/11 [SPORT] -CD"},
        {'d', "", 0, 0, "*FILM/01 [SPORT] -CD"},
        {'d', "", 0, 0, "*/00 [SPORT] -C-"},
        {'d', "", 0, 0, "*/00 [SPORT] -C-"}}},
      {"check cells switch only on rows with a pattern",
       {"  NEWS"},
       {{'x', "", 0, 1, "*NEWS/10 [NEWS] -CD"},
        {'x', "", 0, 2, "*NEWS/11 [NEWS] -CD"},
        {'x', "", 0, 1, "*NEWS/01 [NEWS] -CD"},
        {'x', "", 0, 0, "*NEWS/01 [NEWS] -CD"},
        {'x', "", 1, 1, "*NEWS/01 [NEWS] -CD"}}},
      {"selecting a row without a pattern keeps the field",
       {"  NEWS", ""},
       {{'s', "", 1, 0, "NEWS/00 */00 [NEWS] ---"},
        {'x', "", 1, 1, "NEWS/00 */00 [NEWS] ---"},
        {'s', "", 5, 0, "NEWS/00 */00 [NEWS] ---"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FavouritesGrid grid(c.lines);
    RunSteps(grid, c.steps);
  }
}

TEST(FavouritesGridTest, LinesWriteFlagsAndSkipRowsWithoutPattern) {
  struct Case {
    std::vector<std::string> lines;
    std::vector<Step> steps;
    std::vector<std::string> written;
  };
  // Given in CP1251, so the written line holds its CP1251 upper-case form with only the import
  // flag set.
  const std::string cyrillic = Utf8ToCp1251("новости");
  const std::vector<Case> cases = {
      {{"--NEWS", "  FILM", "", "- SPORT", " -KIDS"}, {}, {"--NEWS", "  FILM", "- SPORT", " -KIDS"}},
      {{"+-DOC", "xxMUSIC"}, {}, {" -DOC", "  MUSIC"}},
      {{}, {}, {}},
      {{},
       {{'t', cyrillic, 0, 0, ""}, {'a', "", 0, 0, ""}, {'x', "", 0, 2, ""}},
       {" -" + UpperCase(cyrillic)}},
  };
  // Rows without a pattern are dropped, and flags are written back as '-' or a space, so "+-DOC"
  // becomes " -DOC".
  for (const Case& c : cases) {
    FavouritesGrid grid(c.lines);
    for (const Step& s : c.steps) {
      if (s.action == 't') grid.SetField(s.text);
      if (s.action == 'a') grid.Add();
      if (s.action == 'x') grid.ToggleCell(s.n, s.column);
    }
    EXPECT_EQ(grid.Lines(), c.written);
  }
  // What is written reads back as the same rows.
  FavouritesGrid grid({"--NEWS", "  FILM", "- SPORT", " -KIDS"});
  // Writing the lines and reading them back gives equal rows, flags included.
  EXPECT_EQ(FavouritesGrid(grid.Lines()).rows(), grid.rows());
}

}  // namespace
}  // namespace zlt

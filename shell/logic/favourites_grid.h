#pragma once
// FavouritesGrid: the settings dialog's grid of favourites as a model. Each
// row is a pattern and two flags ("Жесткое равенство": exact match,
// "Ставить оповещение": reminders set on import); beside it the pattern
// field ("Передача:", upper case only) and the enabled states of the three
// buttons "Добавить", "Изменить", "Удалить". The widgets draw it and pass
// the user's input in; they never decide anything themselves.
//
// Rules:
// - The grid always has at least one row; a row without a pattern is never
//   written (Lines).
// - Typing (SetField): the text is upper-cased. "Удалить" is enabled when
//   the current row has a pattern. With an empty field "Добавить" and
//   "Изменить" are disabled; otherwise "Добавить" is enabled when the text
//   is not yet a pattern of the grid, and when it is, that row becomes the
//   current one; "Изменить" is enabled together with "Удалить".
// - Selecting a row: "Удалить" and "Изменить" follow whether the row has a
//   pattern; a row with a pattern puts it into the field (which then runs
//   the typing rule).
// - Add (only while "Добавить" is enabled): unless the last row is empty
//   (as the one row of an empty grid is) a row is appended; the last row
//   takes the field's text
//   and becomes current; the field is emptied; "Удалить" is enabled.
// - Change (only while "Изменить" is enabled): the current row's pattern
//   becomes the field's text; "Изменить" is disabled, and so is "Добавить"
//   (the text is now a pattern of the grid).
// - Delete (only while "Удалить" is enabled): the rows below the current
//   one move up (flags with them), the grid loses its last row unless only
//   one is left (then that row is emptied); "Удалить" stays enabled only
//   when the current row still has a pattern.
// - ToggleCell: columns 1 and 2 of a row that has a pattern switch on/off.
//
// Line format (tvdata/favourites.h): [0] '-' exact, [1] '-' on import,
// [2..] the pattern; a flag that is off is written as ' '. Texts are
// Windows-1251. Plain value type, no threads.

#include <string>
#include <string_view>
#include <vector>

namespace zlt {

struct FavouriteGridRow {
  std::string pattern;     // upper case; empty: an unused row
  bool exact = false;      // column 1
  bool on_import = false;  // column 2

  bool operator==(const FavouriteGridRow&) const = default;
};

class FavouritesGrid {
 public:
  // One row per line of the account's favourites (at least one empty row);
  // the first row selected.
  explicit FavouritesGrid(const std::vector<std::string>& lines = {});

  const std::vector<FavouriteGridRow>& rows() const { return rows_; }
  int current() const { return current_; }
  const std::string& field() const { return field_; }
  bool add_enabled() const { return add_enabled_; }
  bool change_enabled() const { return change_enabled_; }
  bool delete_enabled() const { return delete_enabled_; }

  void SetField(std::string_view text);
  // Rows outside the grid are ignored.
  void Select(int row);
  void Add();
  void Change();
  void Delete();
  // `column` 1 (exact) or 2 (on import); anything else is ignored.
  void ToggleCell(int row, int column);

  // The favourites lines of the rows that have a pattern, in grid order.
  std::vector<std::string> Lines() const;

 private:
  bool HasPattern(int row) const;
  int RowOf(const std::string& pattern) const;

  std::vector<FavouriteGridRow> rows_;
  int current_ = 0;
  std::string field_;
  bool add_enabled_ = false;
  bool change_enabled_ = false;
  bool delete_enabled_ = false;
};

}  // namespace zlt

/*
 * Keeps the favourites dialog's rows, field and button states in step. The constructor parses the
 * stored lines into rows, and SetField recomputes the enabled flags from the field and the current
 * row. Select and Add both end by calling SetField, so the flags after each of them follow the
 * same rule. Lines turns the rows back into the stored format.
 */
#include "shell/logic/favourites_grid.h"

#include "base/cp1251.h"

namespace zlt {

FavouritesGrid::FavouritesGrid(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    FavouriteGridRow row;
    // Flags come from the first two characters: "- NEWS" gives exact on, on_import off and pattern
    // "NEWS". A line of two characters or fewer keeps an empty pattern, so its row stays in the
    // grid but Lines drops it.
    row.exact = !line.empty() && line[0] == '-';
    row.on_import = line.size() > 1 && line[1] == '-';
    if (line.size() > 2) row.pattern = line.substr(2);
    rows_.push_back(std::move(row));
  }
  // Without this, a grid built from no lines would have no row for Add to reuse, and current_ 0
  // would point nowhere.
  if (rows_.empty()) rows_.emplace_back();
  Select(0);
}

bool FavouritesGrid::HasPattern(int row) const {
  return row >= 0 && size_t(row) < rows_.size() && !rows_[size_t(row)].pattern.empty();
}

int FavouritesGrid::RowOf(const std::string& pattern) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].pattern == pattern) return int(i);
  return -1;
}

void FavouritesGrid::SetField(std::string_view text) {
  field_ = UpperCase(text);
  if (field_.empty()) {
    add_enabled_ = false;
    change_enabled_ = false;
    delete_enabled_ = HasPattern(current_);
    return;
  }
  const int existing = RowOf(field_);
  add_enabled_ = existing < 0;
  // Typing a text that is already a pattern moves the selection to that row, so Change and Delete
  // then act on it.
  if (existing >= 0) current_ = existing;
  delete_enabled_ = HasPattern(current_);
  change_enabled_ = delete_enabled_;
}

void FavouritesGrid::Select(int row) {
  if (row < 0 || size_t(row) >= rows_.size()) return;
  current_ = row;
  const bool has = HasPattern(row);
  delete_enabled_ = has;
  change_enabled_ = has;
  if (has) SetField(rows_[size_t(row)].pattern);
}

void FavouritesGrid::Add() {
  if (!add_enabled_) return;
  // An empty last row (the one row of an empty grid) is reused; any other
  // grid grows, so that no pattern is ever overwritten by adding.
  if (HasPattern(int(rows_.size()) - 1)) rows_.emplace_back();
  current_ = int(rows_.size()) - 1;
  rows_.back().pattern = field_;
  SetField("");
  delete_enabled_ = true;
}

void FavouritesGrid::Change() {
  if (!change_enabled_ || field_.empty() || size_t(current_) >= rows_.size()) return;
  rows_[size_t(current_)].pattern = field_;
  change_enabled_ = false;
  add_enabled_ = false;  // the field's text is now a pattern of the grid
}

void FavouritesGrid::Delete() {
  if (!delete_enabled_ || size_t(current_) >= rows_.size()) return;
  rows_.erase(rows_.begin() + current_);
  if (rows_.empty()) rows_.emplace_back();
  // Deleting the last of three rows (current 2) leaves two, so current_ is pulled back to 1.
  if (size_t(current_) >= rows_.size()) current_ = int(rows_.size()) - 1;
  delete_enabled_ = HasPattern(current_);
}

void FavouritesGrid::ToggleCell(int row, int column) {
  if (!HasPattern(row)) return;
  FavouriteGridRow& r = rows_[size_t(row)];
  if (column == 1) r.exact = !r.exact;
  if (column == 2) r.on_import = !r.on_import;
}

std::vector<std::string> FavouritesGrid::Lines() const {
  std::vector<std::string> lines;
  for (const FavouriteGridRow& row : rows_) {
    if (row.pattern.empty()) continue;
    std::string line;
    line += row.exact ? '-' : ' ';
    line += row.on_import ? '-' : ' ';
    line += row.pattern;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace zlt

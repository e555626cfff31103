#pragma once
// What the edits of the channel panel and the channel manager (drag and
// drop, removal, moving) share on the database side.

#include <stdexcept>

#include "engine/d_database.h"
#include "engine/d_list.h"

namespace zlt {

// One edit as one transaction level: committed when `fn` returns, aborted
// (and the error passed on) when it raises, so an edit that fails half-way
// leaves the database as it was.
template <typename Fn>
void RunInLevel(d_Database& db, Fn&& fn) {
  db.BeginLevel();
  try {
    fn();
    db.CommitLevel();
  } catch (...) {
    db.AbortLevel();
    throw;
  }
}

// The 1-based position of a row's object in its list. The rows are built
// from the lists, so a row whose object is missing means rows out of step
// with the database: std::logic_error.
inline int PositionOfRow(const d_List& list, Oid oid) {
  const int position = list.IndexOf(oid);
  if (position == 0) throw std::logic_error("row not in its list");
  return position;
}

}  // namespace zlt

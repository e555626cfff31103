#pragma once
// The end of a channel's programme list, read without the rest.
//
// A channel's List is kept in start order (dBegin, earliest first): the
// update import is the only writer of programmes, and after each block it
// puts the list back in order (PutNewProgrammesInOrder); the XMLTV import
// only deletes programmes from it. So the programmes a time range can
// concern lie at the end of the list, and reading from the last programme
// backwards touches only their records, not the whole database's pages.
//
// A start that is not a number (NaN) counts as earlier than every other
// start, the order the engine's list sort gives.
//
// Both move the list's current node (PositionAt) and leave it where they
// stopped. Both read through `db` (records read, list nodes changed, no
// level of their own: the caller's transaction level holds the changes).
// Errors of the engine pass through unchanged. Single-threaded, as the
// database is.

#include <optional>
#include <vector>

#include "tvdata/tv_base.h"

namespace zlt {

struct ProgrammeStart {
  Oid oid = kNullOid;
  TDateTime begin = 0;
};

// The programmes of `list` (a channel's List) that start at or after
// `from`, in list order, read from the last one backwards up to the first
// that starts before `from`. nullopt when the part read is not in start
// order: the caller then walks the whole list.
std::optional<std::vector<ProgrammeStart>> ProgrammesFrom(TTVBase& db, d_List& list, TDateTime from);

// The list's programmes after the first `old_count` were just appended (in
// any order); the list put back in start order. Only the appended
// programmes and the last old one are read when they already follow in
// start order, the usual case of a new week; otherwise the whole list is
// sorted on dBegin (SortList, an unstable sort: equal starts may change
// their order), as it was before the append.
void PutNewProgrammesInOrder(TTVBase& db, d_List& list, int old_count);

}  // namespace zlt

#include "tvdata/programme_order.h"

#include <algorithm>
#include <cmath>

#include "engine/d_list.h"
#include "engine/list_sort.h"

namespace zlt {

namespace {

// Strictly earlier, NaN before every number (as the list sort orders).
bool Earlier(TDateTime a, TDateTime b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && !std::isnan(b);
  return a < b;
}

TDateTime BeginOf(TTVBase& db, Oid oid) { return LoadTvObject<tPer>(db, oid)->dBegin; }

}  // namespace

std::optional<std::vector<ProgrammeStart>> ProgrammesFrom(TTVBase& db, d_List& list, TDateTime from) {
  std::vector<ProgrammeStart> found;
  // Positioned node by node from the last one (the nodes are linked both
  // ways): the list's earlier nodes are not read either.
  for (int n = list.Count(); n >= 1; --n) {
    list.PositionAt(n);
    const Oid oid = list.CurrentElementOid();
    const TDateTime begin = BeginOf(db, oid);
    if (!found.empty() && Earlier(found.back().begin, begin)) return std::nullopt;
    if (Earlier(begin, from)) break;
    found.push_back({oid, begin});
  }
  std::reverse(found.begin(), found.end());
  return found;
}

void PutNewProgrammesInOrder(TTVBase& db, d_List& list, int old_count) {
  const int count = list.Count();
  const int old = std::clamp(old_count, 0, count);
  TDateTime previous = 0;
  // In order when each appended programme starts no earlier than the one
  // before it, the first compared with the last old one.
  for (int n = std::max(old, 1); n <= count; ++n) {
    list.PositionAt(n);
    const TDateTime begin = BeginOf(db, list.CurrentElementOid());
    if (n > std::max(old, 1) && Earlier(begin, previous)) {
      SortList(list, {"dBegin"});
      return;
    }
    previous = begin;
  }
}

}  // namespace zlt

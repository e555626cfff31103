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

std::optional<std::vector<ProgrammeStart>> ProgrammesFrom(TTVBase& db, const d_List& list, TDateTime from) {
  const std::vector<Oid> oids = list.ElementOids();
  std::vector<ProgrammeStart> found;
  for (size_t i = oids.size(); i-- > 0;) {
    const TDateTime begin = BeginOf(db, oids[i]);
    if (!found.empty() && Earlier(found.back().begin, begin)) return std::nullopt;
    if (Earlier(begin, from)) break;
    found.push_back({oids[i], begin});
  }
  std::reverse(found.begin(), found.end());
  return found;
}

void PutNewProgrammesInOrder(TTVBase& db, d_List& list, int old_count) {
  const std::vector<Oid> oids = list.ElementOids();
  const size_t old = size_t(std::clamp(old_count, 0, int(oids.size())));
  if (old == oids.size()) return;
  // In order when each appended programme starts no earlier than the one
  // before it, the first compared with the last old one.
  TDateTime previous = old > 0 ? BeginOf(db, oids[old - 1]) : TDateTime(0);
  for (size_t i = old; i < oids.size(); ++i) {
    const TDateTime begin = BeginOf(db, oids[i]);
    if (i > 0 && Earlier(begin, previous)) {
      SortList(list, {"dBegin"});
      return;
    }
    previous = begin;
  }
}

}  // namespace zlt

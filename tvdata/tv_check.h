#pragma once
// The TV data's own invariants, checked on an open TTVBase (the file-level
// structure is engine/integrity_check.h's):
//   - every root list holds objects of its class; the class records have the
//     guide's sizes;
//   - every programme is in exactly one channel's List and names that
//     channel; its start and end are finite and the end is not before the
//     start (the import refuses any other);
//   - every week is a Monday at time 0, the weeks are in ascending order, and
//     a week's lUpdated and its channels' lWeeks mirror each other;
//   - every group entry is in exactly one group and names a listed channel;
//   - every reminder's owner is the programme's channel or an entry of it,
//     and a programme marked alarm has a reminder. A reminder whose
//     programme is gone is allowed (removing old weeks leaves them).
// Each problem is one English line naming the object's OID; none means the
// data is sound. Objects that cannot be read are reported, never followed.

#include <string>
#include <vector>

#include "tvdata/tv_base.h"

namespace zlt {

std::vector<std::string> CheckTvInvariants(TTVBase& db);

}  // namespace zlt

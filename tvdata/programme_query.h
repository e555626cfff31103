#pragma once
// The OQL window the guide reads a channel's programmes with, run on the
// channel object ("List" is its programme list): the programmes ending
// after `from` and starting no later than `to`, both in the stored zone,
// to the minute:
//
//   select X from List.X where (X.dEnd>datetime'dd.mm.yyyy hh:nn:00')
//                            and(X.dBegin<=datetime'dd.mm.yyyy hh:nn:00')

#include <string>

#include "base/datetime.h"

namespace zlt {

std::string ProgrammeWindowQuery(TDateTime from, TDateTime to);

}  // namespace zlt

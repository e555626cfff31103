#pragma once
// Schedule weeks run from Monday to Sunday. A week is named by its Monday
// at time 0 (the value a week record keeps).

#include <string>

#include "base/datetime.h"

namespace zlt {

// The Monday, time 0, of the week holding `t`.
TDateTime WeekStart(TDateTime t);

// "dd.mm.yyyy - dd.mm.yyyy": the Monday and the Sunday six days later.
std::string WeekRangeText(TDateTime monday);

}  // namespace zlt

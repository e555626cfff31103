#pragma once
// Time zones of the guide. A zone is a signed count of half hours from GMT
// (6 is GMT+03:00); the user picks one from -60 to +60. Programme times are
// stored in kStoredZone and shifted into the zone of the channel, group
// entry or reminder owner that shows them.

#include <string>

#include "base/datetime.h"

namespace zlt {

inline constexpr int kStoredZone = 6;

// A stored time as shown in `zone`: stored + (zone - 6) half hours.
TDateTime ToZoneTime(TDateTime stored, int zone);
// The inverse: a time shown in `zone` back to the stored zone.
TDateTime FromZoneTime(TDateTime shown, int zone);

// "GMT " + sign ("+" above 0, "-" below, none for 0) + hours (|zone| div 2,
// at least two digits) + ":" + "30" for an odd zone or "00".
// Examples: 6 "GMT +03:00", -7 "GMT -03:30", 0 "GMT 00:00", -1 "GMT -00:30".
std::string ZoneLabel(int zone);

}  // namespace zlt

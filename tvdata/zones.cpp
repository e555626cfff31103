#include "tvdata/zones.h"

#include <cstdio>
#include <cstdlib>

namespace zlt {

namespace {

// Days between the stored zone and `zone`, computed as hours / 24 / 2 so
// that a shift and its inverse use the very same double.
double ZoneShift(int zone) { return (zone - kStoredZone) * (1.0 / 24) / 2; }

}  // namespace

TDateTime ToZoneTime(TDateTime stored, int zone) { return stored + ZoneShift(zone); }

TDateTime FromZoneTime(TDateTime shown, int zone) { return shown - ZoneShift(zone); }

std::string ZoneLabel(int zone) {
  const long long half_hours = std::llabs(static_cast<long long>(zone));
  const char* sign = zone > 0 ? "+" : zone < 0 ? "-" : "";
  char buf[40];
  std::snprintf(buf, sizeof buf, "GMT %s%02lld:%s", sign, half_hours / 2,
                half_hours % 2 != 0 ? "30" : "00");
  return buf;
}

}  // namespace zlt

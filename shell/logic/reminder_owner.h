#pragma once
// The owner of a reminder (tAlarm.owner): the channel or the group entry it
// was set through. Its zone decides the time a reminder shows, its name is
// shown beside it, and the logo is the channel's. The reminder schedule and
// the plug-ins' reminder list both read it here.

#include <cstdint>
#include <string>

#include "engine/oid.h"
#include "tvdata/zones.h"

namespace zlt {

class TTVBase;

struct ReminderOwner {
  std::string name;  // a channel's `name` (not the user's), or the entry's `name`
  Oid logo = kNullOid;
  int32_t zone = kStoredZone;
};

// A channel: its name, zone and logo. A group entry: its name and zone, and
// the logo of the channel it refers to (null when it refers to none).
// Raises (std::exception) when `oid` is null or cannot be read as either.
ReminderOwner ReadReminderOwner(TTVBase& db, Oid oid);

}  // namespace zlt

/*
 * Reads a reminder owner according to its stored class. A group entry gives its own name and zone
 * and follows its channel reference for the logo. Anything else is loaded as a channel, and a load
 * that fails raises.
 */
#include "shell/logic/reminder_owner.h"

#include <stdexcept>

#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"

namespace zlt {

ReminderOwner ReadReminderOwner(TTVBase& db, Oid oid) {
  if (oid == kNullOid) throw std::runtime_error("reminder without owner");
  ReminderOwner o;
  if (db.ElementClass(oid) == kClassUserChanel) {
    auto entry = LoadTvObject<tUserChanel>(db, oid);
    o.name = entry->name;
    o.zone = entry->zone;
    const Oid channel = entry->chanel->target();
    // A group entry referring to no channel leaves the logo null.
    if (channel != kNullOid) o.logo = LoadTvObject<tChanel>(db, channel)->logo->oid();
  } else {
    auto channel = LoadTvObject<tChanel>(db, oid);
    o.name = channel->name;
    o.zone = channel->zone;
    o.logo = channel->logo->oid();
  }
  return o;
}

}  // namespace zlt

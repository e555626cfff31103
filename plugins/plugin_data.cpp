/*
 * Reads groups, channels, group entries and reminders from the TV database into plain structs.
 * Each function walks one database list through ElementsOf and loads every element with
 * LoadTvObject inside its own try. A std::exception from one element therefore drops only that
 * element, and the walk goes on.
 */
#include "plugins/plugin_data.h"

#include <exception>

#include "shell/logic/reminder_owner.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_classes.h"
#include "tvdata/zones.h"

namespace zlt {

namespace {

// The element OIDs of a list; none when the list cannot be read.
std::vector<Oid> ElementsOf(d_List& list) {
  // A list that throws while its OIDs are read yields no elements, so the callers' loops simply
  // run zero times.
  try {
    return list.ElementOids();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::vector<std::string> GroupNames(TTVBase& db) {
  std::vector<std::string> names;
  // An unreadable group is skipped, so the result can be shorter than lGroup.
  for (Oid g : ElementsOf(db.lGroup())) {
    try {
      names.push_back(LoadTvObject<tGroup>(db, g)->name);
    } catch (const std::exception&) {
    }
  }
  return names;
}

std::vector<ChannelItem> MainChannels(TTVBase& db) {
  std::vector<ChannelItem> channels;
  for (Oid c : ElementsOf(db.lChanel())) {
    try {
      auto channel = LoadTvObject<tChanel>(db, c);
      // A throw while loading the channel or reading its name or logo drops the whole channel;
      // push_back runs only after every field has been read.
      channels.push_back(ChannelItem{c, channel->name, channel->ShownName(), channel->zone, channel->logo->oid()});
    } catch (const std::exception&) {
    }
  }
  return channels;
}

std::vector<ChannelItem> GroupChannels(TTVBase& db, const std::string& group_name) {
  std::vector<ChannelItem> entries;
  for (Oid g : ElementsOf(db.lGroup())) {
    std::unique_ptr<tGroup> group;
    try {
      group = LoadTvObject<tGroup>(db, g);
    } catch (const std::exception&) {
      continue;
    }
    // Names are compared exactly. Two groups with the same name both contribute, and their entries
    // are concatenated in lGroup order.
    if (group->name != group_name) continue;
    for (Oid e : ElementsOf(*group->lUserChanel)) {
      try {
        auto entry = LoadTvObject<tUserChanel>(db, e);
        // The id is the entry's own OID, not the channel's. Name and logo stay empty and null
        // unless the referenced channel loads.
        ChannelItem item{e, {}, entry->name, entry->zone, kNullOid};
        const Oid channel = entry->chanel->target();
        if (channel != kNullOid) {
          try {
            auto target = LoadTvObject<tChanel>(db, channel);
            item.name = target->name;
            item.logo = target->logo->oid();
          } catch (const std::exception&) {
            // The entry stays; the channel it named is gone.
          }
        }
        entries.push_back(std::move(item));
      } catch (const std::exception&) {
      }
    }
  }
  return entries;
}

std::vector<CastItem> AlarmCasts(TTVBase& db) {
  std::vector<CastItem> casts;
  for (Oid a : ElementsOf(db.lAlarm())) {
    try {
      auto alarm = LoadTvObject<tAlarm>(db, a);
      const ReminderOwner owner = ReadReminderOwner(db, alarm->owner->target());
      const Oid per_oid = alarm->per->target();
      // A reminder with no programme is skipped; the continue leaves the loop body just as the
      // catch does.
      if (per_oid == kNullOid) continue;
      auto per = LoadTvObject<tPer>(db, per_oid);
      CastItem cast;
      cast.begin = ToZoneTime(per->dBegin, owner.zone);
      cast.end = ToZoneTime(per->dEnd, owner.zone);
      cast.desc = per->desc;
      cast.channel_name = owner.name;
      // Any nonzero stored flag becomes 1.
      cast.flag = per->flag ? 1 : 0;
      cast.genre = per->genre;
      cast.per = per_oid;
      cast.picture = per->picture->oid();
      cast.owner = alarm->owner->target();
      cast.logo = owner.logo;
      casts.push_back(std::move(cast));
    } catch (const std::exception&) {
      // The owner or the programme is gone: the reminder is left out.
    }
  }
  return casts;
}

}  // namespace zlt

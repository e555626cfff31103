#pragma once
// What the guide's exported functions hand to plug-ins, read from the TV
// database (tvdata/tv_base.h). Each reads the current state of the lists
// and skips an element that can no longer be read; none raises. Texts are
// CP1251.

#include <cstdint>
#include <string>
#include <vector>

#include "base/datetime.h"
#include "engine/oid.h"

namespace zlt {

class TTVBase;

// Every group's name in "lGroup" order.
std::vector<std::string> GroupNames(TTVBase& db);

// One channel or group entry as zltChannel carries it.
struct ChannelItem {
  Oid id = kNullOid;
  std::string name;        // the channel's service name
  std::string shown_name;  // what the guide shows for it
  int32_t zone = 0;
  Oid logo = kNullOid;
};

// Every channel of "lChanel" in order: id the channel, name, shown_name its
// userName when not empty (else its name), zone, logo.
std::vector<ChannelItem> MainChannels(TTVBase& db);

// For every group whose name equals `group` byte for byte, in "lGroup"
// order, each entry of its lUserChanel: id the entry, name the service name
// of the channel it refers to (empty, logo null, when that channel is gone),
// shown_name the entry's name, zone the entry's zone, logo the channel's.
std::vector<ChannelItem> GroupChannels(TTVBase& db, const std::string& group);

// One reminder as zltCast carries it.
struct CastItem {
  TDateTime begin = 0;  // shown in the owner's zone
  TDateTime end = 0;
  std::string desc;
  std::string channel_name;
  uint8_t flag = 0;
  uint8_t genre = 0;
  Oid per = kNullOid;
  Oid picture = kNullOid;
  Oid owner = kNullOid;
  Oid logo = kNullOid;
};

// Every reminder of "lAlarm" in order whose owner (a channel or a group
// entry) and programme can still be read: the times shifted from the stored
// zone into the owner's, the owner's name (a channel's service name or the
// entry's name) and logo (the entry's channel's), the programme's text,
// flag, genre and picture.
std::vector<CastItem> AlarmCasts(TTVBase& db);

}  // namespace zlt

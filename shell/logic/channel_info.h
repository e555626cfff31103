#pragma once
// What the channel information window shows for a row of the channel
// panel. A channel row of "Все каналы" describes its channel in the
// channel's own zone; a group entry describes the entry's channel under
// the entry's name, in the entry's zone.
//
// Texts are Windows-1251. Raises nothing: a row that is no channel or
// entry, or whose objects can no longer be read, gives no information.

#include <optional>
#include <string>

#include "engine/oid.h"
#include "shell/logic/channel_panel.h"
#include "tvdata/tv_base.h"

namespace zlt {

struct ChannelInfo {
  std::string name;         // the name the panel shows for the row
  Oid logo = kNullOid;      // the channel's logo (an image in a d_AMemo)
  std::string description;  // the channel's info; NoChannelInfoText() when empty
  // The site link: a site of the channel's own (neither empty nor "нет") is
  // both text and target; otherwise the text is NoChannelSiteText() and the
  // target the service's site (SiteAddress()).
  std::string site_text;
  std::string site_link;
  bool site_is_link = false;  // the channel has a site of its own
  std::string zone_label;     // ZoneLabel of the zone, "GMT +03:00"
};

const std::string& NoChannelInfoText();  // "Нет информации об этом канале"
const std::string& NoChannelSiteText();  // "<нет данных по сайту этого телеканала>"

// The information for panel row `row`; none for a heading, a
// "<Все каналы группы>" row, a row out of range or an unreadable object.
std::optional<ChannelInfo> ChannelInfoOf(TTVBase& db, const ChannelPanel& panel, int row);

}  // namespace zlt

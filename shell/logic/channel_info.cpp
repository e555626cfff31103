/*
 * Gathers what the information window shows for one panel row. A group entry is resolved through
 * its link to its channel, and the zone comes from the entry or from the channel. Any exception
 * while loading yields no information instead of propagating.
 */
#include "shell/logic/channel_info.h"

#include <exception>

#include "base/cp1251.h"
#include "shell/logic/language_in_effect.h"
#include "shell/logic/web_commands.h"
#include "tvdata/tv_classes.h"
#include "tvdata/zones.h"

namespace zlt {

const std::string& NoChannelInfoText() { return LangText(lang::kInfoChNoInfo); }

const std::string& NoChannelSiteText() { return LangText(lang::kInfoChNoSite); }

std::optional<ChannelInfo> ChannelInfoOf(TTVBase& db, const ChannelPanel& panel, int row) {
  if (!panel.InRange(row) || panel.Kind(row) != ChannelRowKind::kChannel) return std::nullopt;
  const ChannelRow r = panel.Row(row);
  try {
    Oid channel_oid = r.id;
    int zone = 0;
    // A nonzero group marks a group entry. Its link must still point at a tChanel, or there is
    // nothing to describe.
    if (r.group != 0) {
      auto entry = LoadTvObject<tUserChanel>(db, r.id);
      channel_oid = entry->chanel->target();
      if (channel_oid == kNullOid || db.ElementClass(channel_oid) != kClassChanel) return std::nullopt;
      zone = entry->zone;
    }
    auto channel = LoadTvObject<tChanel>(db, channel_oid);
    // A plain channel row has no zone of its own, so the channel's zone is used.
    if (r.group == 0) zone = channel->zone;

    ChannelInfo info;
    info.name = panel.Name(row);
    info.logo = channel->logo->oid();
    info.description = channel->info->value();
    if (info.description.empty()) info.description = NoChannelInfoText();
    // A site equal to this text counts as no site, so both the text and the target fall back to
    // the service's values.
    static const std::string kNone = Utf8ToCp1251("нет");
    info.site_is_link = !channel->site.empty() && channel->site != kNone;
    info.site_text = info.site_is_link ? channel->site : NoChannelSiteText();
    info.site_link = info.site_is_link ? channel->site : SiteAddress();
    info.zone_label = ZoneLabel(zone);
    return info;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace zlt

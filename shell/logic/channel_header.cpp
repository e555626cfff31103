/*
 * Turns one channel panel row into the header's text, logo and selected flag, falling back to the
 * placeholder text for headings and for rows outside the panel.
 */
#include "shell/logic/channel_header.h"

#include "shell/logic/language_in_effect.h"

#include "base/cp1251.h"

namespace zlt {

ChannelHeader ChannelHeaderFor(const ChannelPanel& panel, int row) {
  const std::string& nothing = LangText(lang::kConstNothingChosen);
  const std::string& all_of = LangText(lang::kConstAllGroupChannels);
  ChannelHeader header;
  if (!panel.InRange(row) || panel.Kind(row) == ChannelRowKind::kHeading) {
    header.text = nothing;
    return header;
  }
  header.selected = true;
  // Any row that is neither a heading nor a channel is a section row and falls through to the
  // quoted section name.
  if (panel.Kind(row) == ChannelRowKind::kChannel) {
    header.text = panel.Name(row);
    header.logo = panel.Row(row).logo;
    return header;
  }
  // A section's heading carries its name: "Все каналы" or the group's.
  header.text = all_of + " \"" + panel.Name(panel.HeadingOf(panel.SectionOf(row))) + "\"";
  return header;
}

}  // namespace zlt

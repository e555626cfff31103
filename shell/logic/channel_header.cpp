#include "shell/logic/channel_header.h"

#include "base/cp1251.h"

namespace zlt {

ChannelHeader ChannelHeaderFor(const ChannelPanel& panel, int row) {
  static const std::string nothing = Utf8ToCp1251("<Ничего не выбрано>");
  static const std::string all_of = Utf8ToCp1251("Все каналы группы");
  ChannelHeader header;
  if (!panel.InRange(row) || panel.Kind(row) == ChannelRowKind::kHeading) {
    header.text = nothing;
    return header;
  }
  header.selected = true;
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

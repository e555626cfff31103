#pragma once
// The channel header's text (PBc, above the week list) for the channel
// panel row it shows:
//   a heading, a row outside the rows, an empty panel
//                     "<Ничего не выбрано>", nothing selected (the list
//                     shows no programmes)
//   "<Все каналы группы>" of "Все каналы"
//                     "Все каналы группы \"Все каналы\""
//   "<Все каналы группы>" of a group
//                     "Все каналы группы \"NAME\"", the group's name
//   a channel or entry the name the panel shows, with the channel's logo
// Texts are Windows-1251.

#include <string>

#include "engine/oid.h"
#include "shell/logic/channel_panel.h"

namespace zlt {

struct ChannelHeader {
  std::string text;
  Oid logo = kNullOid;    // the channel's logo (a GIF memo); null: none
  bool selected = false;  // false for "<Ничего не выбрано>"
};

ChannelHeader ChannelHeaderFor(const ChannelPanel& panel, int row);

}  // namespace zlt

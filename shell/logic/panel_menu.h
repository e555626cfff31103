#pragma once
// The channel panel's context menu (MenuCh): which items are enabled.
//
// Opening the menu remembers the row under the pointer as the menu's row;
// when that is a visible channel or entry row it becomes the current row,
// otherwise (a heading, a "<Все каналы группы>" row, outside the rows) the
// current row stays. Then:
//
//   "Информация о канале"       the current row is a visible channel or entry
//   "Менеджер каналов"          always
//   "Удалить канал"             the current row is a visible channel or entry
//   "Переместить группу выше"   the menu's row belongs to group 2 or later
//   "Переместить группу ниже"   the menu's row belongs to a group with
//                               another group after it
//   "Удалить группу"            the menu's row belongs to a group
//
// A current row outside the rows disables every item but
// "Менеджер каналов". A "<Все каналы группы>" row belongs to its group.

#include "shell/logic/channel_panel.h"

namespace zlt {

struct ChannelMenu {
  int current = -1;  // the current row once the menu has opened
  bool info = false;
  bool manager = true;
  bool delete_channel = false;
  bool group_up = false;
  bool group_down = false;
  bool delete_group = false;
};

ChannelMenu OpenChannelMenu(const ChannelPanel& panel, int current, int menu_row);

}  // namespace zlt

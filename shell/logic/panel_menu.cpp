/*
 * Works out the context menu's current row and enabled items from the menu's row and the previous
 * current row.
 */
#include "shell/logic/panel_menu.h"

namespace zlt {

ChannelMenu OpenChannelMenu(const ChannelPanel& panel, int current, int menu_row) {
  ChannelMenu menu;
  menu.current = panel.IsVisibleChannel(menu_row) ? menu_row : current;
  if (!panel.InRange(menu.current)) return menu;
  menu.info = menu.delete_channel = panel.IsVisibleChannel(menu.current);
  // Outside the rows the group is taken as 0, which disables every group item.
  const int group = panel.InRange(menu_row) ? panel.SectionOf(menu_row) : 0;
  menu.group_up = group >= 2;
  // Group g has a group below it only while g is less than GroupCount.
  menu.group_down = group >= 1 && group < panel.GroupCount();
  menu.delete_group = group >= 1;
  return menu;
}

}  // namespace zlt

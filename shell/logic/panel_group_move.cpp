/*
 * Swaps a group with its neighbour, first in lGroup and then in the panel. The panel's section
 * exchange and the reopening follow only once the database level has committed.
 */
#include "shell/logic/panel_group_move.h"

#include "shell/logic/panel_edits.h"

namespace zlt {

bool MoveGroup(TTVBase& db, ChannelPanel& panel, int menu_row, GroupMove move, int& current) {
  if (!panel.InRange(menu_row)) return false;
  const int d = panel.SectionOf(menu_row);
  const int other = move == GroupMove::kUp ? d - 1 : d + 1;
  // Section 0 is "Все каналы" and groups are numbered from 1 to GroupCount, so the first group
  // cannot move up and the last cannot move down.
  if (d < 1 || other < 1 || other > panel.GroupCount()) return false;
  const Oid moved = panel.Row(panel.HeadingOf(d)).id;
  const Oid neighbour = panel.Row(panel.HeadingOf(other)).id;
  RunInLevel(db, [&] {
    d_List& groups = db.lGroup();
    groups.Move(PositionOfRow(groups, moved), PositionOfRow(groups, neighbour));
  });
  // ExchangeGroups takes the lower of the two group numbers and returns where the current row
  // ended up.
  current = panel.ExchangeGroups(d < other ? d : other, current);
  panel.OpenSection(panel.HeadingOf(other));
  return true;
}

}  // namespace zlt

/*
 * Checks and carries out channel-panel drops. AcceptsDrop applies the drop rules from the rows'
 * sections and kinds. DropRow either reorders a list within one section or copies the row into
 * another group as a new entry. The database is changed inside one RunInLevel, and the panel is
 * updated only after that returns, so a database error leaves the rows unchanged.
 */
#include "shell/logic/panel_drag.h"

#include "shell/logic/panel_edits.h"

namespace zlt {

bool CanDragRow(const ChannelPanel& panel, int row) { return panel.IsVisibleChannel(row); }

bool AcceptsDrop(const ChannelPanel& panel, int dragged, int target) {
  if (!CanDragRow(panel, dragged)) return false;
  // Rows of a closed section are hidden and cannot take a drop.
  if (!panel.InRange(target) || panel.Height(target) == RowHeight::kHidden) return false;
  if (target == 0 || target == dragged) return false;
  const int from = panel.SectionOf(dragged);
  const int to = panel.SectionOf(target);
  // Rows before AllRowOf(0) are the channel rows of "Все каналы", so an entry dropped there is
  // refused.
  if (from != 0 && target < panel.AllRowOf(0)) return false;
  const ChannelRowKind kind = panel.Kind(target);
  // In section 0 only channel rows qualify; in a group, any row except its "<Все каналы группы>"
  // row does.
  if (to == 0 ? kind != ChannelRowKind::kChannel : kind == ChannelRowKind::kAllOfGroup) return false;
  // Dropping on one's own group heading would copy the entry into the group it is already in.
  return !(kind == ChannelRowKind::kHeading && to == from);
}

int DropRow(TTVBase& db, ChannelPanel& panel, int dragged, int target) {
  if (!AcceptsDrop(panel, dragged, target)) return -1;
  const int from = panel.SectionOf(dragged);
  const int to = panel.SectionOf(target);
  const ChannelRow source = panel.Row(dragged);
  const ChannelRow aim = panel.Row(target);

  // Within one section only the order changes: the source is moved to the target's 1-based
  // position in the list that holds both.
  if (from == to) {
    RunInLevel(db, [&] {
      if (from == 0) {
        d_List& list = db.lChanel();
        list.Move(PositionOfRow(list, source.id), PositionOfRow(list, aim.id));
      } else {
        // The group's object is reached through its heading row, whose id is the group's.
        auto group = LoadTvObject<tGroup>(db, panel.Row(panel.HeadingOf(from)).id);
        d_List& list = *group->lUserChanel;
        list.Move(PositionOfRow(list, source.id), PositionOfRow(list, aim.id));
      }
    });
    panel.MoveRow(dragged, target);
    return target;
  }

  const int heading = panel.HeadingOf(to);
  const bool on_heading = target == heading;
  // The entry is declared outside the level so that its name and oid can still be read for the new
  // row after the commit.
  tUserChanel entry(&db);
  RunInLevel(db, [&] {
    if (from == 0) {
      auto channel = LoadTvObject<tChanel>(db, source.id);
      entry.name = channel->name;
      entry.chanel->SetTarget(source.id);
      entry.zone = channel->zone;
    } else {
      auto original = LoadTvObject<tUserChanel>(db, source.id);
      entry.name = original->name;
      // A copy points at the original entry's channel, not at the entry, so entries always name a
      // channel directly.
      entry.chanel->SetTarget(original->chanel->target());
      entry.zone = original->zone;
      entry.note = original->note;
    }
    // The entry is made persistent before it is added to the group's list.
    entry.CreatePersistent();
    auto group = LoadTvObject<tGroup>(db, panel.Row(heading).id);
    d_List& list = *group->lUserChanel;
    if (on_heading)
      list.Append(entry);
    else
      list.InsertAt(entry, PositionOfRow(list, aim.id) + 1);
  });
  // On the heading the row goes just before the group's "<Все каналы группы>" row, which is the
  // group's end; otherwise it goes right after the target row.
  const int row = on_heading ? panel.AllRowOf(heading) : target + 1;
  panel.InsertRow(row, {false, to, entry.oid(), source.logo, 0}, entry.name, RowHeight::kChannel);
  // The section is opened so that the new row is visible; the dragged row's logo is carried over
  // in the row data.
  panel.OpenSection(heading);
  return row;
}

}  // namespace zlt

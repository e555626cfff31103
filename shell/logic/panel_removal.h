#pragma once
// Deleting from the channel panel: a group entry or a channel
// ("Удалить канал" on the current row) and a group ("Удалить группу" on the
// menu's row), with the question asked first and every reminder that goes
// with them.
//
//   entry    its reminders; the entry, off its group's lUserChanel. Its row
//            goes (the rows below move up with their heights); the group's
//            "<Все каналы группы>" row shows while the open group keeps two
//            or more entries. Selected next: the entry that took the row's
//            place, or the new last entry when the last one went. None
//            left: the section closes and nothing is selected.
//   channel  every entry of it in every group (last to first), the
//            reminders through the channel or those entries, its
//            programmes, then the channel, off lChanel. The panel is
//            rebuilt (the section of `last_group` open, as at start) and
//            "Все каналы" shows open; selected next: the channel at the
//            deleted row's index, one up when the last channel went; none
//            left: nothing.
//   group    the reminders through its entries, its entries (last to
//            first), then the group, off lGroup. The panel is rebuilt as
//            at start from `last_group` and `last_channel`
//            (ChannelPanel::OpenAtStart), which gives the row selected.
//
// The database side is tv_removal.h's. A programme left without a reminder
// loses its `alarm` flag. After a removal the widget reschedules the reminders and, when the panel was
// rebuilt, refills the now-showing group choice. Nothing is written to disk
// here; each removal is one transaction level, aborted on an error (the
// panel is then untouched).
//
// Texts are Windows-1251; the question's line break is "\n".

#include <string>

#include "shell/logic/channel_panel.h"
#include "tvdata/tv_base.h"

namespace zlt {

struct PanelRemoval {
  bool removed = false;  // false: the row was not one to delete; nothing changed
  bool rebuilt = false;  // the panel was rebuilt from the database
  int select = -1;       // the row to select; -1: none left, the list empties
                         // (after a group: OpenAtStart's row, 0 when nothing matched)
};

// "Вы действительно хотите удалить канал NAME из группы \"GROUP\"?" for an
// entry; "Вы действительно хотите удалить канал NAME?" + "\n" +
// "ВНИМАНИЕ: Канал будет удален из всех групп." for a channel (its `name`);
// empty for any other row.
std::string DeleteChannelQuestion(TTVBase& db, const ChannelPanel& panel, int row);
// "Вы действительно хотите удалить группу каналов \"GROUP\"?" for a row of a
// group; empty otherwise.
std::string DeleteGroupQuestion(TTVBase& db, const ChannelPanel& panel, int menu_row);

// Deletes the entry or channel of `row` (a channel or entry row).
PanelRemoval DeleteChannelRow(TTVBase& db, ChannelPanel& panel, int row, const std::string& last_group);
// Deletes the group `menu_row` belongs to.
PanelRemoval DeleteGroup(TTVBase& db, ChannelPanel& panel, int menu_row, const std::string& last_group,
                         const std::string& last_channel);

}  // namespace zlt

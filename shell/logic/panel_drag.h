#pragma once
// Dragging channels and group entries in the channel panel (Ctrl and the
// left button on a channel row).
//
// A drop is accepted when all of these hold:
//   - the dragged row is a visible channel or entry row;
//   - the target row is visible, is not row 0 and not the dragged row;
//   - the dragged row is in "Все каналы", or the target lies below that
//     section's channel rows (an entry never goes back into "Все каналы");
//   - the target is a channel row of "Все каналы", or a group's heading or
//     entry (never a "<Все каналы группы>" row);
//   - the target is not the heading of the dragged row's own group.
//
// The drop, within one section: the channel (in lChanel) or the entry (in
// its group's lUserChanel) moves to the target's position, and its row to
// the target row. Into another group: a new entry is made, a copy of the
// dragged entry (every attribute) or, from a channel, one naming that
// channel with its `name` and `zone`; it goes to the end of the group when
// dropped on the heading, right after the target entry otherwise, and its
// row is inserted at that place. The group's section then shows open (its
// "<Все каналы группы>" row once it has two entries); other rows keep
// their heights.
//
// Errors: what the database raises; the database changes are made in one
// transaction level, aborted on an error (the panel is then untouched).
// Nothing is written to disk here.

#include "shell/logic/channel_panel.h"
#include "tvdata/tv_base.h"

namespace zlt {

// Whether a drag may start on `row`.
bool CanDragRow(const ChannelPanel& panel, int row);
// Whether `dragged` may be dropped on `target` (the rules above).
bool AcceptsDrop(const ChannelPanel& panel, int dragged, int target);
// Makes the drop: returns the new current row (the moved or new row), or
// -1 when AcceptsDrop refuses it (nothing changes).
int DropRow(TTVBase& db, ChannelPanel& panel, int dragged, int target);

}  // namespace zlt

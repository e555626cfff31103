#pragma once
// "Переместить группу выше" / "Переместить группу ниже": the group of the
// menu's row changes places with the group above / below it in lGroup
// (stored at once), and in the panel their rows change places with their
// new group numbers. Both sections close, then the moved group's section
// opens at its new place. The current row follows its content when it was
// in one of the two groups.
//
// Errors: what the database raises (one transaction level, aborted on an
// error; the panel is then untouched). Nothing is written to disk here.

#include "shell/logic/channel_panel.h"
#include "tvdata/tv_base.h"

namespace zlt {

enum class GroupMove { kUp, kDown };

// False when the menu's row is in no group or the group has no neighbour
// that way (nothing changes); `current` is then left as it was.
bool MoveGroup(TTVBase& db, ChannelPanel& panel, int menu_row, GroupMove move, int& current);

}  // namespace zlt

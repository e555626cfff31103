#pragma once
// The channel panel's arrow keys. Only Down and Up move; the widget
// consumes every key either way.
//
// The keys read the rows by their height class, as the panel shows them: a
// heading, a visible row (a channel, an entry or a "<Все каналы группы>"
// row) or a hidden row.
//
//   Down  the next row visible: there. The next row a heading: the row
//         after it when visible; when hidden, the heading's section opens
//         (as a click on it does) and the first row shown there is the new
//         row. Anything else: nothing.
//   Up    only from row 2 on. The previous row visible: there. The
//         previous row a heading: the row before that when visible; when
//         it is hidden (the section above is closed), the section above
//         opens and its last visible row is the new row; when it is
//         another heading, nothing. Anything else: nothing.
//
// A section that opens to nothing (a group without entries) gives nothing,
// so the current row never lands on a hidden row.

#include "shell/logic/channel_panel.h"

namespace zlt {

// The new current row after Down / Up from `current`, or -1 when the
// current row stays. May open a section on the way (the widget repaints).
int RowBelow(ChannelPanel& panel, int current);
int RowAbove(ChannelPanel& panel, int current);

}  // namespace zlt

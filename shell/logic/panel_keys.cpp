/*
 * Turns Down and Up presses into a new current row by reading row heights. A closed section is
 * opened when the move would enter it.
 */
#include "shell/logic/panel_keys.h"

namespace zlt {

namespace {

// Only channel height counts as visible; entry and "<Все каналы группы>" rows share it.
bool Visible(const ChannelPanel& panel, int row) { return panel.Height(row) == RowHeight::kChannel; }
bool Heading(const ChannelPanel& panel, int row) { return panel.Height(row) == RowHeight::kHeading; }
bool Hidden(const ChannelPanel& panel, int row) {
  // Only this test checks the range, so an index past the end never counts as hidden.
  return panel.InRange(row) && panel.Height(row) == RowHeight::kHidden;
}

}  // namespace

int RowBelow(ChannelPanel& panel, int current) {
  if (!panel.InRange(current)) return -1;
  const int next = current + 1;
  if (Visible(panel, next)) return next;
  if (!Heading(panel, next)) return -1;
  const int first = next + 1;
  if (Visible(panel, first)) return first;
  // Only a closed section (first row hidden) is opened; a heading followed by another heading
  // gives nothing.
  if (!Hidden(panel, first)) return -1;
  panel.OpenSection(next);
  // An empty group still shows nothing after opening, which gives -1.
  return Visible(panel, first) ? first : -1;
}

int RowAbove(ChannelPanel& panel, int current) {
  // Rows 0 and 1 have nothing above them to move to.
  if (current < 2 || !panel.InRange(current)) return -1;
  const int previous = current - 1;
  if (Visible(panel, previous)) return previous;
  if (!Heading(panel, previous)) return -1;
  const int last = current - 2;
  if (Visible(panel, last)) return last;
  if (!Hidden(panel, last)) return -1;
  // Example: heading 10, hidden rows 11 to 13, heading 14 and current row 15. Row 13 is hidden, so
  // the scan finds heading 10, opens it, and then returns the lowest visible row from 13 up.
  int heading = last - 1;
  while (heading >= 0 && !Heading(panel, heading)) --heading;
  if (heading < 0) return -1;
  panel.OpenSection(heading);
  // A section of one channel keeps its "<Все каналы группы>" row hidden:
  // its channel is the last row shown.
  for (int row = last; row > heading; --row)
    if (Visible(panel, row)) return row;
  return -1;
}

}  // namespace zlt

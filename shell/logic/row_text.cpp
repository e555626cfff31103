/*
 * Builds one row's plain-text line from the lists' text and the panel's channel names, and decides
 * from the view state whether that line carries a channel column.
 */
#include "shell/logic/row_text.h"

namespace zlt {

std::string RowText(const ProgrammeLists& lists, const ChannelPanel& panel, const ProgrammeRow& row,
                    bool channel_column, bool end_time) {
  if (row.IsDaySeparator()) return DaySeparatorText(row.end);
  if (row.IsChannelSeparator()) return "== " + panel.Name(row.row) + " ==";
  std::string line = FormatDateTime("hh:nn", row.start);
  if (end_time) line += "-" + FormatDateTime("hh:nn", row.end);
  line += ' ';
  if (row.reminder) line += '!';
  if (row.favourite) line += '*';
  // The space after the marks is added only when a mark was written, so an unmarked row keeps a
  // single space before its text.
  if (row.reminder || row.favourite) line += ' ';
  if (channel_column) line += panel.Name(row.row) + " | ";
  for (char c : lists.Text(row)) {
    if (c == '\r') continue;
    if (c == '\n')
      line += " / ";
    else
      line += c;
  }
  return line;
}

bool ShowsChannelColumn(const ViewState& state, const ProgrammeLists& lists) {
  if (state.page != kWeekPage) return true;
  return lists.channels_queried() > 1 && state.SortByTime();
}

}  // namespace zlt

/*
 * Decides what a list draws for a row without drawing it. It picks the empty-list text by page,
 * checks whether the bell shows, chooses the type picture index, and sums column widths for the
 * hint offset and the time-column hit test.
 */
#include "shell/logic/row_paint.h"

#include "shell/logic/language_in_effect.h"

#include "base/cp1251.h"
#include "tvdata/tv_classes.h"

namespace zlt {

const std::string& EmptyListMessage(int page) {
  return LangText(page == kNowPage      ? lang::kConstNothingNow
                  : page == kSearchPage ? lang::kConstNothingFound
                                        : lang::kConstNoData);
}

bool ShowsReminderBell(const ProgrammeRow& row, TDateTime now, int show_minutes) {
  // Minutes divided by 1440 give days: with 5 minutes and a 20:00 start, the bell goes at 19:55.
  return !row.IsSeparator() && row.reminder && now < row.start - show_minutes / 1440.0;
}

int TypePictureIndex(const ProgrammeRow& row, bool ended) {
  if (row.type >= kGenreCount) return -1;
  // An ended row of type 3 gives picture 19.
  return row.type + (ended ? 16 : 0);
}

int HintOffset(int page, const ViewOptions& options, int time_width, int row_height) {
  int offset = time_width + row_height;
  if (options.show_type) offset += row_height;
  if (options.show_end_time) offset += time_width;
  if (page == kNowPage || page == kSearchPage) offset += 98;
  return offset;
}

bool InNowTimeColumns(int x, int name_width, int row_height, int time_width, bool end_time_shown) {
  const int c = name_width + row_height + 5;
  return x >= c && x <= c + time_width * (end_time_shown ? 2 : 1);
}

}  // namespace zlt

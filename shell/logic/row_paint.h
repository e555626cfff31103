#pragma once
// What a programme list draws for a row, decided without drawing: the
// empty list's message, whether the reminder bell shows, which type
// picture, and where the text column starts (the one-line hint's offset).
// Texts are Windows-1251.

#include <string>

#include "base/datetime.h"
#include "shell/logic/programme_row.h"
#include "shell/logic/view_state.h"

namespace zlt {

// "НЕТ ДАННЫХ ДЛЯ ОТОБРАЖЕНИЯ" (week), "CЕЙЧАС НИЧЕГО НЕ ИДЕТ" (now
// showing; its first letter is a Latin C, as the guide has always shown
// it), "ПО ДАННОМУ ЗАПРОСУ НИЧЕГО НЕ НАЙДЕНО" (search).
const std::string& EmptyListMessage(int page);

// The bell shows while the reminder's popup is still to come: the row has
// a reminder and `now` is before its start less `show_minutes`.
bool ShowsReminderBell(const ProgrammeRow& row, TDateTime now, int show_minutes);

// The type picture of a row: its genre, in grey (+16) when it is drawn in
// the past colour; -1 when the type is not a genre.
int TypePictureIndex(const ProgrammeRow& row, bool ended);

// Where the one-line hint sits, from the row's left edge: the start time
// column, the reminder cell (one row height), the type cell (one row
// height, when shown), the end time column (when shown), and 98 on the
// now-showing and search lists.
int HintOffset(int page, const ViewOptions& options, int time_width, int row_height);

// A double click on the now-showing list at `x` falls on the time columns
// (and toggles the reminder) when c <= x <= c + the time columns, c being
// the channel name's width (at most half the list) + one row height + 5.
bool InNowTimeColumns(int x, int name_width, int row_height, int time_width, bool end_time_shown);

}  // namespace zlt

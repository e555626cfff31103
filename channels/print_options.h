#pragma once
// From the guide's print settings and view to the layout's options: the
// settings' numbers, and the page heading of each mode.

#include <string>

#include "base/datetime.h"
#include "channels/print_layout.h"
#include "shell/logic/guide_settings.h"
#include "shell/logic/view_state.h"

namespace zlt {

// Columns, margins, gap, the marks, the time window, the text limit and the
// font size of `settings`; the site address of the service. The page, the
// area, the heading and channel_lines are left for the caller.
PrintLayoutOptions PrintOptionsFrom(const PrintSettings& settings);

// By parameters: "Программа телепередач на неделю c " + the week's text
// (tvdata/weeks.h) with every "-" read as "по".
std::string WeekPrintHeading(TDateTime monday);

// On screen: the now-showing page "Программа телепередач.", the search page
// "Результаты поиска", the week page the channel's name + " (" + "ВСЯ
// НЕДЕЛЯ, dd.mm - dd.mm)" for the whole week or "dddd, dd.mm)" for a day.
std::string ScreenPrintHeading(const ViewState& state, const std::string& channel_name);

// Whether programme rows printed from the screen name their channel: the
// now-showing and search pages, and the week page sorted by channel.
bool ScreenPrintChannelLines(const ViewState& state);

}  // namespace zlt

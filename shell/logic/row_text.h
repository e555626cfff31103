#pragma once
// One shown row as a line of text, as the lists would read aloud: what
// `zltdb week|now|search` prints and what the tests compare.
//
//   day separator      ПОНЕДЕЛЬНИК, 07.12.2026
//   channel separator  == <the panel's name of the channel> ==
//   programme          hh:nn-hh:nn [!][*] [<channel> | ]<text>
//
// "!" marks a reminder, "*" a favourite; the end time only with
// `end_time`, the channel only with `channel_column`. Line breaks in the
// text become " / ". Windows-1251 in and out.

#include <string>

#include "shell/logic/channel_panel.h"
#include "shell/logic/programme_lists.h"

namespace zlt {

std::string RowText(const ProgrammeLists& lists, const ChannelPanel& panel, const ProgrammeRow& row,
                    bool channel_column, bool end_time = true);

// Whether the week list shows the channel column: several channels queried
// and sorted by start time. The now-showing and search lists always do.
bool ShowsChannelColumn(const ViewState& state, const ProgrammeLists& lists);

}  // namespace zlt

#pragma once
// The print rows: what a print job lays out (channels/print_layout.h), as
// ProgrammeRow records:
//   - programme rows;
//   - channel separators (start 0, end 0, `row` the channel panel row whose
//     name and logo the heading shows);
//   - day separators (start 0, end the day, type 16).
// Either copied from a list as shown, or built by parameters from the
// database. Texts Windows-1251.

#include <array>
#include <string>
#include <vector>

#include "base/datetime.h"
#include "shell/logic/channel_panel.h"
#include "shell/logic/programme_row.h"
#include "tvdata/tv_base.h"

namespace zlt {

// One row of the dialog's channel choice: a channel row or group entry row
// of the panel (never a heading, never a "<Все каналы группы>" row), with
// the channel it reads (for an entry, the channel it refers to), the shown
// name and zone, and the panel row.
struct PrintChannelChoice {
  ChannelTarget target;
  std::string text;  // name + " (" + zone label + ")"
};

// The choice list, in panel order. Rows whose object cannot be read are
// left out.
std::vector<PrintChannelChoice> PrintChannelChoices(TTVBase& db, const ChannelPanel& panel);

// The zone label of a choice's text: "GMT+03:00" style, as the zone list
// writes the offset ("GMT 00:00" for zero).
std::string PrintZoneLabel(int zone);

struct PrintParameters {
  TDateTime monday = 0;           // the week
  int day_start_hour = 6;         // the TV day begins at this hour ("BeginDay")
  std::array<bool, 7> days{};     // Monday..Sunday
  std::vector<ChannelTarget> channels;  // the checked ones, in list order
  // Positions 0..14 the genres, 15 the favourites; a row goes by 15 when it
  // is a favourite, else by its genre.
  std::array<bool, 16> types{};
};

// Appends the rows by parameters to `out`: for every checked day a day
// separator, then for every channel a channel separator and its programmes
// of [day + h, day + 1 + h) read in the channel's zone z (stored times
// shifted by (z - 6)/48 day). A zone beyond +47 reads the day before as
// zone z - 48, below -47 the day after as z + 48. A row is a favourite
// when its stored flag is set or a favourites line matches its text.
// Channel separators with no programme after them and day separators with
// nothing after them are dropped. Query errors add no rows.
void BuildPrintRows(TTVBase& db, const ChannelPanel& panel, const PrintParameters& parameters, ProgrammeRows& out);

// Copies a list's shown rows, dropping separators that head nothing (a
// channel separator followed by no programme row, a day separator followed
// by no row at all) and the plain spacer rows that are neither.
void CopyPrintRows(const ProgrammeRows& shown, ProgrammeRows& out);

}  // namespace zlt

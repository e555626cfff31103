/*
 * Produces the rows a print job lays out, either built from the database by parameters or copied
 * from a shown list. Both paths end in AppendWithoutEmptySeparators, which drops separators that
 * head nothing and copies the kept texts into the output's own text pool. The file also builds the
 * channel choice list, labelling each target with its zone.
 */
#include "channels/print_rows.h"

#include "base/cp1251.h"
#include "shell/logic/programme_lists.h"
#include "shell/logic/view_state.h"
#include "shell/logic/zone_list.h"
#include "tvdata/favourites.h"
#include "tvdata/zones.h"

namespace zlt {

namespace {

// The types position that favourites take, past the genre positions 0..14.
constexpr int kFavouritePosition = 15;

// Appends `rows` to `out` without the separators that head nothing.
void AppendWithoutEmptySeparators(const ProgrammeRows& rows, ProgrammeRows& out) {
  std::vector<ProgrammeRow> kept;
  kept.reserve(size_t(rows.Count()));
  // Backwards: whether a programme row, and whether any row, follows.
  bool programme_follows = false;
  bool row_follows = false;
  // The scan runs backwards, so at each separator it is already known what follows it.
  for (int i = rows.Count() - 1; i >= 0; --i) {
    const ProgrammeRow r = rows.At(i);
    if (r.IsChannelSeparator()) {
      if (!programme_follows) continue;
      programme_follows = false;  // each channel separator heads its own programmes
    } else if (r.IsDaySeparator()) {
      if (!row_follows) continue;
      programme_follows = false;
    } else if (r.IsSeparator()) {
      continue;
    } else {
      programme_follows = true;
    }
    // A day separator clears row_follows. For example, in [Day1, Chan, Day2, Chan, prog] both Day2
    // and its Chan are kept, the first Chan is dropped, and Day1 is dropped because only a day
    // separator follows it.
    row_follows = !r.IsDaySeparator();
    kept.push_back(r);
  }
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    ProgrammeRow r = *it;
    // r.text indexes the source pool, so a programme's text is re-added to out's pool; separators
    // carry no text.
    if (!r.IsSeparator()) r.text = out.texts().Add(rows.Text(r));
    out.Append(r);
  }
}

}  // namespace

std::string PrintZoneLabel(int zone) {
  const std::string item = ZoneItemText(zone + kZoneItemOffset);
  const size_t open = item.find('(');
  const size_t close = item.find(')');
  // An item without a well-ordered "(...)" part is returned whole.
  if (open == std::string::npos || close == std::string::npos || close < open) return item;
  return item.substr(open + 1, close - open - 1);
}

std::vector<PrintChannelChoice> PrintChannelChoices(TTVBase& db, const ChannelPanel& panel) {
  std::vector<PrintChannelChoice> out;
  for (int i = 0; i < panel.Count(); ++i) {
    if (panel.Kind(i) != ChannelRowKind::kChannel) continue;
    for (const ChannelTarget& t : panel.Targets(db, i))
      out.push_back({t, t.name + " (" + PrintZoneLabel(t.zone) + ")"});
  }
  return out;
}

void BuildPrintRows(TTVBase& db, const ChannelPanel& panel, const PrintParameters& parameters, ProgrammeRows& out) {
  ViewState state;
  ProgrammeLists lists(db, panel, state);
  std::vector<Favourite> favourites;
  try {
    favourites = ParseFavourites(db.SysInfo().favourites->lines());
  } catch (const std::exception&) {
    // No favourites readable: only the stored flags mark rows.
  }
  TextPool texts;
  ProgrammeRows built(texts);
  for (int d = 0; d < 7; ++d) {
    if (!parameters.days[size_t(d)]) continue;
    const TDateTime day = parameters.monday + d;
    built.Append(ProgrammeRow::DaySeparator(day));
    for (const ChannelTarget& channel : parameters.channels) {
      ChannelTarget t = channel;
      // The TV day starts at day_start_hour; for example, 6 gives day + 0.25.
      TDateTime from = day + parameters.day_start_hour / 24.0;
      // A zone beyond ±47 is folded back by 48 and moves the window by a day; for example, zone 50
      // reads from a day earlier as zone 2.
      if (t.zone > 47) {
        from -= 1;
        t.zone -= 48;
      } else if (t.zone < -47) {
        from += 1;
        t.zone += 48;
      }
      ProgrammeRow separator;
      separator.row = t.row;
      separator.zone = t.zone;
      built.Append(separator);
      // The window is read as stored times; the rows come out shifted.
      const TDateTime shift = ToZoneTime(0, t.zone);
      lists.fetched().Clear();
      lists.QueryChannel(t, from + shift, from + 1 + shift, {}, false);
      for (int i = 0; i < lists.fetched().Count(); ++i) {
        ProgrammeRow r = lists.fetched().At(i);
        const std::string& text = lists.Text(r);
        r.favourite = r.favourite || (!favourites.empty() && AnyFavouriteMatches(favourites, UpperCase(text)));
        // A favourite goes by position 15 whatever its genre; a type outside 0..15 is skipped.
        const int position = r.favourite ? kFavouritePosition : r.type;
        if (position < 0 || position > 15 || !parameters.types[size_t(position)]) continue;
        r.text = texts.Add(text);
        built.Append(r);
      }
    }
  }
  AppendWithoutEmptySeparators(built, out);
}

void CopyPrintRows(const ProgrammeRows& shown, ProgrammeRows& out) { AppendWithoutEmptySeparators(shown, out); }

}  // namespace zlt

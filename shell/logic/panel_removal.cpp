/*
 * Builds the delete questions and carries out deletions from the channel panel. The database work
 * goes to tv_removal.h. Removing an entry patches the rows in place, while deleting a channel or a
 * group rebuilds the panel from the database. The returned PanelRemoval tells the widget whether
 * anything changed, whether the panel was rebuilt, and which row to select.
 */
#include "shell/logic/panel_removal.h"

#include <algorithm>
#include <memory>

#include "shell/logic/tv_removal.h"

namespace zlt {

namespace {

// A section's group object is loaded through the id of its heading row.
std::unique_ptr<tGroup> GroupOf(TTVBase& db, const ChannelPanel& panel, int section) {
  return LoadTvObject<tGroup>(db, panel.Row(panel.HeadingOf(section)).id);
}

PanelRemoval DeleteEntry(TTVBase& db, ChannelPanel& panel, int row) {
  const int heading = panel.HeadingOf(panel.SectionOf(row));
  DeleteGroupEntry(db, panel.Row(heading).id, panel.Row(row).id);

  // This is read before the removal shifts the rows. The row just above the group's "<Все каналы
  // группы>" row is its last entry.
  const bool was_last = row == panel.AllRowOf(heading) - 1;
  panel.RemoveRow(row);
  const int n = panel.ChannelCount(heading);
  // The all-row must be set again because removal can leave the open group with one entry or none.
  panel.SetHeight(panel.AllRowOf(heading), panel.IsOpen(heading) && n > 1 ? RowHeight::kChannel
                                                                          : RowHeight::kHidden);
  PanelRemoval result;
  result.removed = true;
  if (n > 0) {
    // Example: entries at rows 5 to 7. Deleting 7 selects 6, while deleting 5 selects the new row
    // 5.
    result.select = was_last ? row - 1 : row;
  } else if (panel.IsOpen(heading)) {
    // An empty group is closed so that its section does not stand open with nothing in it.
    panel.ToggleSection(heading);
  }
  return result;
}

PanelRemoval DeleteChannel(TTVBase& db, ChannelPanel& panel, int row, const std::string& last_group) {
  DeleteChannelEverywhere(db, panel.Row(row).id);
  // A channel's entries in every group go with it, so patching rows would not be enough and the
  // whole panel is rebuilt.
  panel.Build(db);
  panel.OpenAtStart(last_group, std::string());
  panel.OpenSection(0);
  PanelRemoval result;
  result.removed = result.rebuilt = true;
  const int n = panel.ChannelCount(0);
  // Example: deleting row 5 of 5 channels leaves n = 4, so row 4 is selected.
  if (n > 0) result.select = std::min(row, n);
  return result;
}

}  // namespace

std::string DeleteChannelQuestion(TTVBase& db, const ChannelPanel& panel, int row) {
  // Only channel and entry rows have a question; headings and "<Все каналы группы>" rows get the
  // empty string.
  if (!panel.InRange(row) || panel.Kind(row) != ChannelRowKind::kChannel) return std::string();
  const int section = panel.SectionOf(row);
  // A row in section 0 names a tChanel; a row in a group names a tUserChanel.
  if (section == 0) return DeleteChannelQuestionText(LoadTvObject<tChanel>(db, panel.Row(row).id)->name);
  return DeleteEntryQuestionText(LoadTvObject<tUserChanel>(db, panel.Row(row).id)->name,
                                 GroupOf(db, panel, section)->name);
}

std::string DeleteGroupQuestion(TTVBase& db, const ChannelPanel& panel, int menu_row) {
  if (!panel.InRange(menu_row) || panel.SectionOf(menu_row) == 0) return std::string();
  return DeleteGroupQuestionText(GroupOf(db, panel, panel.SectionOf(menu_row))->name);
}

PanelRemoval DeleteChannelRow(TTVBase& db, ChannelPanel& panel, int row, const std::string& last_group) {
  // Any other row returns the default PanelRemoval, with removed false and nothing touched.
  if (!panel.InRange(row) || panel.Kind(row) != ChannelRowKind::kChannel) return PanelRemoval{};
  return panel.SectionOf(row) == 0 ? DeleteChannel(db, panel, row, last_group) : DeleteEntry(db, panel, row);
}

PanelRemoval DeleteGroup(TTVBase& db, ChannelPanel& panel, int menu_row, const std::string& last_group,
                         const std::string& last_channel) {
  // Any row of a group section qualifies, including its heading and its "<Все каналы группы>" row.
  if (!panel.InRange(menu_row) || panel.SectionOf(menu_row) == 0) return PanelRemoval{};
  const Oid group_oid = panel.Row(panel.HeadingOf(panel.SectionOf(menu_row))).id;
  DeleteGroupWithEntries(db, group_oid);
  panel.Build(db);
  PanelRemoval result;
  result.removed = result.rebuilt = true;
  // OpenAtStart both reopens the saved section and gives the row to select.
  result.select = panel.OpenAtStart(last_group, last_channel);
  return result;
}

}  // namespace zlt

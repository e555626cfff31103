#include "shell/logic/panel_removal.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "base/cp1251.h"
#include "base/format_text.h"
#include "shell/logic/panel_edits.h"
#include "shell/logic/reminders.h"

namespace zlt {

namespace {

std::unique_ptr<tGroup> GroupOf(TTVBase& db, const ChannelPanel& panel, int section) {
  return LoadTvObject<tGroup>(db, panel.Row(panel.HeadingOf(section)).id);
}

// Deletes the entries at these positions of the group (1-based, any
// order), from the last to the first.
void DeleteEntries(TTVBase& db, tGroup& group, std::vector<int> positions) {
  std::sort(positions.rbegin(), positions.rend());
  for (int position : positions) {
    tUserChanel entry(&db);
    group.lUserChanel->LoadElementAt(position, entry);
    group.lUserChanel->RemoveAt(position);
    entry.DeletePersistent();
  }
}

std::vector<int> AllPositions(const d_List& list) {
  std::vector<int> positions(size_t(list.Count()));
  for (size_t i = 0; i < positions.size(); ++i) positions[i] = int(i) + 1;
  return positions;
}

PanelRemoval DeleteEntry(TTVBase& db, ChannelPanel& panel, int row) {
  const int section = panel.SectionOf(row);
  const Oid entry = panel.Row(row).id;
  RunInLevel(db, [&] {
    auto group = GroupOf(db, panel, section);
    DeleteRemindersThrough(db, {entry});
    DeleteEntries(db, *group, {PositionOfRow(*group->lUserChanel, entry)});
  });

  const int heading = panel.HeadingOf(section);
  const bool was_last = row == panel.AllRowOf(heading) - 1;
  panel.RemoveRow(row);
  const int n = panel.ChannelCount(heading);
  panel.SetHeight(panel.AllRowOf(heading), panel.IsOpen(heading) && n > 1 ? RowHeight::kChannel
                                                                          : RowHeight::kHidden);
  PanelRemoval result;
  result.removed = true;
  if (n > 0) {
    result.select = was_last ? row - 1 : row;
  } else if (panel.IsOpen(heading)) {
    panel.ToggleSection(heading);
  }
  return result;
}

PanelRemoval DeleteChannel(TTVBase& db, ChannelPanel& panel, int row, const std::string& last_group) {
  const Oid channel_oid = panel.Row(row).id;
  RunInLevel(db, [&] {
    std::set<Oid> owners{channel_oid};
    std::vector<std::unique_ptr<tGroup>> groups;
    std::vector<std::vector<int>> positions;
    for (Oid g : db.lGroup().ElementOids()) {
      groups.push_back(LoadTvObject<tGroup>(db, g));
      positions.emplace_back();
      const std::vector<Oid> entries = groups.back()->lUserChanel->ElementOids();
      for (size_t i = 0; i < entries.size(); ++i) {
        if (LoadTvObject<tUserChanel>(db, entries[i])->chanel->target() != channel_oid) continue;
        owners.insert(entries[i]);
        positions.back().push_back(int(i) + 1);
      }
    }
    for (size_t g = 0; g < groups.size(); ++g) DeleteEntries(db, *groups[g], positions[g]);
    DeleteRemindersThrough(db, owners);

    auto channel = LoadTvObject<tChanel>(db, channel_oid);
    // The list lets go of its programmes first, so deleting each one has no
    // list left to take it off.
    const std::vector<Oid> programmes = channel->List->ElementOids();
    channel->List->ClearList();
    for (Oid p : programmes) LoadTvObject<tPer>(db, p)->DeletePersistent();
    db.lChanel().RemoveAt(PositionOfRow(db.lChanel(), channel_oid));
    channel->DeletePersistent();
  });

  panel.Build(db);
  panel.OpenAtStart(last_group, std::string());
  panel.OpenSection(0);
  PanelRemoval result;
  result.removed = result.rebuilt = true;
  const int n = panel.ChannelCount(0);
  if (n > 0) result.select = std::min(row, n);
  return result;
}

}  // namespace

std::string DeleteChannelQuestion(TTVBase& db, const ChannelPanel& panel, int row) {
  if (!panel.InRange(row) || panel.Kind(row) != ChannelRowKind::kChannel) return std::string();
  const int section = panel.SectionOf(row);
  if (section == 0) {
    static const std::string pattern = Utf8ToCp1251("Вы действительно хотите удалить канал %s?");
    static const std::string warning = Utf8ToCp1251("ВНИМАНИЕ: Канал будет удален из всех групп.");
    return FormatText(pattern, {LoadTvObject<tChanel>(db, panel.Row(row).id)->name}) + "\n" + warning;
  }
  static const std::string pattern = Utf8ToCp1251("Вы действительно хотите удалить канал %s из группы \"%s\"?");
  return FormatText(pattern, {LoadTvObject<tUserChanel>(db, panel.Row(row).id)->name,
                              GroupOf(db, panel, section)->name});
}

std::string DeleteGroupQuestion(TTVBase& db, const ChannelPanel& panel, int menu_row) {
  if (!panel.InRange(menu_row) || panel.SectionOf(menu_row) == 0) return std::string();
  static const std::string pattern = Utf8ToCp1251("Вы действительно хотите удалить группу каналов \"%s\"?");
  return FormatText(pattern, {GroupOf(db, panel, panel.SectionOf(menu_row))->name});
}

PanelRemoval DeleteChannelRow(TTVBase& db, ChannelPanel& panel, int row, const std::string& last_group) {
  if (!panel.InRange(row) || panel.Kind(row) != ChannelRowKind::kChannel) return PanelRemoval{};
  return panel.SectionOf(row) == 0 ? DeleteChannel(db, panel, row, last_group) : DeleteEntry(db, panel, row);
}

PanelRemoval DeleteGroup(TTVBase& db, ChannelPanel& panel, int menu_row, const std::string& last_group,
                         const std::string& last_channel) {
  if (!panel.InRange(menu_row) || panel.SectionOf(menu_row) == 0) return PanelRemoval{};
  const Oid group_oid = panel.Row(panel.HeadingOf(panel.SectionOf(menu_row))).id;
  RunInLevel(db, [&] {
    auto group = LoadTvObject<tGroup>(db, group_oid);
    const std::vector<Oid> entries = group->lUserChanel->ElementOids();
    DeleteRemindersThrough(db, std::set<Oid>(entries.begin(), entries.end()));
    DeleteEntries(db, *group, AllPositions(*group->lUserChanel));
    db.lGroup().RemoveAt(PositionOfRow(db.lGroup(), group_oid));
    group->DeletePersistent();
  });
  panel.Build(db);
  PanelRemoval result;
  result.removed = result.rebuilt = true;
  result.select = panel.OpenAtStart(last_group, last_channel);
  return result;
}

}  // namespace zlt

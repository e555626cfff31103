/*
 * Deletes channels, group entries and groups together with the reminders set through them, each
 * deletion run inside one RunInLevel call, and builds the confirmation questions from language
 * texts. The three deletions share DeleteEntries, which takes entries off a group's lUserChanel by
 * 1-based position and deletes them, and DeleteRemindersThrough, which is given the set of owner
 * OIDs whose reminders go.
 */
#include "shell/logic/tv_removal.h"

#include "shell/logic/language_in_effect.h"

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

// Deletes the entries at these positions of the group (1-based, any
// order), from the last to the first.
void DeleteEntries(TTVBase& db, tGroup& group, std::vector<int> positions) {
  // Descending order, so removing one position never shifts a position still to be removed; {1, 3}
  // removes 3, then 1.
  std::sort(positions.rbegin(), positions.rend());
  for (int position : positions) {
    tUserChanel entry(&db);
    // The entry is loaded before RemoveAt, so it can still be deleted once it is off the list.
    group.lUserChanel->LoadElementAt(position, entry);
    group.lUserChanel->RemoveAt(position);
    entry.DeletePersistent();
  }
}

}  // namespace

std::string DeleteChannelQuestionText(const std::string& channel_name) {
  // The channel name fills the question's placeholder, and the warning follows on its own line.
  return FormatText(LangText(lang::kConstDeleteChannelQuestion), {channel_name}) + "\n" +
         LangText(lang::kConstDeleteChannelWarning);
}

std::string DeleteEntryQuestionText(const std::string& entry_name, const std::string& group_name) {
  return FormatText(LangText(lang::kConstDeleteFromGroupQuestion), {entry_name, group_name});
}

std::string DeleteGroupQuestionText(const std::string& group_name) {
  return FormatText(LangText(lang::kConstDeleteGroupQuestion), {group_name});
}

void DeleteChannelEverywhere(TTVBase& db, Oid channel_oid) {
  RunInLevel(db, [&] {
    // The owner set starts with the channel itself, so reminders set directly through the channel
    // go too; each matching entry is added below.
    std::set<Oid> owners{channel_oid};
    // Groups stay loaded so that groups[g] and positions[g] still pair up in the deletion pass.
    std::vector<std::unique_ptr<tGroup>> groups;
    std::vector<std::vector<int>> positions;
    for (Oid g : db.lGroup().ElementOids()) {
      groups.push_back(LoadTvObject<tGroup>(db, g));
      positions.emplace_back();
      const std::vector<Oid> entries = groups.back()->lUserChanel->ElementOids();
      for (size_t i = 0; i < entries.size(); ++i) {
        if (LoadTvObject<tUserChanel>(db, entries[i])->chanel->target() != channel_oid) continue;
        owners.insert(entries[i]);
        // Positions are 1-based for DeleteEntries: the element at index 0 is position 1.
        positions.back().push_back(int(i) + 1);
      }
    }
    // Every matching entry is found before any is deleted; a group with no match has an empty
    // position list and is left as it is.
    for (size_t g = 0; g < groups.size(); ++g) DeleteEntries(db, *groups[g], positions[g]);
    DeleteRemindersThrough(db, owners);

    auto channel = LoadTvObject<tChanel>(db, channel_oid);
    // The list lets go of its programmes first, so deleting each one has no
    // list left to take it off.
    const std::vector<Oid> programmes = channel->List->ElementOids();
    channel->List->ClearList();
    for (Oid p : programmes) LoadTvObject<tPer>(db, p)->DeletePersistent();
    // The channel comes off lChanel before the object itself is deleted.
    db.lChanel().RemoveAt(PositionOfRow(db.lChanel(), channel_oid));
    channel->DeletePersistent();
  });
}

void DeleteGroupEntry(TTVBase& db, Oid group_oid, Oid entry) {
  RunInLevel(db, [&] {
    auto group = LoadTvObject<tGroup>(db, group_oid);
    // The reminders through the entry go before the entry itself.
    DeleteRemindersThrough(db, {entry});
    DeleteEntries(db, *group, {PositionOfRow(*group->lUserChanel, entry)});
  });
}

void DeleteGroupWithEntries(TTVBase& db, Oid group_oid) {
  RunInLevel(db, [&] {
    auto group = LoadTvObject<tGroup>(db, group_oid);
    const std::vector<Oid> entries = group->lUserChanel->ElementOids();
    DeleteRemindersThrough(db, std::set<Oid>(entries.begin(), entries.end()));
    std::vector<int> positions(entries.size());
    // Every position 1..n, so the whole lUserChanel is emptied.
    for (size_t i = 0; i < positions.size(); ++i) positions[i] = int(i) + 1;
    DeleteEntries(db, *group, positions);
    // The group comes off lGroup only after its entries are gone.
    db.lGroup().RemoveAt(PositionOfRow(db.lGroup(), group_oid));
    group->DeletePersistent();
  });
}

}  // namespace zlt

/*
 * Implements the channel manager's lists and edits. ManagerList packs each row into a fixed record
 * in a tRamLst, with names in a TextPool, logos in an append-only icon table and selection flags
 * in a parallel vector. ChannelManager fills two such lists, and its cache of group ids and names,
 * from the database. Edits change the database first, mostly inside one RunInLevel call, and only
 * then mirror the change into the lists, so an exception leaves the shown rows as they were. Rows
 * are 0-based while the database lists are 1-based, hence the + 1 at every database move and
 * insert.
 */
#include "shell/logic/channel_manager.h"

#include <algorithm>
#include <exception>

#include "base/le_bytes.h"
#include "shell/logic/panel_edits.h"
#include "shell/logic/tv_removal.h"

namespace zlt {

namespace {

// Decoded form of one row record. Its field order matches the byte layout that Encode and Decode
// share.
struct Record {
  uint32_t name = 0;
  int32_t icon = -1;
  int32_t zone = 0;
  Oid id = kNullOid;
};

// Writes exactly kRecordSize (16) bytes, so p must have room for all of them.
void Encode(const Record& r, uint8_t* p) {
  PutU32(p, r.name);
  PutI32(p + 4, r.icon);
  PutI32(p + 8, r.zone);
  PutU32(p + 12, r.id);
}

// The caller must first check that the item holds at least kRecordSize bytes.
Record Decode(const uint8_t* p) { return {GetU32(p), GetI32(p + 4), GetI32(p + 8), GetU32(p + 12)}; }

// The flag of `from` ends at `to`, the ones between shift: what a row move
// does to the selection.
void MoveFlag(std::vector<bool>& flags, int from, int to) {
  // Erasing before inserting makes `to` the final index. For example, flags [a,b,c] moved from 0
  // to 2 become [b,c,a].
  const bool flag = flags[size_t(from)];
  flags.erase(flags.begin() + from);
  flags.insert(flags.begin() + to, flag);
}

}  // namespace

// ---------------------------------------------------------------------------
// ManagerList

ManagerRow ManagerList::Row(int index) const {
  // A missing or short item gives a default row instead of reading past its bytes. A stored icon
  // index outside the table gives a null logo.
  const tRamLstItem* item = records_.Item(index);
  if (item == nullptr || item->size() < kRecordSize) return ManagerRow{};
  const Record r = Decode(item->data());
  ManagerRow row;
  row.name = names_.At(r.name);
  row.zone = r.zone;
  row.logo = r.icon >= 0 && size_t(r.icon) < icons_.size() ? icons_[size_t(r.icon)] : kNullOid;
  row.id = r.id;
  return row;
}

int ManagerList::Icon(int index) const {
  const tRamLstItem* item = records_.Item(index);
  if (item == nullptr || item->size() < kRecordSize) return -1;
  return Decode(item->data()).icon;
}

void ManagerList::SetCurrent(int index) {
  // -1 clears the current row. Any other out-of-range value leaves the current row unchanged.
  if (index == -1 || InRange(index)) current_ = index;
}

void ManagerList::SetSelected(int index, bool selected) {
  if (InRange(index)) selected_[size_t(index)] = selected;
}

void ManagerList::SelectOnly(int index) {
  std::fill(selected_.begin(), selected_.end(), false);
  SetSelected(index, true);
}

std::vector<int> ManagerList::SelectedRows() const {
  std::vector<int> rows;
  for (int i = 0; i < Count(); ++i)
    if (selected_[size_t(i)]) rows.push_back(i);
  return rows;
}

// Pool, records, icons and flags are reset together, so no record is left holding an index into a
// cleared table.
void ManagerList::Clear() {
  names_.Clear();
  records_.Clear();
  icons_.clear();
  selected_.clear();
  current_ = -1;
}

// Every insert adds a new name and a new icon slot, so the record's icon index is the table size
// before the push. On an empty table the first row gets icon 0.
int ManagerList::Insert(int index, const ManagerRow& row) {
  Record r;
  r.name = names_.Add(row.name);
  r.icon = int32_t(icons_.size());
  r.zone = row.zone;
  r.id = row.id;
  icons_.push_back(row.logo);
  uint8_t bytes[kRecordSize];
  Encode(r, bytes);
  const int at = records_.Insert(index, bytes, kRecordSize);
  // The flag goes where records_ actually put the row, which differs from `index` when `index` is
  // outside the rows.
  selected_.insert(selected_.begin() + at, false);
  return at;
}

// Only the record and its flag go; the pooled name and the icon stay. The current row is clamped
// to the new last row, which is -1 once the list is empty.
void ManagerList::Remove(int index) {
  if (!InRange(index)) return;
  records_.Delete(index);
  selected_.erase(selected_.begin() + index);
  if (current_ >= Count()) current_ = Count() - 1;
}

void ManagerList::Move(int from, int to) {
  if (!InRange(from) || !InRange(to) || from == to) return;
  // Records and flags move together, so a row keeps its selection. The current row index does not
  // follow the move.
  records_.Move(from, to);
  MoveFlag(selected_, from, to);
}

void ManagerList::SetName(int index, const std::string& name) {
  const tRamLstItem* item = records_.Item(index);
  if (item == nullptr || item->size() < kRecordSize) return;
  Record r = Decode(item->data());
  // A rename adds a new pool entry instead of overwriting the old text. The record is rewritten
  // with only the name index changed.
  r.name = names_.Add(name);
  uint8_t bytes[kRecordSize];
  Encode(r, bytes);
  records_.Replace(index, bytes, kRecordSize);
}

void ManagerList::SetZone(int index, int zone) {
  const tRamLstItem* item = records_.Item(index);
  if (item == nullptr || item->size() < kRecordSize) return;
  Record r = Decode(item->data());
  r.zone = zone;
  uint8_t bytes[kRecordSize];
  Encode(r, bytes);
  records_.Replace(index, bytes, kRecordSize);
}

// ---------------------------------------------------------------------------
// Showing

ManagerRow ChannelManager::ChannelRowOf(Oid c) {
  auto channel = LoadTvObject<tChanel>(db_, c);
  return {channel->ShownName(), channel->zone, channel->logo->oid(), c};
}

ManagerRow ChannelManager::EntryRowOf(Oid e) {
  auto entry = LoadTvObject<tUserChanel>(db_, e);
  Oid logo = kNullOid;
  const Oid channel = entry->chanel->target();
  // The link is followed only when it points at a tChanel. Otherwise the entry is shown without a
  // logo.
  if (channel != kNullOid && db_.ElementClass(channel) == kClassChanel) {
    try {
      logo = LoadTvObject<tChanel>(db_, channel)->logo->oid();
    } catch (const std::exception&) {
      logo = kNullOid;  // an entry whose channel cannot be read has no logo
    }
  }
  return {entry->name, entry->zone, logo, e};
}

void ChannelManager::Show() {
  // The lists are rebuilt from the database, so earlier selections are dropped. current_group_ is
  // reset before ShowGroup so that an empty lGroup leaves no group current.
  channels_.Clear();
  entries_.Clear();
  groups_.clear();
  current_group_ = -1;
  for (Oid c : db_.lChanel().ElementOids()) channels_.Insert(channels_.Count(), ChannelRowOf(c));
  if (channels_.Count() > 0) {
    channels_.SetCurrent(0);
    channels_.SelectOnly(0);
  }
  // Group names are cached here, so later calls draw names from the cache and reload a tGroup only
  // for an edit.
  for (Oid g : db_.lGroup().ElementOids()) groups_.push_back({g, LoadTvObject<tGroup>(db_, g)->name});
  if (!groups_.empty()) ShowGroup(0);
}

const std::string& ChannelManager::GroupName(int group) const {
  // A function-local static gives a lasting reference to return for an out-of-range group.
  static const std::string empty;
  return group >= 0 && group < GroupCount() ? groups_[size_t(group)].name : empty;
}

void ChannelManager::ShowGroup(int group) {
  if (group < 0 || group >= GroupCount()) return;
  current_group_ = group;
  entries_.Clear();
  // The entries are rebuilt in lUserChanel order, which keeps row i in step with list element i +
  // 1.
  for (Oid e : CurrentGroup()->lUserChanel->ElementOids()) entries_.Insert(entries_.Count(), EntryRowOf(e));
  if (entries_.Count() > 0) {
    entries_.SetCurrent(0);
    entries_.SelectOnly(0);
  }
}

std::unique_ptr<tGroup> ChannelManager::CurrentGroup() {
  // With no group current, size_t(-1) is out of range and at() throws std::out_of_range.
  return LoadTvObject<tGroup>(db_, groups_.at(size_t(current_group_)).id);
}

// ---------------------------------------------------------------------------
// Moving rows

void ChannelManager::ApplyMoves(ManagerListId id, const std::vector<std::pair<int, int>>& moves) {
  // An empty plan opens no transaction level.
  if (moves.empty()) return;
  RunInLevel(db_, [&] {
    if (id == ManagerListId::kChannels) {
      for (const auto& [from, to] : moves) db_.lChanel().Move(from + 1, to + 1);
    } else {
      auto group = CurrentGroup();
      for (const auto& [from, to] : moves) group->lUserChanel->Move(from + 1, to + 1);
    }
  });
  // The on-screen rows move only after the level returns, so an exception from it leaves the lists
  // unchanged.
  for (const auto& [from, to] : moves) list(id).Move(from, to);
}

void ChannelManager::MoveUp(ManagerListId id) {
  ManagerList& l = list(id);
  // The moves are planned on a copy of the flags, which each planned move updates, so later rows
  // see where earlier ones went. For example, [f,t,t] plans (1,0) then (2,1) and ends as [t,t,f].
  std::vector<bool> selected = l.selected_;
  std::vector<std::pair<int, int>> moves;
  for (int i = 1; i < l.Count(); ++i) {
    if (!selected[size_t(i)]) continue;
    moves.emplace_back(i, i - 1);
    MoveFlag(selected, i, i - 1);
  }
  ApplyMoves(id, moves);
  // The current row moves up whether or not it was selected or moved.
  if (l.current_ > 0) --l.current_;
}

void ChannelManager::MoveDown(ManagerListId id) {
  ManagerList& l = list(id);
  std::vector<bool> selected = l.selected_;
  std::vector<std::pair<int, int>> moves;
  // Starting at count - 2 keeps the last row from moving down. For example, [t,t,f] plans (1,2)
  // then (0,1) and ends as [f,t,t].
  for (int i = l.Count() - 2; i >= 0; --i) {
    if (!selected[size_t(i)]) continue;
    moves.emplace_back(i, i + 1);
    MoveFlag(selected, i, i + 1);
  }
  ApplyMoves(id, moves);
  if (l.current_ >= 0 && l.current_ < l.Count() - 1) ++l.current_;
}

bool ChannelManager::AcceptsMoveDrop(ManagerListId id, int target) const {
  const ManagerList& l = list(id);
  return l.InRange(target) && target != l.current();
}

bool ChannelManager::MoveDrop(ManagerListId id, int target) {
  if (!AcceptsMoveDrop(id, target)) return false;
  ManagerList& l = list(id);
  const int count = l.Count();
  std::vector<bool> selected = l.selected_;
  // The search starts at row 1, so a lone selected row 0 leaves first at 0. When row 0 and a later
  // row are both selected, the later row counts.
  int first = 0;
  for (int i = 1; i < count; ++i) {
    if (selected[size_t(i)]) {
      first = i;
      break;
    }
  }
  const int d = target - first;
  std::vector<std::pair<int, int>> moves;
  // `selected` is the working copy, so each check sees the flags as earlier moves left them.
  auto move = [&](int i) {
    if (!selected[size_t(i)] || d == 0) return;
    moves.emplace_back(i, i + d);
    MoveFlag(selected, i, i + d);
  };
  // Example with rows {2,3} selected of 4 and target 0: d = -2, move (2,0) gives [t,f,f,t], then
  // (3,1) gives [t,t,f,f].
  if (d < 0) {
    for (int i = 1; i < count; ++i)
      if (i + d >= 0) move(i);
  } else {
    // Descending keeps the upper rows ahead of the lower ones. Rows whose destination would pass
    // the end are skipped.
    for (int i = count - 2; i >= 0; --i)
      if (i + d < count) move(i);
  }
  ApplyMoves(id, moves);
  // Set directly because AcceptsMoveDrop has already checked that target is a row.
  l.current_ = target;
  return true;
}

// ---------------------------------------------------------------------------
// Adding channels to the current group

ManagerRow ChannelManager::NewEntry(tGroup& group, int channel_row, int at) {
  // The name, zone and logo come from the shown channel row rather than a reload of the channel.
  const ManagerRow channel = channels_.Row(channel_row);
  tUserChanel entry(&db_);
  RunInLevel(db_, [&] {
    entry.name = channel.name;
    entry.zone = channel.zone;
    entry.chanel->SetTarget(channel.id);
    // Inside one level, the entry is made persistent, placed in the list (1-based, hence at + 1)
    // and then stored.
    entry.CreatePersistent();
    if (entries_.InRange(at))
      group.lUserChanel->InsertAt(entry, at + 1);
    else
      group.lUserChanel->Append(entry);
    entry.Store();
  });
  return {entry.name, entry.zone, channel.logo, entry.oid()};
}

void ChannelManager::AddSelectedChannels(int at) {
  // Each row gets its own level in NewEntry, so entries made before a failure stay. With a row
  // `at`, each new entry is inserted at the same index: channels A then B dropped on row 2 end as
  // B at 2 and A at 3.
  const std::vector<int> rows = channels_.SelectedRows();
  if (rows.empty()) return;
  auto group = CurrentGroup();
  for (int row : rows) {
    channels_.SetSelected(row, false);
    const ManagerRow entry = NewEntry(*group, row, at);
    entries_.SetCurrent(entries_.Insert(entries_.InRange(at) ? at : entries_.Count(), entry));
  }
  // After the loop, only the last entry made stays selected, and it is the current row.
  entries_.SelectOnly(entries_.current());
}

bool ChannelManager::AddToGroup() {
  // A current channel row is required even though every selected channel is added.
  if (current_group_ < 0 || channels_.current() < 0) return false;
  AddSelectedChannels(-1);
  return true;
}

bool ChannelManager::DropChannels(int target) {
  if (!AcceptsChannelDrop()) return false;
  AddSelectedChannels(target);
  return true;
}

// ---------------------------------------------------------------------------
// Zones and names

std::optional<int> ChannelManager::ZoneToOffer(ManagerListId id) const {
  const ManagerList& l = list(id);
  if (id == ManagerListId::kEntries && current_group_ < 0) return std::nullopt;
  if (!l.InRange(l.current())) return std::nullopt;
  return l.Row(l.current()).zone;
}

void ChannelManager::SetZone(ManagerListId id, int zone) {
  // ZoneToOffer serves as the guard: no current row, or no group for LBCh, means nothing happens.
  if (!ZoneToOffer(id)) return;
  ManagerList& l = list(id);
  const std::vector<int> rows = l.SelectedRows();
  RunInLevel(db_, [&] {
    for (int row : rows) {
      const Oid oid = l.Row(row).id;
      if (id == ManagerListId::kChannels) {
        auto channel = LoadTvObject<tChanel>(db_, oid);
        channel->zone = zone;
        channel->Store();
      } else {
        auto entry = LoadTvObject<tUserChanel>(db_, oid);
        entry->zone = zone;
        entry->Store();
      }
    }
  });
  // Every store runs in one level before any row changes on screen, so a failure leaves all shown
  // zones as they were.
  for (int row : rows) l.SetZone(row, zone);
}

void ChannelManager::RenameChannels(const AskName& ask) {
  // Each channel has its own level, so renames finished before a failure stay. A cancelled dialog
  // or an unchanged text skips the row.
  for (int row : channels_.SelectedRows()) {
    const ManagerRow shown = channels_.Row(row);
    const std::optional<std::string> text = ask(shown.name);
    if (!text || *text == shown.name) continue;
    std::string now_shown;
    RunInLevel(db_, [&] {
      auto channel = LoadTvObject<tChanel>(db_, shown.id);
      // The own name is only kept while it differs from the service's.
      channel->userName = *text != channel->name ? *text : std::string();
      channel->Store();
      now_shown = channel->ShownName();
    });
    // The row shows ShownName after the store, which falls back to the service name once userName
    // is cleared.
    channels_.SetName(row, now_shown);
  }
}

void ChannelManager::RenameEntries(const AskName& ask) {
  for (int row : entries_.SelectedRows()) {
    const ManagerRow shown = entries_.Row(row);
    const std::optional<std::string> text = ask(shown.name);
    // Unlike channels, an unchanged text is still written.
    if (!text) continue;
    RunInLevel(db_, [&] {
      auto entry = LoadTvObject<tUserChanel>(db_, shown.id);
      entry->name = *text;
      entry->Store();
    });
    entries_.SetName(row, *text);
  }
}

// ---------------------------------------------------------------------------
// Deleting

void ChannelManager::SettleAfterDeletion(ManagerList& list, int place) {
  // Only the settled row is added to the selection. Rows whose deletion was declined keep their
  // flags.
  if (list.Count() == 0) {
    list.SetCurrent(-1);
    return;
  }
  const int row = list.InRange(place) ? place : list.Count() - 1;
  list.SetCurrent(row);
  list.SetSelected(row, true);
}

void ChannelManager::DeleteChannels(const Confirm& confirm) {
  // The place is read before any removal, so the settled row is chosen by its old index. Walking
  // the rows from last to first keeps the indices not yet visited valid.
  const int place = channels_.current();
  const std::vector<int> rows = channels_.SelectedRows();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const Oid channel = channels_.Row(*it).id;
    // The question names the channel's `name` as loaded, not the shown userName.
    if (!confirm(DeleteChannelQuestionText(LoadTvObject<tChanel>(db_, channel)->name))) continue;
    DeleteChannelEverywhere(db_, channel);
    channels_.Remove(*it);
  }
  SettleAfterDeletion(channels_, place);
  // Deleting a channel can remove entries of the current group, so they are shown again. With no
  // group current, ShowGroup does nothing.
  ShowGroup(current_group_);
}

void ChannelManager::DeleteEntries(const Confirm& confirm) {
  if (current_group_ < 0) return;
  // A copy, since the group's data is still needed while rows are removed.
  const Group group = groups_[size_t(current_group_)];
  const int place = entries_.current();
  const std::vector<int> rows = entries_.SelectedRows();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    const ManagerRow entry = entries_.Row(*it);
    if (!confirm(DeleteEntryQuestionText(entry.name, group.name))) continue;
    DeleteGroupEntry(db_, group.id, entry.id);
    entries_.Remove(*it);
  }
  SettleAfterDeletion(entries_, place);
}

// ---------------------------------------------------------------------------
// Groups

bool ChannelManager::CreateGroup(const AskName& ask) {
  const std::optional<std::string> name = ask(std::string());
  if (!name) return false;
  tGroup group(&db_);
  RunInLevel(db_, [&] {
    group.name = *name;
    group.CreatePersistent();
    group.Store();
    db_.lGroup().Append(group);
  });
  // The cache and the shown entries change only after the level has stored the group and appended
  // it to lGroup.
  groups_.push_back({group.oid(), *name});
  ShowGroup(GroupCount() - 1);
  return true;
}

bool ChannelManager::RenameGroup(const AskName& ask) {
  if (current_group_ < 0) return false;
  Group& current = groups_[size_t(current_group_)];
  const std::optional<std::string> name = ask(current.name);
  if (!name) return false;
  RunInLevel(db_, [&] {
    auto group = LoadTvObject<tGroup>(db_, current.id);
    group->name = *name;
    group->Store();
  });
  // The cached name changes only after the level succeeds.
  current.name = *name;
  return true;
}

bool ChannelManager::DeleteGroup(const Confirm& confirm) {
  if (current_group_ < 0) return false;
  // Copied because the cache entry is erased below.
  const Group group = groups_[size_t(current_group_)];
  if (!confirm(DeleteGroupQuestionText(group.name))) return false;
  DeleteGroupWithEntries(db_, group.id);
  const int place = current_group_;
  groups_.erase(groups_.begin() + place);
  current_group_ = -1;
  entries_.Clear();
  // For example, deleting group 2 of 3 shows min(2, 1) = 1, the new last group.
  if (!groups_.empty()) ShowGroup(std::min(place, GroupCount() - 1));
  return true;
}

void ChannelManager::MoveGroup(int from, int to) {
  // No range check here; callers guarantee both indices are groups. The database list moves first,
  // then the cache.
  RunInLevel(db_, [&] { db_.lGroup().Move(from + 1, to + 1); });
  const Group moved = groups_[size_t(from)];
  groups_.erase(groups_.begin() + from);
  // Erase-then-insert shifts the groups in between, so a drop over a distant group is a move
  // rather than a swap.
  groups_.insert(groups_.begin() + to, moved);
  current_group_ = to;
}

bool ChannelManager::MoveGroupUp() {
  if (current_group_ <= 0) return false;
  MoveGroup(current_group_, current_group_ - 1);
  return true;
}

bool ChannelManager::MoveGroupDown() {
  if (current_group_ < 0 || current_group_ >= GroupCount() - 1) return false;
  MoveGroup(current_group_, current_group_ + 1);
  return true;
}

bool ChannelManager::AcceptsGroupDrop(int target) const {
  // A drop needs a current group and a different group as the target.
  return current_group_ >= 0 && target >= 0 && target < GroupCount() && target != current_group_;
}

bool ChannelManager::GroupDrop(int target) {
  if (!AcceptsGroupDrop(target)) return false;
  MoveGroup(current_group_, target);
  return true;
}

}  // namespace zlt

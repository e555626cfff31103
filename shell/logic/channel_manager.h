#pragma once
// The channel manager (TManageForm) without its widgets: the list of all
// channels (LBAll, in lChanel order), the groups (LBGr, in lGroup order) and
// the current group's entries (LBCh, in its lUserChanel order), and every
// edit the manager makes to them.
//
// Every edit writes to the database at once, as one transaction level: an
// error aborts the level and is passed on, and the lists are then as they
// were (an edit of several rows keeps the rows it finished before the
// error). The caller runs a whole showing of the manager inside its own
// transaction, which OK commits and Cancel aborts. Nothing is written to
// disk here.
//
// Row i of a channel list stands for element i + 1 of its database list
// (lChanel, or the current group's lUserChanel); each edit changes the
// database list, the records and the selection together, so they stay in
// step. Commands that need a current row or group do nothing without one.
//
// Texts are Windows-1251. Not thread-safe: the interface thread's.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/oid.h"
#include "shell/logic/text_pool.h"
#include "tvdata/ram_lst.h"
#include "tvdata/tv_base.h"

namespace zlt {

// One row of a channel list, as drawn.
struct ManagerRow {
  std::string name;     // a channel's shown name (userName, else name); an entry's name
  int zone = 0;         // the channel's or the entry's zone
  Oid logo = kNullOid;  // the logo of the channel (of the entry's channel); null: none
  Oid id = kNullOid;    // the tChanel or tUserChanel
};

// A channel list of the manager. One record per row in a tRamLst, fixed
// little-endian:
//
//   offset size  field
//    0      4    name  u32  index of the shown name in the list's TextPool
//    4      4    icon  i32  index of the row's picture in the icon table
//    8      4    zone  i32
//   12      4    id    u32  OID of the tChanel or tUserChanel
//
// The icon table is the list's image list: one logo OID per row added, in
// the order added (a removed row leaves its icon behind until the list is
// cleared). Beside the records the list keeps which rows are selected and
// the current row (-1: none).
class ManagerList {
 public:
  static constexpr uint32_t kRecordSize = 16;

  int Count() const { return records_.Count(); }
  bool InRange(int index) const { return index >= 0 && index < Count(); }
  // A default row out of range.
  ManagerRow Row(int index) const;
  // The row's index in icons(); -1 out of range.
  int Icon(int index) const;
  const std::vector<Oid>& icons() const { return icons_; }

  int current() const { return current_; }
  // A row of the list or -1; any other index is ignored.
  void SetCurrent(int index);
  bool IsSelected(int index) const { return InRange(index) && selected_[size_t(index)]; }
  void SetSelected(int index, bool selected);
  // Only `index` selected (none for an index out of range).
  void SelectOnly(int index);
  // The selected rows, ascending.
  std::vector<int> SelectedRows() const;

 private:
  friend class ChannelManager;

  void Clear();
  // Inserts before `index` (any index outside the rows appends); unselected.
  // Returns the new row's index.
  int Insert(int index, const ManagerRow& row);
  void Remove(int index);
  // Row `from` ends at `to` with its selection; the rows between shift.
  void Move(int from, int to);
  void SetName(int index, const std::string& name);
  void SetZone(int index, int zone);

  TextPool names_;
  tRamLst records_;
  std::vector<Oid> icons_;
  std::vector<bool> selected_;
  int current_ = -1;
};

// The two channel lists.
enum class ManagerListId { kChannels, kEntries };  // LBAll, LBCh

class ChannelManager {
 public:
  // What the name dialog gave for a preset: the text on OK, none when
  // cancelled.
  using AskName = std::function<std::optional<std::string>(const std::string& preset)>;
  // The yes/no question: true for "Да".
  using Confirm = std::function<bool(const std::string& question)>;

  explicit ChannelManager(TTVBase& db) : db_(db) {}

  // Showing the manager: LBAll filled from lChanel with row 0 current and
  // selected, the groups read, group 0 current and its entries shown.
  void Show();

  const ManagerList& list(ManagerListId id) const { return id == ManagerListId::kChannels ? channels_ : entries_; }
  ManagerList& list(ManagerListId id) { return id == ManagerListId::kChannels ? channels_ : entries_; }
  const ManagerList& channels() const { return channels_; }
  const ManagerList& entries() const { return entries_; }

  int GroupCount() const { return int(groups_.size()); }
  // The empty text out of range.
  const std::string& GroupName(int group) const;
  int current_group() const { return current_group_; }
  // A click on a group (0-based): it becomes current and LBCh shows its
  // entries, row 0 current and selected. Out of range: nothing.
  void ShowGroup(int group);

  // Moving the selected rows one place (buttons and menu). Up: for i from 1
  // to count - 1, a selected row i changes places with row i - 1, its
  // selection with it; then the current row goes one up unless it is the
  // first. Down is the mirror (i from count - 2 down to 0; the current row
  // one down unless it is the last). A selected first row therefore stays
  // where it is going up, and a selected second row passes above it.
  void MoveUp(ManagerListId id);
  void MoveDown(ManagerListId id);

  // Dragging rows within their list, dropped over row `target`: accepted
  // only over a row other than the current one. With s the first selected
  // row from row 1 on (0 when none of them is) and d = target - s: d < 0
  // moves every selected row i (ascending, from 1) with i + d >= 0 to
  // i + d; d >= 0 every selected row i (descending, from count - 2) with
  // i + d < count to i + d. The current row becomes `target`. False when
  // refused (nothing changes).
  bool AcceptsMoveDrop(ManagerListId id, int target) const;
  bool MoveDrop(ManagerListId id, int target);

  // BtnChAdd (needs a current group and a current channel row): every
  // selected channel, in order, is unselected and gets a new entry at the
  // end of the group (name: its shown name; zone: its zone), which becomes
  // LBCh's current row, the only one selected there. False without a
  // current group or channel row.
  bool AddToGroup();
  // Channels dragged from LBAll onto LBCh: accepted while a group is
  // current. The same entries, each inserted at `target` when that is a row
  // (several end up in reverse order) and appended otherwise; the last one
  // made is the current row, the only one selected in LBCh.
  bool AcceptsChannelDrop() const { return current_group_ >= 0; }
  bool DropChannels(int target);

  // The zone to offer the zone dialog: the current row's (for LBCh only
  // while a group is current); none when the command does nothing.
  std::optional<int> ZoneToOffer(ManagerListId id) const;
  // Gives every selected row the zone, stored at once (`zone` of the
  // channel or the entry). Nothing when ZoneToOffer gives none.
  void SetZone(ManagerListId id, int zone);

  // BtnAllRename: `ask` for every selected channel with its shown name; a
  // text other than the shown name becomes userName, or clears userName
  // when it equals the channel's `name`.
  void RenameChannels(const AskName& ask);
  // BtnChRename: `ask` for every selected entry with its name; the text
  // becomes the entry's name.
  void RenameEntries(const AskName& ask);

  // BtnAllDelete: for every selected channel, from the last to the first,
  // `confirm` the channel question (tv_removal.h); on yes the channel goes
  // with its entries in every group, its reminders and programmes
  // (DeleteChannelEverywhere), and its row. Then the row at the current
  // row's old place (or the last row) becomes current and selected, and
  // the current group's entries are shown again.
  void DeleteChannels(const Confirm& confirm);
  // BtnChDelete: the same for the selected entries with the entry question
  // (DeleteGroupEntry); afterwards the row at the current row's old place
  // (or the last row) becomes current and selected.
  void DeleteEntries(const Confirm& confirm);

  // Groups. Create: `ask` with an empty preset; a new group of that name at
  // the end of lGroup becomes current with its (empty) entries shown.
  // Rename: `ask` with the current group's name; the text becomes its
  // name. Delete: `confirm` the group question; on yes the group goes with
  // its entries and their reminders (DeleteGroupWithEntries), and the group
  // at its place (or the last one) becomes current with its entries shown;
  // none left: LBCh is empty. Each returns whether the database changed.
  bool CreateGroup(const AskName& ask);
  bool RenameGroup(const AskName& ask);
  bool DeleteGroup(const Confirm& confirm);
  // The current group changes places with the one above / below in lGroup
  // and stays current. False when there is none that way.
  bool MoveGroupUp();
  bool MoveGroupDown();
  // The current group dragged onto group `target` (a group other than the
  // current one) moves there in lGroup and stays current.
  bool AcceptsGroupDrop(int target) const;
  bool GroupDrop(int target);

 private:
  struct Group {
    Oid id = kNullOid;
    std::string name;
  };

  ManagerRow ChannelRowOf(Oid channel);
  ManagerRow EntryRowOf(Oid entry);
  // The group's entry list is read through this for every edit of LBCh.
  std::unique_ptr<tGroup> CurrentGroup();
  // Moves row `from` to `to` in the database list of `id` and in the list,
  // for each pair in order, in one transaction level.
  void ApplyMoves(ManagerListId id, const std::vector<std::pair<int, int>>& moves);
  // A new entry for channel row `channel_row`, put in the group's list
  // before row `at` of LBCh (not a row: at the end), in its own transaction
  // level. Returns its row as LBCh shows it.
  ManagerRow NewEntry(tGroup& group, int channel_row, int at);
  // BtnChAdd and the drop: NewEntry for every selected channel, each
  // unselected, each new row current; `at` as there.
  void AddSelectedChannels(int at);
  void MoveGroup(int from, int to);
  // After a deletion: the row at `place` (or the last) current and
  // selected.
  static void SettleAfterDeletion(ManagerList& list, int place);

  TTVBase& db_;
  ManagerList channels_;
  ManagerList entries_;
  std::vector<Group> groups_;
  int current_group_ = -1;
};

}  // namespace zlt

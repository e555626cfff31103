#pragma once
// The channel panel's rows: the section "Все каналы" (every channel of
// lChanel) and then one section per group of lGroup, each a heading row, one
// row per channel or group entry, and a "<Все каналы группы>" row that shows
// the section's channels together.
//
// Each row is a ChannelRow, a fixed little-endian record in a tRamLst (the
// record's mark is the open flag of a heading row):
//
//   offset size  field
//    0      1    group row  u8   1 for a heading
//    1      4    group      i32  0 "Все каналы"; d rows of group d (1-based
//                                position in lGroup); -d its "<Все каналы
//                                группы>" row (0 for that row of section 0)
//    5      4    id         u32  OID of the channel (section 0), the group
//                                entry (tUserChanel) or the group (heading)
//    9      4    logo       u32  OID of the channel's logo
//   13      4    name       u32  index of the shown name in the panel's TextPool
//
// Which rows show is kept as a height class per row (RowHeight), which the
// widget maps to pixels: headings always kHeading, channel and
// "<Все каналы группы>" rows kChannel when their section is open, else kHidden.
// Texts are Windows-1251, as stored.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/oid.h"
#include "shell/logic/text_pool.h"
#include "tvdata/ram_lst.h"
#include "tvdata/tv_base.h"

namespace zlt {

struct ChannelRow {
  static constexpr uint32_t kSize = 17;

  bool group_row = false;
  int32_t group = 0;
  Oid id = kNullOid;
  Oid logo = kNullOid;
  uint32_t name = 0;
};

enum class ChannelRowKind { kHeading, kChannel, kAllOfGroup };
enum class RowHeight { kHidden, kHeading, kChannel };

// One channel a list queries: through which panel row, in which zone.
struct ChannelTarget {
  Oid channel = kNullOid;
  int zone = 0;
  int row = 0;       // the panel row (the rows' "row" field)
  std::string name;  // the name the panel shows for it
};

class ChannelPanel {
 public:
  // The "<Все каналы группы>" text and the section-0 heading.
  static const std::string& AllOfGroupText();  // CP1251 "<Все каналы группы>"
  static const std::string& AllChannelsText();  // CP1251 "Все каналы"

  // Rebuilds every row from the database in the panel's order; every row
  // hidden but the headings, nothing open. Group names are kept for
  // GroupNames().
  void Build(TTVBase& db);

  int Count() const { return rows_.Count(); }
  // A default row for an index out of range.
  ChannelRow Row(int index) const;
  ChannelRowKind Kind(int index) const;
  const std::string& Name(int index) const;
  RowHeight Height(int index) const;
  void SetHeight(int index, RowHeight height);
  bool IsOpen(int index) const { return rows_.IsMarked(index); }
  bool InRange(int index) const { return index >= 0 && index < Count(); }
  // A channel or group entry row that shows (not hidden): the rows that can
  // be dragged, deleted or shown in the channel information window.
  bool IsVisibleChannel(int index) const {
    return Kind(index) == ChannelRowKind::kChannel && Height(index) == RowHeight::kChannel;
  }

  // Index of the heading of section d (0 "Все каналы", d a group), -1 when
  // there is none.
  int HeadingOf(int section) const;
  // The section a row belongs to: 0, or d for a group's rows.
  int SectionOf(int index) const;
  // The number of channel or entry rows of the section whose heading is at
  // `heading`.
  int ChannelCount(int heading) const;
  // Group names in lGroup order, for the now-showing group choice (item 0
  // there is "Все каналы", item k group k).
  const std::vector<std::string>& GroupNames() const { return group_names_; }
  // The now-showing item of a name: 0 for "Все каналы" or a name no group
  // has, k for the first group k of that name.
  int NowGroupItem(const std::string& name) const;

  // Opens the section named `last_group` (none matching: "Все каналы") and
  // picks the row to select in it from `last_channel` ("-" the section's
  // "<Все каналы группы>" row, empty the first visible channel row, else the
  // first row of that name); 0 when nothing matches. Returns the row.
  int OpenAtStart(const std::string& last_group, const std::string& last_channel);
  // A click on a heading: its section opens or closes. Other rows: nothing.
  void ToggleSection(int heading);
  // Shows the section of `heading` as an open one, whatever it showed
  // before: marked open when it has channels, its channel rows visible and
  // its "<Все каналы группы>" row too when it has two or more.
  void OpenSection(int heading);
  // Only visible channel and "<Все каналы группы>" rows (and hidden rows)
  // can be selected; headings cannot.
  bool Selectable(int index) const;

  // The number of groups (sections after "Все каналы").
  int GroupCount() const { return int(group_names_.size()); }
  // The section's "<Все каналы группы>" row: heading + channels + 1.
  int AllRowOf(int heading) const { return heading + ChannelCount(heading) + 1; }

  // Row edits that follow a change the caller made in the database, so the
  // rows stay what Build would make of it (apart from heights and marks).
  // Indexes out of range do nothing.
  // Inserts a row before `index` (index == Count() appends); its open mark
  // is clear.
  void InsertRow(int index, const ChannelRow& row, const std::string& name, RowHeight height);
  // Moves row `from` so that it ends at index `to`, with its height and
  // mark; the rows between shift by one.
  void MoveRow(int from, int to);
  void RemoveRow(int index);
  // Groups d and d + 1 (1 <= d < GroupCount()) change places: their rows
  // are exchanged and renumbered (heading and entries d, "<Все каналы
  // группы>" -d for the one now first), the group names follow, both
  // headings lose their open mark and every other row of both is hidden.
  // Returns where row `follow` is now (itself when outside both groups).
  // Nothing happens for another d (and `follow` is returned).
  int ExchangeGroups(int d, int follow);

  // The channels a list shows for a selected row, in order, each with its
  // zone and row index: a channel row of "Все каналы" that channel; a group
  // entry its channel in the entry's zone; a "<Все каналы группы>" row every
  // channel (entry) of its section. Headings and rows out of range: none.
  // Objects that can no longer be read are left out.
  std::vector<ChannelTarget> Targets(TTVBase& db, int index) const;

 private:
  void AddRow(const ChannelRow& row, const std::string& name, RowHeight height);
  // Rewrites row `index`'s record, keeping its mark.
  void ReplaceRow(int index, const ChannelRow& row);

  TextPool names_;
  tRamLst rows_;
  std::vector<RowHeight> heights_;
  std::vector<std::string> group_names_;
};

}  // namespace zlt

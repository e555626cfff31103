/*
 * Builds the panel's row list from the database and edits it in step with later database changes.
 * Build walks lChanel, then each group of lGroup, and AddRow appends one 17-byte record per row to
 * rows_, with the row's name in names_ and its height at the same index in heights_. Row, Kind and
 * Name decode a record each time they are called. HeadingOf, ChannelCount and AllRowOf scan the
 * list and rely on each section being laid out as heading, channel rows, then its all-of-group
 * row. Every edit must keep rows_ and heights_ index for index, and Targets maps a selected row
 * back to channel objects.
 */
#include "shell/logic/channel_panel.h"

#include "shell/logic/language_in_effect.h"

#include <exception>
#include <utility>

#include "base/cp1251.h"
#include "base/le_bytes.h"

namespace zlt {

namespace {

// Byte 0 is the flag and four little-endian 4-byte fields sit at offsets 1, 5, 9 and 13, filling
// exactly kSize (17) bytes; Decode reads the same offsets, so the two must change together.
void Encode(const ChannelRow& r, uint8_t* p) {
  p[0] = r.group_row ? 1 : 0;
  PutI32(p + 1, r.group);
  PutU32(p + 5, r.id);
  PutU32(p + 9, r.logo);
  PutU32(p + 13, r.name);
}

ChannelRow Decode(const uint8_t* p) {
  ChannelRow r;
  r.group_row = p[0] != 0;
  r.group = GetI32(p + 1);
  r.id = GetU32(p + 5);
  r.logo = GetU32(p + 9);
  r.name = GetU32(p + 13);
  return r;
}

}  // namespace

const std::string& ChannelPanel::AllOfGroupText() {
  return LangText(lang::kConstAllGroupChannelsEntry);
}

const std::string& ChannelPanel::AllChannelsText() {
  return LangText(lang::kConstAllChannels);
}

// The caller's name field is replaced by the index names_.Add returns. The height is pushed at the
// index the record takes, so rows_ and heights_ stay the same length.
void ChannelPanel::AddRow(const ChannelRow& row, const std::string& name, RowHeight height) {
  ChannelRow r = row;
  r.name = names_.Add(name);
  uint8_t bytes[ChannelRow::kSize];
  Encode(r, bytes);
  rows_.Append(bytes, sizeof bytes);
  heights_.push_back(height);
}

// All four containers are cleared first, so row indexes and group numbers restart from 0 and 1.
void ChannelPanel::Build(TTVBase& db) {
  rows_.Clear();
  names_.Clear();
  heights_.clear();
  group_names_.clear();

  AddRow({true, 0, kNullOid, kNullOid, 0}, AllChannelsText(), RowHeight::kHeading);
  for (Oid c : db.lChanel().ElementOids()) {
    auto channel = LoadTvObject<tChanel>(db, c);
    // Section-0 channel rows carry group 0, which is how Targets knows their id is a tChanel
    // rather than a group entry.
    AddRow({false, 0, c, channel->logo->oid(), 0}, channel->ShownName(), RowHeight::kHidden);
  }
  // Section 0's all-of-group row cannot carry a negative group (-0 is 0), so its kNullOid id is
  // what makes Kind class it as kAllOfGroup.
  AddRow({false, 0, kNullOid, kNullOid, 0}, AllOfGroupText(), RowHeight::kHidden);

  // d counts from 1 in lGroup order, so group d's name sits at group_names_[d - 1], which
  // NowGroupItem and ExchangeGroups rely on.
  int d = 0;
  for (Oid g : db.lGroup().ElementOids()) {
    ++d;
    auto group = LoadTvObject<tGroup>(db, g);
    group_names_.push_back(group->name);
    AddRow({true, d, g, kNullOid, 0}, group->name, RowHeight::kHeading);
    for (Oid e : group->lUserChanel->ElementOids()) {
      auto entry = LoadTvObject<tUserChanel>(db, e);
      Oid logo = kNullOid;
      const Oid channel = entry->chanel->target();
      // Only a set target of the channel class is loaded; a failed load leaves the entry without a
      // logo instead of aborting Build.
      if (channel != kNullOid && db.ElementClass(channel) == kClassChanel) {
        try {
          logo = LoadTvObject<tChanel>(db, channel)->logo->oid();
        } catch (const std::exception&) {
          logo = kNullOid;  // an entry whose channel cannot be read has no logo
        }
      }
      AddRow({false, d, e, logo, 0}, entry->name, RowHeight::kHidden);
    }
    // The negative -d lets SectionOf map this row back to d while Kind sees group < 0.
    AddRow({false, -d, kNullOid, kNullOid, 0}, AllOfGroupText(), RowHeight::kHidden);
  }
}

ChannelRow ChannelPanel::Row(int index) const {
  const tRamLstItem* item = rows_.Item(index);
  // A default row has group_row false, group 0 and id kNullOid, so Kind reports kAllOfGroup for
  // any out-of-range index.
  if (item == nullptr || item->size() < ChannelRow::kSize) return ChannelRow{};
  return Decode(item->data());
}

ChannelRowKind ChannelPanel::Kind(int index) const {
  const ChannelRow r = Row(index);
  if (r.group_row) return ChannelRowKind::kHeading;
  // Catches both kinds of all-of-group row: a group's, with group -d, and section 0's, with group
  // 0 and no id.
  if (r.group < 0 || r.id == kNullOid) return ChannelRowKind::kAllOfGroup;
  return ChannelRowKind::kChannel;
}

const std::string& ChannelPanel::Name(int index) const { return names_.At(Row(index).name); }

RowHeight ChannelPanel::Height(int index) const {
  return InRange(index) ? heights_[size_t(index)] : RowHeight::kHidden;
}

void ChannelPanel::SetHeight(int index, RowHeight height) {
  if (InRange(index)) heights_[size_t(index)] = height;
}

// Returns the first heading whose group equals section, so section 0 is the first row after Build;
// -1 for a section above GroupCount().
int ChannelPanel::HeadingOf(int section) const {
  for (int i = 0; i < Count(); ++i) {
    const ChannelRow r = Row(i);
    if (r.group_row && r.group == section) return i;
  }
  return -1;
}

int ChannelPanel::SectionOf(int index) const {
  const int group = Row(index).group;
  // Example: the all-of-group row of group 3 carries -3 and maps to 3.
  return group < 0 ? -group : group;
}

int ChannelPanel::ChannelCount(int heading) const {
  int n = 0;
  // Counts the consecutive channel rows after the heading and stops at the section's all-of-group
  // row. Example: heading 10 with channels at 11 and 12 gives 2, so AllRowOf is 13.
  for (int i = heading + 1; i < Count() && Kind(i) == ChannelRowKind::kChannel; ++i) ++n;
  return n;
}

int ChannelPanel::NowGroupItem(const std::string& name) const {
  for (size_t g = 0; g < group_names_.size(); ++g)
    if (group_names_[g] == name) return int(g) + 1;
  return 0;
}

void ChannelPanel::ToggleSection(int heading) {
  if (!InRange(heading) || Kind(heading) != ChannelRowKind::kHeading) return;
  if (!IsOpen(heading)) {
    OpenSection(heading);
    return;
  }
  rows_.Unmark(heading);
  const int n = ChannelCount(heading);
  for (int i = heading + 1; i <= heading + n; ++i) SetHeight(i, RowHeight::kHidden);
  // OpenSection shows the all-of-group row only for two or more channels, so only then does it
  // need hiding again.
  if (n > 1) SetHeight(heading + n + 1, RowHeight::kHidden);
}

void ChannelPanel::OpenSection(int heading) {
  if (!InRange(heading) || Kind(heading) != ChannelRowKind::kHeading) return;
  const int n = ChannelCount(heading);
  // An empty section's heading is left unmarked, so the next click on it runs OpenSection again
  // instead of closing it.
  if (n > 0)
    rows_.Mark(heading);
  else
    rows_.Unmark(heading);
  for (int i = heading + 1; i <= heading + n; ++i) SetHeight(i, RowHeight::kChannel);
  // Example: heading 5 with n = 3 shows rows 6..8 and the all-of-group row 9. With n of 0 or 1,
  // row heading + n + 1 stays hidden.
  SetHeight(heading + n + 1, n > 1 ? RowHeight::kChannel : RowHeight::kHidden);
}

int ChannelPanel::OpenAtStart(const std::string& last_group, const std::string& last_channel) {
  int section = 0;
  for (size_t g = 0; g < group_names_.size(); ++g)
    if (group_names_[g] == last_group) {
      section = int(g) + 1;
      break;
    }
  const int heading = HeadingOf(section);
  // A missing heading also yields 0.
  if (heading < 0) return 0;
  OpenSection(heading);
  const int all_row = AllRowOf(heading);

  // Only rows OpenSection made visible are considered, so "-" finds the all-of-group row only when
  // the section has two or more channels.
  for (int i = heading + 1; i <= all_row && i < Count(); ++i) {
    if (Height(i) != RowHeight::kChannel) continue;
    const ChannelRowKind kind = Kind(i);
    if (last_channel == "-") {
      if (kind == ChannelRowKind::kAllOfGroup) return i;
    } else if (kind == ChannelRowKind::kChannel && (last_channel.empty() || Name(i) == last_channel)) {
      return i;
    }
  }
  return 0;
}

void ChannelPanel::ReplaceRow(int index, const ChannelRow& row) {
  uint8_t bytes[ChannelRow::kSize];
  Encode(row, bytes);
  // The name field is written as given, so callers pass a row read through Row to keep its pool
  // index.
  rows_.Replace(index, bytes, sizeof bytes);
}

void ChannelPanel::InsertRow(int index, const ChannelRow& row, const std::string& name, RowHeight height) {
  // index == Count() is accepted and appends.
  if (index < 0 || index > Count()) return;
  ChannelRow r = row;
  r.name = names_.Add(name);
  uint8_t bytes[ChannelRow::kSize];
  Encode(r, bytes);
  rows_.Insert(index, bytes, sizeof bytes);
  heights_.insert(heights_.begin() + index, height);
}

void ChannelPanel::MoveRow(int from, int to) {
  if (!InRange(from) || !InRange(to) || from == to) return;
  rows_.Move(from, to);
  // The height is read before the erase. Erase-then-insert matches rows_.Move, so the row ends
  // exactly at to.
  const RowHeight h = heights_[size_t(from)];
  heights_.erase(heights_.begin() + from);
  heights_.insert(heights_.begin() + to, h);
}

void ChannelPanel::RemoveRow(int index) {
  if (!InRange(index)) return;
  rows_.Delete(index);
  heights_.erase(heights_.begin() + index);
}

int ChannelPanel::ExchangeGroups(int d, int follow) {
  if (d < 1 || d >= GroupCount()) return follow;
  const int upper = HeadingOf(d);
  const int lower = HeadingOf(d + 1);
  if (upper < 0 || lower < 0) return follow;
  // upper_length spans the upper heading through its all-of-group row, because the lower heading
  // follows that row directly.
  const int end = AllRowOf(lower);  // the lower group's last row
  const int upper_length = lower - upper;
  const int lower_length = end - lower + 1;
  // The lower group's rows go, in order, in front of the upper group's.
  for (int k = 0; k < lower_length; ++k) MoveRow(lower + k, upper + k);
  for (int i = upper; i <= end; ++i) {
    ChannelRow r = Row(i);
    // The first lower_length rows now belong to group d, the rest to d + 1; the sign is kept, so
    // all-of-group rows stay negative.
    const int group = i < upper + lower_length ? d : d + 1;
    r.group = r.group < 0 ? -group : group;
    ReplaceRow(i, r);
    rows_.Unmark(i);
    SetHeight(i, r.group_row ? RowHeight::kHeading : RowHeight::kHidden);
  }
  std::swap(group_names_[size_t(d - 1)], group_names_[size_t(d)]);
  // In the example above, old row 5 of the upper group becomes 9 and old row 9 of the lower group
  // becomes 5.
  if (follow >= upper && follow < lower) return follow + lower_length;
  if (follow >= lower && follow <= end) return follow - upper_length;
  return follow;
}

bool ChannelPanel::Selectable(int index) const {
  if (!InRange(index)) return false;
  const RowHeight h = Height(index);
  // Hidden rows count as selectable; a heading never does, whatever its height.
  return h == RowHeight::kHidden || (h == RowHeight::kChannel && Kind(index) != ChannelRowKind::kHeading);
}

std::vector<ChannelTarget> ChannelPanel::Targets(TTVBase& db, int index) const {
  std::vector<ChannelTarget> out;
  if (!InRange(index)) return out;
  auto add = [&](int row) {
    const ChannelRow r = Row(row);
    try {
      // Group 0 means the id is a tChanel, used with its own zone; otherwise the id is a
      // tUserChanel whose target must be a channel, and the entry's zone is used.
      if (r.group == 0) {
        auto channel = LoadTvObject<tChanel>(db, r.id);
        out.push_back({r.id, channel->zone, row, Name(row)});
      } else {
        auto entry = LoadTvObject<tUserChanel>(db, r.id);
        const Oid channel = entry->chanel->target();
        // A target that is unset or not a channel adds nothing.
        if (channel == kNullOid || db.ElementClass(channel) != kClassChanel) return;
        out.push_back({channel, entry->zone, row, Name(row)});
      }
    } catch (const std::exception&) {
      // A row whose object can no longer be read shows nothing.
    }
  };
  switch (Kind(index)) {
    case ChannelRowKind::kHeading:
      break;
    case ChannelRowKind::kChannel:
      add(index);
      break;
    case ChannelRowKind::kAllOfGroup: {
      const int heading = HeadingOf(SectionOf(index));
      // The rows from heading + 1 up to the row before index are exactly the section's channel
      // rows, so they are added in panel order.
      for (int i = heading + 1; i < index; ++i) add(i);
      break;
    }
  }
  return out;
}

}  // namespace zlt

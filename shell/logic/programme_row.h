#pragma once
// ProgrammeRow: one row of a programme list, as queried (fetched rows) and
// as shown (shown rows), kept as a fixed little-endian record in a tRamLst:
//
//   offset size  field
//    0      8    start      f64  programme start in the display zone; 0 in a separator
//    8      8    end        f64  programme end in the display zone; the start of
//                                the day in a day separator
//   16      4    text       u32  index of the programme's desc in the list's TextPool
//   20      1    type       u8   genre 0..14; 16 in a day separator
//   21      1    reminder   u8   0/1, the programme's alarm flag
//   22      1    favourite  u8   0/1, its stored flag or a favourites line matched
//   23      4    zone       i32  display zone (half hours from GMT)
//   27      4    id         u32  the programme's OID
//   31      4    picture    u32  OID of its picture, 0 when it has no data
//   35      4    row        i32  the channel panel row the channel came through
//
// A channel separator has start 0 and end 0 and otherwise copies the first
// programme of its channel; a day separator has start 0, type 16 and text 0.

#include <cstdint>
#include <string>

#include "base/datetime.h"
#include "engine/oid.h"
#include "shell/logic/text_pool.h"
#include "tvdata/ram_lst.h"

namespace zlt {

inline constexpr uint8_t kDaySeparatorType = 16;

struct ProgrammeRow {
  static constexpr uint32_t kSize = 39;
  static constexpr uint32_t kStartAt = 0;
  static constexpr uint32_t kEndAt = 8;

  TDateTime start = 0;
  TDateTime end = 0;
  uint32_t text = 0;
  uint8_t type = 0;
  bool reminder = false;
  bool favourite = false;
  int32_t zone = 0;
  Oid id = kNullOid;
  Oid picture = kNullOid;
  int32_t row = 0;

  bool IsChannelSeparator() const { return start == 0 && end == 0; }
  bool IsDaySeparator() const { return start == 0 && end != 0 && type == kDaySeparatorType; }
  bool IsSeparator() const { return start == 0; }

  static ProgrammeRow DaySeparator(TDateTime day_start);
  ProgrammeRow ChannelSeparator() const;
};

// A tRamLst of ProgrammeRow records with the pool of their texts. Two lists
// may share one pool (the shown rows copy fetched rows, text indexes and all).
class ProgrammeRows {
 public:
  explicit ProgrammeRows(TextPool& texts) : texts_(&texts) {}

  int Count() const { return list_.Count(); }
  // A default row for an index out of range.
  ProgrammeRow At(int index) const;
  void Append(const ProgrammeRow& row);
  void Insert(int index, const ProgrammeRow& row);
  void Replace(int index, const ProgrammeRow& row);
  void Clear() { list_.Clear(); }
  void Mark(int index) { list_.Mark(index); }
  void DeleteMarked() { list_.DeleteMarked(); }
  // Stable sort by end, then stable sort by start: start order, equal
  // starts in end order, equal pairs in their previous order.
  void SortByStart();

  const std::string& Text(const ProgrammeRow& row) const { return texts_->At(row.text); }
  TextPool& texts() { return *texts_; }
  tRamLst& list() { return list_; }
  // Takes the rows of `other` (which shares this list's text pool) in
  // place of its own; `other` is left empty.
  void TakeRows(ProgrammeRows& other) {
    list_ = std::move(other.list_);
    other.list_.Clear();
  }

 private:
  TextPool* texts_;
  tRamLst list_;
};

}  // namespace zlt

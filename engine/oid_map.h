#pragma once
// The OID map of a compaction: for every cell of the source database the
// OID its copy has in the target (null = not copied). A page's table (1310
// OIDs of 4 bytes) is made the first time one of its cells is recorded, so
// the map costs four bytes per cell only on pages that hold copied
// elements. The tables are carved out of blocks of kPagesPerBlock tables
// (TZeroedPages, engine/obj_marker.h), never one allocation per page.
//
//   TIdxSpaceRef  one table pointer per source page (pages 1..pages)
//   table         one target OID per slot (slots 1..1310)
//
// Not thread-safe.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "base/le_bytes.h"
#include "engine/file_format.h"
#include "engine/obj_marker.h"
#include "engine/oid.h"

namespace zlt {

class TIdxSpaceRef {
 public:
  static constexpr uint32_t kPagesPerBlock = 64;

  explicit TIdxSpaceRef(uint32_t pages) : pages_(pages, nullptr) {}

  uint32_t pages() const { return uint32_t(pages_.size()); }

  // Whether `source` names a cell of the source: page 1..pages, slot 1..1310.
  bool Covers(Oid source) const {
    PageSlot ps = SplitOid(source);
    return ps.page >= 1 && ps.page <= pages_.size() && ps.slot >= 1 && ps.slot <= qdbfmt::kCellsPerPage;
  }

  // The recorded target OID; null when none was recorded or the OID names
  // no cell of the source.
  Oid Find(Oid source) const {
    if (!Covers(source)) return kNullOid;
    PageSlot ps = SplitOid(source);
    const uint8_t* table = pages_[ps.page - 1];
    return table ? GetU32(table + kOidBytes * (ps.slot - 1)) : kNullOid;
  }

  // Records the copy of `source`; std::out_of_range when it names no cell.
  void Set(Oid source, Oid target) {
    if (!Covers(source)) throw std::out_of_range("OID outside the source: " + OidText(source));
    PageSlot ps = SplitOid(source);
    uint8_t*& table = pages_[ps.page - 1];
    if (!table) table = NewTable();
    PutU32(table + kOidBytes * (ps.slot - 1), target);
  }

 private:
  static constexpr size_t kOidBytes = 4;
  static constexpr size_t kTableBytes = kOidBytes * qdbfmt::kCellsPerPage;

  uint8_t* NewTable() {
    if (blocks_.empty() || used_in_block_ == kPagesPerBlock) {
      blocks_.emplace_back(kTableBytes * kPagesPerBlock);
      used_in_block_ = 0;
    }
    return blocks_.back().data() + kTableBytes * used_in_block_++;
  }

  std::vector<uint8_t*> pages_;       // null: no table yet
  std::vector<TZeroedPages> blocks_;  // their memory (moving a block keeps its address)
  uint32_t used_in_block_ = 0;
};

}  // namespace zlt

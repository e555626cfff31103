#pragma once
// The OID map of a compaction: for every cell of the source database the
// OID its copy has in the target (null = not copied). A page's table is
// made the first time one of its cells is recorded, so the map costs four
// bytes per cell only on pages that hold copied elements.
//
//   TIdxSpaceRef  one TPageRef per source page (pages 1..pages)
//   TPageRef      one TElemRef per slot (slots 1..1310)
//   TElemRef      the target OID
//
// Not thread-safe.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/file_format.h"
#include "engine/oid.h"

namespace zlt {

struct TElemRef {
  Oid target = kNullOid;
};

struct TPageRef {
  std::array<TElemRef, qdbfmt::kCellsPerPage> slots{};
};

class TIdxSpaceRef {
 public:
  explicit TIdxSpaceRef(uint32_t pages) : pages_(pages) {}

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
    const std::unique_ptr<TPageRef>& page = pages_[ps.page - 1];
    return page ? page->slots[ps.slot - 1].target : kNullOid;
  }

  // Records the copy of `source`; std::out_of_range when it names no cell.
  void Set(Oid source, Oid target) {
    if (!Covers(source)) throw std::out_of_range("OID outside the source: " + OidText(source));
    PageSlot ps = SplitOid(source);
    std::unique_ptr<TPageRef>& page = pages_[ps.page - 1];
    if (!page) page = std::make_unique<TPageRef>();
    page->slots[ps.slot - 1].target = target;
  }

 private:
  std::vector<std::unique_ptr<TPageRef>> pages_;
};

}  // namespace zlt

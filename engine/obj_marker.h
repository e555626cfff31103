#pragma once
// A visit marker: one byte per cell of a database (pages x 1310), all 0 at
// first. A walk over a database graph marks each element it reaches so that
// every element is handled once, whatever number of paths lead to it; the
// meaning of non-zero values belongs to the walk.
//
// Not thread-safe.

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/file_format.h"
#include "engine/oid.h"

namespace zlt {

class TqdbObjMarker {
 public:
  explicit TqdbObjMarker(uint32_t pages) { Grow(pages); }

  uint32_t pages() const { return uint32_t(marks_.size() / qdbfmt::kCellsPerPage); }

  // Makes room for `pages` pages (never shrinks); new cells are 0.
  void Grow(uint32_t pages) {
    if (uint64_t(pages) * qdbfmt::kCellsPerPage > marks_.size())
      marks_.resize(size_t(pages) * qdbfmt::kCellsPerPage, 0);
  }

  // Whether `oid` names a cell this marker has: page 1..pages, slot 1..1310.
  bool Covers(Oid oid) const { return Index(oid) < marks_.size(); }

  // 0 for an OID outside the marker.
  uint8_t Get(Oid oid) const {
    size_t i = Index(oid);
    return i < marks_.size() ? marks_[i] : 0;
  }

  // std::out_of_range for an OID outside the marker.
  void Set(Oid oid, uint8_t mark) {
    size_t i = Index(oid);
    if (i >= marks_.size()) throw std::out_of_range("OID outside the marker: " + OidText(oid));
    marks_[i] = mark;
  }

 private:
  // The cell's index, or SIZE_MAX for a page or slot out of range.
  size_t Index(Oid oid) const {
    PageSlot ps = SplitOid(oid);
    if (ps.page < 1 || ps.slot < 1 || ps.slot > qdbfmt::kCellsPerPage) return SIZE_MAX;
    size_t i = size_t(ps.page - 1) * qdbfmt::kCellsPerPage + (ps.slot - 1);
    return i < marks_.size() ? i : SIZE_MAX;
  }

  std::vector<uint8_t> marks_;
};

}  // namespace zlt

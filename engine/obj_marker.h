#pragma once
// A visit marker: one byte per cell of a database (pages x 1310), all 0 at
// first. A walk over a database graph marks each element it reaches so that
// every element is handled once, whatever number of paths lead to it; the
// meaning of non-zero values belongs to the walk.
//
// The marker (and the OID map of engine/oid_map.h) keep their tables in
// TZeroedPages: memory taken from the system in one piece, zero-filled by
// it and faulted in at once. A compaction's tables are megabytes; faulted
// in 4 KiB at a time (and zeroed again by hand) they cost a page fault
// each, which on a virtual machine is several microseconds.
//
// Not thread-safe.

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <utility>

#include "engine/file_format.h"
#include "engine/oid.h"

namespace zlt {

class TZeroedPages {
 public:
  TZeroedPages() = default;
  explicit TZeroedPages(size_t bytes) { Grow(bytes); }
  ~TZeroedPages() {
    if (data_) ::munmap(data_, mapped_);
  }
  TZeroedPages(const TZeroedPages&) = delete;
  TZeroedPages& operator=(const TZeroedPages&) = delete;
  TZeroedPages(TZeroedPages&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), mapped_(std::exchange(other.mapped_, 0)) {}
  TZeroedPages& operator=(TZeroedPages&& other) noexcept {
    if (this != &other) {
      if (data_) ::munmap(data_, mapped_);
      data_ = std::exchange(other.data_, nullptr);
      mapped_ = std::exchange(other.mapped_, 0);
    }
    return *this;
  }

  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  // The bytes usable (whole system pages); at least what Grow asked for.
  size_t capacity() const { return mapped_; }

  // At least `bytes` usable; what was there stays, the rest is zero. Raises
  // std::bad_alloc when the system refuses. Grows by at least half again,
  // so that growing a little at a time stays cheap.
  void Grow(size_t bytes) {
    if (bytes <= mapped_) return;
    size_t want = RoundUp(std::max(bytes, mapped_ + mapped_ / 2));
    void* p;
    if (!data_) {
      p = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
    } else {
      p = ::mremap(data_, mapped_, want, MREMAP_MAYMOVE);
      if (p == MAP_FAILED) throw std::bad_alloc();
      // The new tail in one call too (a kernel without it faults it in later).
      ::madvise(static_cast<uint8_t*>(p) + mapped_, want - mapped_, MADV_POPULATE_WRITE);
    }
    data_ = static_cast<uint8_t*>(p);
    mapped_ = want;
  }

 private:
  static size_t RoundUp(size_t bytes) {
    constexpr size_t kSystemPage = 4096;
    return (bytes + kSystemPage - 1) / kSystemPage * kSystemPage;
  }

  uint8_t* data_ = nullptr;
  size_t mapped_ = 0;
};

class TqdbObjMarker {
 public:
  explicit TqdbObjMarker(uint32_t pages) { Grow(pages); }

  uint32_t pages() const { return uint32_t(cells_ / qdbfmt::kCellsPerPage); }

  // Makes room for `pages` pages (never shrinks); new cells are 0.
  void Grow(uint32_t pages) {
    size_t cells = size_t(pages) * qdbfmt::kCellsPerPage;
    if (cells <= cells_) return;
    marks_.Grow(cells);
    cells_ = cells;
  }

  // Whether `oid` names a cell this marker has: page 1..pages, slot 1..1310.
  bool Covers(Oid oid) const { return Index(oid) < cells_; }

  // 0 for an OID outside the marker.
  uint8_t Get(Oid oid) const {
    size_t i = Index(oid);
    return i < cells_ ? marks_.data()[i] : 0;
  }

  // std::out_of_range for an OID outside the marker.
  void Set(Oid oid, uint8_t mark) {
    size_t i = Index(oid);
    if (i >= cells_) throw std::out_of_range("OID outside the marker: " + OidText(oid));
    marks_.data()[i] = mark;
  }

 private:
  // The cell's index, or SIZE_MAX for a page or slot out of range.
  size_t Index(Oid oid) const {
    PageSlot ps = SplitOid(oid);
    if (ps.page < 1 || ps.slot < 1 || ps.slot > qdbfmt::kCellsPerPage) return SIZE_MAX;
    size_t i = size_t(ps.page - 1) * qdbfmt::kCellsPerPage + (ps.slot - 1);
    return i < cells_ ? i : SIZE_MAX;
  }

  TZeroedPages marks_;
  size_t cells_ = 0;  // pages x 1310
};

}  // namespace zlt

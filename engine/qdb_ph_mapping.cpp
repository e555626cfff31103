// TQDB_ph: the views of the file (a main view and a two-page window) and
// the bookkeeping before a page is written.

#include "engine/qdb_ph.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "engine/qdb_errors.h"
#include "engine/qdb_ph_internal.h"

namespace zlt {

using namespace qdbfmt;

namespace {

std::atomic<uint64_t> g_main_view_limit{uint64_t{1} << 44};

}  // namespace

void TQDB_ph::SetMainViewLimit(uint64_t bytes) { g_main_view_limit.store(bytes); }
uint64_t TQDB_ph::MainViewLimit() { return g_main_view_limit.load(); }

void TQDB_ph::MapFile(uint64_t mapping_bytes, bool opening) {
  mapping_bytes_ = mapping_bytes;
  uint64_t limit = std::max<uint64_t>(MainViewLimit() / kPageSize, 2) * kPageSize;
  uint64_t want = std::min(mapping_bytes, limit);
  int prot = opened_read_only_ && !private_view_ ? PROT_READ : PROT_READ | PROT_WRITE;
  for (;;) {
    void* p = ::mmap(nullptr, want, prot, private_view_ ? MAP_PRIVATE : MAP_SHARED, fd_, 0);
    if (p != MAP_FAILED) {
      main_view_ = static_cast<uint8_t*>(p);
      break;
    }
    // Address space is short: settle for a smaller view, the rest goes
    // through the window.
    if (want < 3 * uint64_t{kPageSize}) {
      if (opening) throw TqdbException("Invalid MapView");
      Fail(78);
    }
    want -= kPageSize;
  }
  main_view_bytes_ = want;
  main_view_pages_ = want / kPageSize;
  view_smaller_ = want < mapping_bytes;
}

void TQDB_ph::UnmapAll() {
  if (window_) ::munmap(window_, uint64_t{window_pages_} * kPageSize);
  window_ = nullptr;
  window_first_ = window_pages_ = 0;
  if (main_view_) ::munmap(main_view_, main_view_bytes_);
  main_view_ = nullptr;
  main_view_bytes_ = main_view_pages_ = 0;
}

uint8_t* TQDB_ph::PagePtr(uint32_t page) {
  if (page <= main_view_pages_) return main_view_ + uint64_t{page - 1} * kPageSize;
  // Pages beyond the main view: a window of two pages at an even boundary
  // (one page where the second would pass the end of the mapping).
  uint32_t first = ((page - 1) & ~1u) + 1;
  if (private_view_) Fail(78);  // the private view covers the file (Open checks)
  if (!window_ || window_first_ != first) {
    if (window_) ::munmap(window_, uint64_t{window_pages_} * kPageSize);
    window_ = nullptr;
    uint64_t mapped_pages = mapping_bytes_ / kPageSize;
    uint32_t count = (first + 1 <= mapped_pages) ? 2 : 1;
    int prot = opened_read_only_ ? PROT_READ : PROT_READ | PROT_WRITE;
    void* p = ::mmap(nullptr, uint64_t{count} * kPageSize, prot, MAP_SHARED, fd_, off_t(uint64_t{first - 1} * kPageSize));
    if (p == MAP_FAILED) Fail(78);
    window_ = static_cast<uint8_t*>(p);
    window_first_ = first;
    window_pages_ = count;
  }
  return window_ + uint64_t{page - first} * kPageSize;
}

const uint8_t* TQDB_ph::PageForRead(uint32_t page) { return PagePtr(page); }

uint8_t* TQDB_ph::PageForWrite(uint32_t page) {
  BeforeWrite(page);
  return PagePtr(page);
}

void TQDB_ph::ReleaseMappedPages() {
  // MADV_DONTNEED on a shared file mapping loses nothing: a dirty entry
  // marks its page dirty in the page cache before it goes.
  if (main_view_) ::madvise(main_view_, main_view_bytes_, MADV_DONTNEED);
  if (window_) ::madvise(window_, uint64_t{window_pages_} * kPageSize, MADV_DONTNEED);
}

bool TQDB_ph::FlushViews() {
  // Writes through a shared mapping dirty the file's page cache as they
  // happen (the first write to a page faults and marks it), so one
  // fdatasync of the file flushes every view, the window's past ones too.
  if (fd_ < 0 || opened_read_only_ || !durable_) return true;
  return !qdb_ph_internal::InjectedWriteFault() && ::fdatasync(fd_) == 0;
}

void TQDB_ph::PrepareWrites(Oid oid, const std::vector<Oid>& cells) {
  BeforeWrite(1);
  if (IsValidOid(oid)) BeforeWrite(SplitOid(oid).page);
  for (Oid c : cells)
    if (IsValidOid(c)) BeforeWrite(SplitOid(c).page);
}

void TQDB_ph::BeforeWrite(uint32_t page) {
  if (ReadOnly()) Fail(83);
  if ((options_ & kOptUndoFile) && page <= pages_at_save_ && !(page_bits_[page] & 1)) {
    AppendUndoImage(page);
    page_bits_[page] |= 1;
  }
  // The image is kept once the undo file has its own: a page is changed only
  // after everything that can take it back is in place.
  if (atomic_ && page <= atomic_page_count_ && !atomic_kept_[page]) {
    const uint8_t* bytes = PagePtr(page);
    atomic_images_.insert(atomic_images_.end(), bytes, bytes + kPageSize);
    atomic_pages_.push_back(page);
    atomic_kept_[page] = true;
  }
  if (!(options_ & kOptSystemMode)) page_bits_[page] |= 2;
  modified_ = true;
}

}  // namespace zlt

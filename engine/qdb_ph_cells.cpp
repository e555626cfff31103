// TQDB_ph: single cells, the header fields, the free list, and growing the
// file page by page.

#include "engine/qdb_ph.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>

#include "base/le_bytes.h"
#include "engine/qdb_ph_internal.h"

namespace zlt {

using namespace qdbfmt;
using namespace qdb_ph_internal;

void TQDB_ph::GetCell(Oid oid, Cell& c) {
  if (!IsValidOid(oid)) Fail(54);
  PageSlot ps = SplitOid(oid);
  std::memcpy(c.b, PageForRead(ps.page) + kPageHeaderSize + kCellSize * (ps.slot - 1), kCellSize);
}

void TQDB_ph::PutCell(Oid oid, const Cell& c) {
  if (!IsValidOid(oid)) Fail(54);
  PageSlot ps = SplitOid(oid);
  std::memcpy(PageForWrite(ps.page) + kPageHeaderSize + kCellSize * (ps.slot - 1), c.b, kCellSize);
}

bool TQDB_ph::CopyPageBytes(uint32_t page, uint8_t* out) {
  if (fd_ < 0 || page < 1 || page > page_count_) return false;
  std::memcpy(out, PageForRead(page), kPageSize);
  return true;
}

bool TQDB_ph::CopyCellBytes(Oid oid, uint8_t* out) {
  if (fd_ < 0 || !IsValidOid(oid)) return false;
  PageSlot ps = SplitOid(oid);
  std::memcpy(out, PageForRead(ps.page) + kPageHeaderSize + kCellSize * (ps.slot - 1), kCellSize);
  return true;
}

Oid TQDB_ph::HeaderOid(uint32_t off) const {
  return main_view_ ? GetU32(main_view_ + kPageHeaderSize + off) : kNullOid;
}

void TQDB_ph::SetHeaderOid(uint32_t off, Oid oid) {
  PutU32(PageForWrite(1) + kPageHeaderSize + off, oid);
}

uint8_t TQDB_ph::HeaderByte(uint32_t off) const { return main_view_ ? main_view_[kPageHeaderSize + off] : 0; }

void TQDB_ph::SetHeaderByte(uint32_t off, uint8_t v) { PageForWrite(1)[kPageHeaderSize + off] = v; }

void TQDB_ph::InitPage(uint32_t page) { BuildFreePage(PageForWrite(page), page, kNullOid); }

// How much of a reserved run one pwrite writes (see Reserve).
constexpr size_t kReserveWriteBytes = 4 * kPageSize;

void TQDB_ph::Reserve(uint64_t from_page, uint64_t to_page) {
  // The new pages are written as ready free pages: real blocks (a sparse
  // tail would turn a full disk into SIGBUS on the first write through the
  // mapping) and no page faults to zero-fill them. Blocks first, then
  // contents: a crash in between leaves zero pages, which the next open cuts
  // off like reserved ones. A few pages a pwrite: the page cache makes
  // folios as large as the write, and a read fault maps a whole folio, so a
  // run written at once made every later read of one cell map up to 2 MiB
  // (and scattered reads hold much of the file); single pages cost the
  // import half its speed in faults and write-back.
  size_t bytes = (to_page - from_page + 1) * kPageSize;
  if (InjectedWriteFault() || ::posix_fallocate(fd_, off_t((from_page - 1) * kPageSize), off_t(bytes)) != 0) Fail(78);
  // The buffer is kept: a fresh one of this size would come from new
  // anonymous memory and fault on every 4 KiB again.
  if (reserve_buffer_.size() < bytes) reserve_buffer_.resize(bytes);
  uint8_t* images = reserve_buffer_.data();
  for (uint64_t p = from_page; p <= to_page; ++p)
    BuildFreePage(images + (p - from_page) * kPageSize, static_cast<uint32_t>(p), kNullOid, kReserveMark);
  for (size_t done = 0; done < bytes; done += kReserveWriteBytes) {
    const size_t n = std::min(kReserveWriteBytes, bytes - done);
    if (!WriteAll(fd_, images + done, n, off_t((from_page - 1) * kPageSize + done))) Fail(78);
  }
  uint64_t new_bytes = to_page * kPageSize;
  bool remapped = false;
  if (!view_smaller_ && new_bytes <= MainViewLimit()) {
    void* p = ::mremap(main_view_, main_view_bytes_, new_bytes, MREMAP_MAYMOVE);
    if (p != MAP_FAILED) {
      main_view_ = static_cast<uint8_t*>(p);
      main_view_bytes_ = new_bytes;
      main_view_pages_ = to_page;
      mapping_bytes_ = new_bytes;
      remapped = true;
    }
  }
  if (!remapped) {
    UnmapAll();
    MapFile(new_bytes);
  }
  // One call sets up the page tables of the whole run instead of a fault on
  // every 4 KiB touched later (kernels without it just say no).
  if (to_page <= main_view_pages_)
    ::madvise(main_view_ + (from_page - 1) * kPageSize, bytes, MADV_POPULATE_WRITE);
  reserved_until_ = to_page;
}

void TQDB_ph::WriteAhead(uint64_t from_page, uint64_t to_page) {
  // Only inside the mapping, whose blocks are the file's already; the
  // pages carry the reserve mark until Grow takes them, and a save flushes
  // at most the rest of one run in vain (close cuts it off, as the next
  // open does after a crash). One page image at a time: a buffer for the
  // whole run would be fresh memory for every file, faulted in page by page.
  if (ReadOnly()) Fail(83);
  if (page_image_.size() < kPageSize) page_image_.resize(kPageSize);
  for (uint64_t p = from_page; p <= to_page; ++p) {
    BuildFreePage(page_image_.data(), static_cast<uint32_t>(p), kNullOid, kReserveMark);
    if (!WriteAll(fd_, page_image_.data(), kPageSize, off_t((p - 1) * kPageSize))) Fail(78);
  }
  if (to_page <= main_view_pages_)
    ::madvise(main_view_ + (from_page - 1) * kPageSize, (to_page - from_page + 1) * kPageSize, MADV_POPULATE_WRITE);
  reserved_until_ = to_page;
}

uint64_t TQDB_ph::PagesInUse() {
  // Trailing pages that were only reserved or never written are not part
  // of the database: a crash left them behind. Reserve() writes blocks
  // first (zeros), then the free pages with the reserve mark, so a crash
  // may leave any 4 KiB block of such a page zero or already written. A
  // page counts as unused only when every block is one of the two: then
  // it provably holds no element. A page that merely carries the mark (a
  // flipped bit) is kept.
  constexpr size_t kBlock = 4096;
  static_assert(kPageSize % kBlock == 0);
  static const uint8_t kZeros[kBlock] = {};
  std::vector<uint8_t> reserved(kPageSize);
  uint64_t keep = page_count_;
  while (keep > 1) {
    BuildFreePage(reserved.data(), static_cast<uint32_t>(keep), kNullOid, kReserveMark);
    const uint8_t* p = PagePtr(static_cast<uint32_t>(keep));
    for (size_t at = 0; at < kPageSize; at += kBlock)
      if (std::memcmp(p + at, kZeros, kBlock) != 0 && std::memcmp(p + at, reserved.data() + at, kBlock) != 0)
        return keep;
    --keep;
  }
  return keep;
}

void TQDB_ph::Grow() {
  if (page_count_ + 1 > kMaxPages) Fail(52);
  BeforeWrite(1);  // the new free head: before the new page is taken
  uint64_t new_page = page_count_ + 1;
  if (new_page * kPageSize > mapping_bytes_) {
    // Pages are reserved in runs (an eighth of the file, 1 to 64 pages), so
    // growing page by page does not remap for every page. Reserved pages
    // carry the reserve mark until they are taken; close cuts the unused run
    // off, and so does the next open after a crash.
    uint64_t run = std::clamp<uint64_t>(page_count_ / 8, 1, 64);
    Reserve(new_page, std::min<uint64_t>(page_count_ + run, kMaxPages));
  } else if (new_page > reserved_until_) {
    // Preallocated space (blocks taken at open, zeros): written ahead in
    // short runs the same way, instead of being built through the mapping
    // one page fault per 4 KiB.
    WriteAhead(new_page, std::min<uint64_t>(new_page + kWriteAheadPages - 1, mapping_bytes_ / kPageSize));
  }
  page_count_ = new_page;
  page_bits_.resize(page_count_ + 1, 0);
  if (new_page <= reserved_until_)
    PageForWrite(static_cast<uint32_t>(new_page))[2] &= static_cast<uint8_t>(~kPageMarkMask);  // now in use
  else
    InitPage(static_cast<uint32_t>(new_page));  // not written ahead (kept as the fallback)
  SetHeaderOid(kHdrFreeHead, MakeOid(static_cast<uint32_t>(new_page), 1));
}

Oid TQDB_ph::AllocateCell() {
  if (FreeHead() == kNullOid) Grow();
  Oid head = FreeHead();
  Oid saved = oid_in_work_;
  oid_in_work_ = head;
  if (!IsValidOid(head)) Fail(54);
  // In place: of the free cell only its next-free field changes.
  PageSlot ps = SplitOid(head);
  PrepareWrites(head, {});
  size_t at = kPageHeaderSize + kCellSize * (ps.slot - 1);
  const uint8_t* c = PageForRead(ps.page) + at;
  if (head == kHeaderOid || c[kOffType] != kTypeFree || (c[kOffFlags] & kFlagContinuation)) Fail(53);
  Oid next = GetU32(c + kOffNextFree);
  PutU32(PageForWrite(ps.page) + at + kOffNextFree, kNullOid);
  SetHeaderOid(kHdrFreeHead, next);
  oid_in_work_ = saved;
  return head;
}

void TQDB_ph::ReleaseUnused(Oid oid) {
  // An allocated cell holds type 1 with a null next-free field until it is
  // written; pushing it back keeps the free list whole.
  try {
    Cell c;
    GetCell(oid, c);
    PushFree(oid, c);
  } catch (...) {
  }
}

void TQDB_ph::FreeCell(Oid oid) {
  if (!IsValidOid(oid)) Fail(54);
  Cell c;
  GetCell(oid, c);
  if (oid == kHeaderOid || c.b[kOffType] <= kTypeFree) Fail(53);
  PushFree(oid, c);
}

void TQDB_ph::PushFree(Oid oid, Cell& c) {
  PrepareWrites(oid, {});
  std::memset(c.b, 0, kCellSize);
  c.b[kOffType] = kTypeFree;
  PutU32(c.b + kOffNextFree, FreeHead());
  PutCell(oid, c);
  SetHeaderOid(kHdrFreeHead, oid);
}

}  // namespace zlt

#include "engine/qdb_ph.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/le_bytes.h"
#include "engine/engine_hook.h"
#include "engine/qdb_errors.h"
#include "engine/shrink.h"

namespace zlt {

using namespace qdbfmt;

namespace {

constexpr Oid kHeaderOid = MakeOid(1, 1);
std::atomic<uint64_t> g_main_view_limit{uint64_t{1} << 44};

bool FileExists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

bool WriteAll(int fd, const uint8_t* p, size_t n, off_t off) {
  while (n > 0) {
    ssize_t w = ::pwrite(fd, p, n, off);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
    off += w;
  }
  return true;
}

bool ReadAll(int fd, uint8_t* p, size_t n, off_t off) {
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, off);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    off += r;
  }
  return true;
}

// Writes a fresh page: its header and 1310 free cells chained slot 1 -> 2 ->
// ... -> 1310 -> `after_last`, with `mark` in the transient mark bits.
void BuildFreePage(uint8_t* p, uint32_t page, Oid after_last, uint8_t mark = 0) {
  std::memset(p, 0, kPageSize);
  PutU16(p, static_cast<uint16_t>(page & 0xFFFF));
  p[2] = static_cast<uint8_t>(((page >> 16) << 4) | mark);
  for (uint32_t s = 1; s <= kCellsPerPage; ++s) {
    uint8_t* c = p + kPageHeaderSize + kCellSize * (s - 1);
    c[kOffType] = kTypeFree;
    PutU32(c + kOffNextFree, s < kCellsPerPage ? MakeOid(page, s + 1) : after_last);
  }
}

uint32_t PageNumberOfImage(const uint8_t* page) {
  return GetU16(page) | (static_cast<uint32_t>(page[2] >> 4) << 16);
}

// The largest number of bytes a Shrink stream of `stream_bytes` can expand
// to: every code is at least 9 bits and names a string of at most 8192 - 256
// bytes. A stated length beyond this cannot be genuine.
uint64_t MaxShrinkExpansion(uint64_t stream_bytes) { return (stream_bytes * 8 / 9 + 1) * (8192 - 256); }

}  // namespace

void TQDB_ph::SetMainViewLimit(uint64_t bytes) { g_main_view_limit.store(bytes); }
uint64_t TQDB_ph::MainViewLimit() { return g_main_view_limit.load(); }

TQDB_ph::TQDB_ph(std::string file_name, uint32_t options) : file_name_(std::move(file_name)), options_(options) {}

TQDB_ph::~TQDB_ph() {
  try {
    Close();
  } catch (...) {
  }
}

void TQDB_ph::Fail(int n) {
  if (n <= 50) n += 50;
  last_error_ = n;
  last_error_oid_ = oid_in_work_;
  throw qdb_Error(file_name_ + ": qdb_Error " + std::to_string(n) + " at " + OidText(oid_in_work_), n);
}

bool TQDB_ph::IsValidOid(Oid oid) const {
  if (oid == kNullOid) return false;
  PageSlot ps = SplitOid(oid);
  return ps.page >= 1 && ps.page <= page_count_ && ps.slot >= 1 && ps.slot <= kCellsPerPage;
}

// ---------------------------------------------------------------- mapping

void TQDB_ph::MapFile(uint64_t mapping_bytes, bool opening) {
  mapping_bytes_ = mapping_bytes;
  uint64_t limit = std::max<uint64_t>(MainViewLimit() / kPageSize, 2) * kPageSize;
  uint64_t want = std::min(mapping_bytes, limit);
  int prot = opened_read_only_ ? PROT_READ : PROT_READ | PROT_WRITE;
  for (;;) {
    void* p = ::mmap(nullptr, want, prot, MAP_SHARED, fd_, 0);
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
  return ::fdatasync(fd_) == 0;
}

void TQDB_ph::BeforeWrite(uint32_t page) {
  if (ReadOnly()) Fail(83);
  if ((options_ & kOptUndoFile) && page <= pages_at_save_ && !(page_bits_[page] & 1)) {
    AppendUndoImage(page);
    page_bits_[page] |= 1;
  }
  if (!(options_ & kOptSystemMode)) page_bits_[page] |= 2;
  modified_ = true;
}

// ---------------------------------------------------------------- cells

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

void TQDB_ph::Reserve(uint64_t from_page, uint64_t to_page) {
  // The new pages are written as ready free pages with one pwrite: real
  // blocks (a sparse tail would turn a full disk into SIGBUS on the first
  // write through the mapping) and no page faults to zero-fill them.
  // Blocks first, then contents: a crash in between leaves zero pages, which
  // the next open cuts off like reserved ones.
  size_t bytes = (to_page - from_page + 1) * kPageSize;
  if (::posix_fallocate(fd_, off_t((from_page - 1) * kPageSize), off_t(bytes)) != 0) Fail(78);
  // The buffer is kept: a fresh one of this size would come from new
  // anonymous memory and fault on every 4 KiB again.
  if (reserve_buffer_.size() < bytes) reserve_buffer_.resize(bytes);
  uint8_t* images = reserve_buffer_.data();
  for (uint64_t p = from_page; p <= to_page; ++p)
    BuildFreePage(images + (p - from_page) * kPageSize, static_cast<uint32_t>(p), kNullOid, kReserveMark);
  if (!WriteAll(fd_, images, bytes, off_t((from_page - 1) * kPageSize))) Fail(78);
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

void TQDB_ph::CutUnusedTail() {
  // Trailing pages that were only reserved (reserve mark) or never written
  // (page number 0) are not part of the database: a crash left them behind.
  uint64_t keep = page_count_;
  while (keep > 1) {
    const uint8_t* p = PagePtr(static_cast<uint32_t>(keep));
    bool never_written = GetU16(p) == 0 && (p[2] >> 4) == 0;
    if (!never_written && (p[2] & kPageMarkMask) != kReserveMark) break;
    --keep;
  }
  if (keep == page_count_) return;
  if (ReadOnly()) {
    page_count_ = keep;
  } else {
    Truncate(keep);
  }
  pages_at_save_ = page_count_;
}

void TQDB_ph::Grow() {
  if (page_count_ + 1 > kMaxPages) Fail(52);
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
    std::memset(c.b, 0, kCellSize);
    c.b[kOffType] = kTypeFree;
    PutU32(c.b + kOffNextFree, FreeHead());
    PutCell(oid, c);
    SetHeaderOid(kHdrFreeHead, oid);
  } catch (...) {
  }
}

void TQDB_ph::FreeCell(Oid oid) {
  if (!IsValidOid(oid)) Fail(54);
  Cell c;
  GetCell(oid, c);
  if (oid == kHeaderOid || c.b[kOffType] <= kTypeFree) Fail(53);
  std::memset(c.b, 0, kCellSize);
  c.b[kOffType] = kTypeFree;
  PutU32(c.b + kOffNextFree, FreeHead());
  PutCell(oid, c);
  SetHeaderOid(kHdrFreeHead, oid);
}

// ---------------------------------------------------------------- elements

uint32_t TQDB_ph::StoredLength(const Cell& first) const {
  return (first.b[kOffFlags] & kFlagLongLength) ? GetU32(first.b + kOffLength) : GetU16(first.b + kOffLength);
}

bool TQDB_ph::CheckFirstCell(const Cell& first, int cls, int type) {
  if (first.b[kOffFlags] & kFlagContinuation) Fail(56);
  int stored = first.b[kOffType];
  if (options_ & kOptSystemMode) stored &= 31;
  if (stored == kTypeDeleted) Fail(64);
  if (stored == kTypeExtObj && type != kTypeExtObj) throw TqdbExtObjException("ExtObjReading");
  if (stored != type && stored != kTypePlaceholder) Fail(71);
  if (stored == kTypeObject && !ClassesRelated(cls, first.b[kOffClass])) {
    if (options_ & kOptSystemMode) return false;
    Fail(53);
  }
  return true;
}

bool TQDB_ph::CheckAccess(Oid oid, int cls, int type) {
  Cell first;
  GetCell(oid, first);
  return CheckFirstCell(first, cls, type);
}

std::vector<Oid> TQDB_ph::ChainCells(const Cell& first) {
  uint64_t length = StoredLength(first);
  if (length > kMaxPayload) Fail(57);
  uint32_t first_bytes = (first.b[kOffFlags] & kFlagLongLength) ? kLongFirstBytes : kShortFirstBytes;
  uint64_t need = length <= first_bytes ? 0 : (length - first_bytes + kContBytes - 1) / kContBytes;
  // A chain cannot have more cells than the file: a length beyond that is damage.
  if (need > page_count_ * kCellsPerPage) Fail(61);
  std::vector<Oid> cells;
  cells.reserve(need);
  Oid next = GetU32(first.b + kOffNext);
  for (uint64_t i = 0; i < need; ++i) {
    if (next == kNullOid) Fail(61);
    if (!IsValidOid(next)) Fail(54);
    Cell c;
    GetCell(next, c);
    if (!(c.b[kOffFlags] & kFlagContinuation)) Fail(58);
    if (c.b[kOffType] != first.b[kOffType]) Fail(53);
    cells.push_back(next);
    next = GetU32(c.b + kOffNext);
  }
  // A chain that runs through one cell twice (a damaged file) would have a
  // rewrite free a cell that it also writes.
  if (cells.size() > 1) {
    std::vector<Oid> sorted = cells;
    std::sort(sorted.begin(), sorted.end());
    if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) Fail(61);
  }
  return cells;
}

void TQDB_ph::CollectStored(const Cell& first, std::string& stored) {
  uint64_t length = StoredLength(first);
  if (length > kMaxPayload) Fail(57);
  bool long_form = first.b[kOffFlags] & kFlagLongLength;
  uint32_t first_bytes = long_form ? kLongFirstBytes : kShortFirstBytes;
  uint64_t need = length <= first_bytes ? 0 : (length - first_bytes + kContBytes - 1) / kContBytes;
  if (need > page_count_ * kCellsPerPage) Fail(61);
  stored.resize(length);
  CopyPayload(first, length, reinterpret_cast<uint8_t*>(stored.data()));
}

void TQDB_ph::CopyPayload(const Cell& first, uint64_t want, uint8_t* out) {
  bool long_form = first.b[kOffFlags] & kFlagLongLength;
  size_t n = std::min<uint64_t>(want, long_form ? kLongFirstBytes : kShortFirstBytes);
  if (n) std::memcpy(out, first.b + (long_form ? kLongPayloadOff : kShortPayloadOff), n);
  size_t pos = n;
  Oid next = GetU32(first.b + kOffNext);
  while (pos < want) {
    if (next == kNullOid) Fail(61);
    if (!IsValidOid(next)) Fail(54);
    Cell c;
    GetCell(next, c);
    if (!(c.b[kOffFlags] & kFlagContinuation)) Fail(58);
    if (c.b[kOffType] != first.b[kOffType]) Fail(53);
    size_t k = std::min<uint64_t>(want - pos, kContBytes);
    std::memcpy(out + pos, c.b + kContPayloadOff, k);
    pos += k;
    next = GetU32(c.b + kOffNext);
  }
}

void TQDB_ph::Decompress(const std::string& stored, std::string& out) {
  if (stored.size() < 4) Fail(61);
  uint32_t length = GetU32(reinterpret_cast<const uint8_t*>(stored.data()));
  if (length > kMaxPayload) Fail(57);
  if (length > MaxShrinkExpansion(stored.size() - 4)) Fail(61);
  try {
    out = ShrinkDecode(reinterpret_cast<const uint8_t*>(stored.data()) + 4, stored.size() - 4, length);
  } catch (const ShrinkError&) {
    Fail(61);
  }
  if (out.size() != length) Fail(61);
}

bool TQDB_ph::ReadPayload(int user, Oid oid, int cls, int type, std::string& out) {
  last_user = user;
  oid_in_work_ = oid;
  out.clear();
  if (oid == kNullOid) return true;
  Cell first;
  GetCell(oid, first);
  if (!CheckFirstCell(first, cls, type)) return false;
  if (first.b[kOffFlags] & kFlagCompressed) {
    std::string stored;
    CollectStored(first, stored);
    Decompress(stored, out);
  } else {
    // Straight into the caller's string: a caller reading element after
    // element into one string allocates only for the largest.
    CollectStored(first, out);
  }
  oid_in_work_ = kNullOid;
  return true;
}

bool TQDB_ph::ReadElement(int user, Oid oid, size_t buffer_size, uint8_t* buffer, int cls, int type) {
  last_user = user;
  oid_in_work_ = oid;
  if (oid == kNullOid) {
    if (buffer_size) std::memset(buffer, 0, buffer_size);
    return true;
  }
  Cell first;
  GetCell(oid, first);
  if (!CheckFirstCell(first, cls, type)) return false;
  if (first.b[kOffFlags] & kFlagCompressed) {
    std::string stored, plain;
    CollectStored(first, stored);
    Decompress(stored, plain);
    size_t n = std::min(buffer_size, plain.size());
    if (n) std::memcpy(buffer, plain.data(), n);
    if (buffer_size > n) std::memset(buffer + n, 0, buffer_size - n);
    oid_in_work_ = kNullOid;
    return true;
  }
  // Plain payload: copy straight from the cells, only as far as the buffer goes.
  uint64_t length = StoredLength(first);
  if (length > kMaxPayload) Fail(57);
  uint64_t want = std::min<uint64_t>(length, buffer_size);
  CopyPayload(first, want, buffer);
  if (buffer_size > want) std::memset(buffer + want, 0, buffer_size - want);
  oid_in_work_ = kNullOid;
  return true;
}

void TQDB_ph::StorePayload(Oid first_oid, std::vector<Oid>& cells, const uint8_t* data, size_t length, int cls,
                           int type) {
  if ((options_ & kOptCompress) && length > kCompressThreshold) {
    std::string packed;
    AppendU32(packed, static_cast<uint32_t>(length));
    packed += ShrinkEncode(data, length);
    compressed_written_ = true;
    WriteChain(first_oid, cells, reinterpret_cast<const uint8_t*>(packed.data()), packed.size(), true,
               cls, type);
    return;
  }
  WriteChain(first_oid, cells, data, length, false, cls, type);
}

void TQDB_ph::WriteChain(Oid first_oid, std::vector<Oid>& cells, const uint8_t* src, size_t length,
                         bool compressed, int cls, int type) {
  if (length > kMaxPayload) Fail(59);
  bool long_form = length >= kShortLengthLimit;
  uint32_t first_bytes = long_form ? kLongFirstBytes : kShortFirstBytes;
  uint64_t need = length <= first_bytes ? 0 : (length - first_bytes + kContBytes - 1) / kContBytes;
  size_t reused = cells.size();
  if (cells.size() < need) cells.reserve(need);
  try {
    while (cells.size() < need) cells.push_back(AllocateCell());
  } catch (...) {
    // The file could not grow: the cells taken so far go back to the free list.
    for (size_t i = reused; i < cells.size(); ++i) ReleaseUnused(cells[i]);
    throw;
  }

  Cell c;
  std::memset(c.b, 0, kCellSize);
  PutU32(c.b + kOffNext, need ? cells[0] : kNullOid);
  c.b[kOffFlags] = static_cast<uint8_t>((long_form ? kFlagLongLength : 0) | (compressed ? kFlagCompressed : 0));
  c.b[kOffType] = static_cast<uint8_t>(type);
  c.b[kOffClass] = static_cast<uint8_t>(cls);
  if (long_form)
    PutU32(c.b + kOffLength, static_cast<uint32_t>(length));
  else
    PutU16(c.b + kOffLength, static_cast<uint16_t>(length));
  size_t n = std::min<uint64_t>(length, first_bytes);
  if (n) std::memcpy(c.b + (long_form ? kLongPayloadOff : kShortPayloadOff), src, n);
  PutCell(first_oid, c);

  size_t pos = n;
  for (uint64_t i = 0; i < need; ++i) {
    std::memset(c.b, 0, kCellSize);
    PutU32(c.b + kOffNext, i + 1 < need ? cells[i + 1] : kNullOid);
    c.b[kOffFlags] = kFlagContinuation;
    c.b[kOffType] = static_cast<uint8_t>(type);
    size_t k = std::min<uint64_t>(length - pos, kContBytes);
    std::memcpy(c.b + kContPayloadOff, src + pos, k);
    pos += k;
    PutCell(cells[i], c);
  }
  for (size_t i = need; i < cells.size(); ++i) FreeCell(cells[i]);
}

bool TQDB_ph::RewriteElement(int user, Oid oid, const uint8_t* data, size_t length, int cls, int type) {
  last_user = user;
  oid_in_work_ = oid;
  if (ReadOnly()) Fail(83);
  if (length > kMaxPayload) Fail(59);
  Cell first;
  GetCell(oid, first);
  if (first.b[kOffFlags] & kFlagContinuation) Fail(56);
  // Even unchecked writes never land on a free cell or a marker: that would
  // put a live element on the free list.
  if (first.b[kOffType] == kTypeFree) Fail(53);
  if (first.b[kOffType] == kTypeDeleted) Fail(64);
  if (user != -1 && !CheckFirstCell(first, cls, type)) return false;
  std::vector<Oid> old_cells = ChainCells(first);

  const uint8_t* payload = data;
  size_t payload_len = length;
  int keep_cls = cls;
  std::string overlaid;
  if (type == kTypeObject && first.b[kOffType] == kTypeObject && first.b[kOffClass] != cls &&
      ClassesRelated(cls, first.b[kOffClass])) {
    // Written through a related class: only the leading bytes that class knows
    // are replaced, and the stored object stays of its own class.
    std::string stored;
    CollectStored(first, stored);
    if (first.b[kOffFlags] & kFlagCompressed)
      Decompress(stored, overlaid);
    else
      overlaid.swap(stored);
    if (overlaid.size() < length) overlaid.resize(length);
    if (length) std::memcpy(overlaid.data(), data, length);
    payload = reinterpret_cast<const uint8_t*>(overlaid.data());
    payload_len = overlaid.size();
    keep_cls = first.b[kOffClass];
  }
  StorePayload(oid, old_cells, payload, payload_len, keep_cls, type);
  oid_in_work_ = kNullOid;
  return true;
}

Oid TQDB_ph::CreateElement(int user, const uint8_t* data, size_t length, int cls, int type) {
  last_user = user;
  oid_in_work_ = kNullOid;
  if (ReadOnly()) Fail(83);
  if (length > kMaxPayload) Fail(59);
  Oid oid = AllocateCell();
  oid_in_work_ = oid;
  try {
    // One vector for every create: no allocation per element.
    create_cells_.clear();
    StorePayload(oid, create_cells_, data, length, cls, type);
  } catch (...) {
    ReleaseUnused(oid);
    throw;
  }
  oid_in_work_ = kNullOid;
  return oid;
}

bool TQDB_ph::DeleteElement(int user, Oid oid, int cls, int type) {
  last_user = user;
  oid_in_work_ = oid;
  if (ReadOnly()) Fail(83);
  Cell first;
  GetCell(oid, first);
  if (first.b[kOffType] == kTypeDeleted && !(first.b[kOffFlags] & kFlagContinuation)) {
    oid_in_work_ = kNullOid;
    return true;
  }
  if (first.b[kOffFlags] & kFlagContinuation) Fail(56);
  if (first.b[kOffType] == kTypeFree) Fail(53);
  if (user != -1 && !CheckFirstCell(first, cls, type)) return false;
  std::vector<Oid> cells = ChainCells(first);
  if (options_ & kOptDeleteByMarking) {
    std::memset(first.b, 0, kCellSize);
    first.b[kOffType] = kTypeDeleted;
    PutCell(oid, first);
    ++stat_deleted_;
  } else {
    FreeCell(oid);
  }
  for (Oid c : cells) FreeCell(c);
  oid_in_work_ = kNullOid;
  return true;
}

ElementInfo TQDB_ph::Info(int user, Oid oid) {
  last_user = user;
  ElementInfo info;
  if (!IsValidOid(oid)) {
    info.type = kTypeInvalid;
    return info;
  }
  Cell c;
  GetCell(oid, c);
  if (c.b[kOffFlags] & kFlagContinuation) return info;
  info.type = c.b[kOffType];
  if (options_ & kOptSystemMode) info.type &= 31;
  info.cls = c.b[kOffClass];
  if (info.type == kTypeFree || info.type == kTypeDeleted) return info;
  info.length = StoredLength(c);
  // Callers size their buffers by this answer: a length no chain in this
  // file could hold, or one a compressed stream cannot reach, is damage.
  uint32_t first_bytes = (c.b[kOffFlags] & kFlagLongLength) ? kLongFirstBytes : kShortFirstBytes;
  uint64_t need = info.length <= first_bytes ? 0 : (uint64_t(info.length) - first_bytes + kContBytes - 1) / kContBytes;
  Oid saved_oid = oid_in_work_;
  oid_in_work_ = oid;
  if (info.length > kMaxPayload) Fail(57);
  if (need > page_count_ * kCellsPerPage) Fail(61);
  if (c.b[kOffFlags] & kFlagCompressed) {
    // The uncompressed length leads the stored payload; it is within the
    // first cell's payload bytes.
    bool long_form = c.b[kOffFlags] & kFlagLongLength;
    uint64_t stored = info.length;
    info.length = info.length >= 4 ? GetU32(c.b + (long_form ? kLongPayloadOff : kShortPayloadOff)) : 0;
    if (info.length > kMaxPayload || (stored >= 4 && info.length > MaxShrinkExpansion(stored - 4))) Fail(61);
  }
  oid_in_work_ = saved_oid;
  return info;
}

// ---------------------------------------------------------------- undo file

void TQDB_ph::OpenUndoFile() {
  if (undo_fd_ >= 0) return;
  undo_fd_ = ::open(UndoFileName().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (undo_fd_ < 0) Fail(82);
  owns_undo_ = true;
  undo_size_ = 0;
}

void TQDB_ph::DeleteUndoFile() {
  if (undo_fd_ >= 0) ::close(undo_fd_);
  undo_fd_ = -1;
  undo_size_ = 0;
  owns_undo_ = false;
  ::unlink(UndoFileName().c_str());
}

void TQDB_ph::ResetUndoFile() {
  // Emptying the undo file is the moment the saved state becomes the one a
  // crash returns to; truncating keeps the file and saves a create.
  if (!(options_ & kOptUndoFile)) {
    DeleteUndoFile();
    return;
  }
  if (undo_fd_ >= 0 && ::ftruncate(undo_fd_, 0) == 0 && (!durable_ || ::fdatasync(undo_fd_) == 0)) {
    undo_size_ = 0;
    return;
  }
  DeleteUndoFile();
  OpenUndoFile();
}

void TQDB_ph::AppendUndoImage(uint32_t page) {
  if (undo_fd_ < 0) OpenUndoFile();
  uint8_t image[kPageSize];
  std::memcpy(image, PagePtr(page), kPageSize);
  image[2] &= static_cast<uint8_t>(~kPageMarkMask);
  if (!WriteAll(undo_fd_, image, kPageSize, off_t(undo_size_))) Fail(82);
  undo_size_ += kPageSize;
}

int TQDB_ph::ReplayUndo() {
  int fd = ::open(UndoFileName().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return -1;
  }
  // A trailing partial record is an image whose write was cut short: its
  // page had not been changed yet, so it is skipped.
  uint64_t records = uint64_t(st.st_size) / kPageSize;
  std::vector<uint8_t> image(kPageSize);
  for (uint64_t r = 0; r < records; ++r) {
    if (!ReadAll(fd, image.data(), kPageSize, off_t(r * kPageSize))) {
      ::close(fd);
      return -1;
    }
    uint32_t page = PageNumberOfImage(image.data());
    if (page < 1 || page > page_count_) continue;
    image[2] &= static_cast<uint8_t>(~kPageMarkMask);
    try {
      std::memcpy(PagePtr(page), image.data(), kPageSize);
    } catch (...) {
      ::close(fd);
      return -1;
    }
  }
  ::close(fd);
  return records > 0 ? 1 : 0;
}

bool TQDB_ph::Rollback() {
  // Only an undo file this session wrote since its last save describes it.
  if (fd_ < 0 || ReadOnly() || !owns_undo_) return false;
  try {
    int replayed = ReplayUndo();
    // The restored pages must be on disk before the images that restore them
    // are thrown away; on any failure the undo file stays for the next try.
    if (replayed < 0 || !FlushViews()) return false;
    if (pages_at_save_ < page_count_) Truncate(pages_at_save_);
    DeleteUndoFile();
    page_bits_.assign(page_count_ + 1, 0);
    ReadStatistics();
    pages_at_save_ = page_count_;
    modified_ = false;
    for (auto& u : users) u->modified = false;
    if (options_ & kOptUndoFile) OpenUndoFile();
    return replayed > 0;
  } catch (...) {
    return false;
  }
}

void TQDB_ph::Truncate(uint64_t pages) {
  FlushViews();
  UnmapAll();
  if (::ftruncate(fd_, off_t(pages * kPageSize)) != 0) Fail(78);
  page_count_ = pages;
  reserved_until_ = 0;
  page_bits_.resize(page_count_ + 1);
  MapFile(pages * kPageSize);
}

// ---------------------------------------------------------------- statistics

void TQDB_ph::ReadStatistics() {
  Oid oid = StatisticsOid();
  if (oid == kNullOid) return;
  uint8_t buf[kStatisticsSize];
  Oid saved = oid_in_work_;
  ReadElement(-1, oid, sizeof buf, buf, 0, kTypeStatistics);
  oid_in_work_ = saved;
  stat_deleted_ = GetI32(buf);
  stat_saved_pages_ = GetI32(buf + 8);
}

void TQDB_ph::WriteStatistics() {
  Oid oid = StatisticsOid();
  if (oid == kNullOid) return;
  stat_saved_pages_ = static_cast<int32_t>(page_count_);
  uint8_t buf[kStatisticsSize];
  PutI32(buf, stat_deleted_);
  PutI32(buf + 4, 0);
  PutI32(buf + 8, stat_saved_pages_);
  RewriteElement(-1, oid, buf, sizeof buf, 0, kTypeStatistics);
}

// ---------------------------------------------------------------- open / close

bool TQDB_ph::CheckVersion() {
  int v = Version();
  if (v == 0 || v == 7 || v == 8 || v == 9 || v == 80 || v == 81) return true;
  GetEngineHook().ShowMessage(
      "Database opening error",
      "The program works with database version in [0,7..9,80..81] required, but database version is " +
          std::to_string(v),
      EngineMessageKind::Error);
  return false;
}

void TQDB_ph::CheckFreeList() {
  // Every entry must be a free cell of the file; the walk is bounded by the
  // number of cells so that a loop cannot hang the open.
  uint64_t limit = page_count_ * kCellsPerPage;
  uint64_t steps = 0;
  Oid at = FreeHead();
  while (at != kNullOid) {
    oid_in_work_ = at;
    if (++steps > limit || at == kHeaderOid || !IsValidOid(at)) Fail(86);
    // Read in place: the walk visits every free cell of the file.
    PageSlot ps = SplitOid(at);
    const uint8_t* c = PageForRead(ps.page) + kPageHeaderSize + kCellSize * (ps.slot - 1);
    if (c[kOffType] != kTypeFree || (c[kOffFlags] & kFlagContinuation)) Fail(86);
    at = GetU32(c + kOffNextFree);
  }
  oid_in_work_ = kNullOid;
}

bool TQDB_ph::Open(bool check_version) {
  if (fd_ >= 0) return true;
  durable_ = true;
  struct stat st;
  if (::stat(file_name_.c_str(), &st) != 0) Fail(82);
  if (!(st.st_mode & S_IWUSR)) options_ |= kOptReadOnly;
  bool ro = ReadOnly();
  opened_read_only_ = ro;
  have_mtime_ = false;
  if (!ro) ::unlink((file_name_ + ".tmp").c_str());  // a leftover of an interrupted copy
  fd_ = ::open(file_name_.c_str(), (ro ? O_RDONLY : O_RDWR) | O_CLOEXEC);
  if (fd_ < 0) Fail(82);
  try {
    if (::flock(fd_, (ro ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) Fail(82);
    if (::fstat(fd_, &st) != 0) Fail(82);
    device = st.st_dev;
    inode = st.st_ino;
    kept_mtime_ = st.st_mtim;
    have_mtime_ = true;
    uint64_t size = uint64_t(st.st_size);
    if (size == 0 || size % kPageSize != 0 || size / kPageSize > kMaxPages) Fail(84);
    page_count_ = size / kPageSize;
    uint64_t mapping = size;
    if ((options_ & kOptPreallocate) && !ro) {
      uint64_t prealloc_pages = options_ & kOptPreallocPagesMask;
      mapping = std::max<uint64_t>(size, prealloc_pages * kPageSize);
      if (mapping > size && ::posix_fallocate(fd_, off_t(size), off_t(mapping - size)) != 0) Fail(82);
    }
    MapFile(mapping, true);
    page_bits_.assign(page_count_ + 1, 0);
    pages_at_save_ = page_count_;
    if (!ro && (options_ & kOptUndoFile)) {
      if (FileExists(UndoFileName())) {
        if (ReplayUndo() < 0 || !FlushViews()) Fail(82);
        ReadStatistics();
        if (stat_saved_pages_ > 0 && uint64_t(stat_saved_pages_) < page_count_)
          Truncate(uint64_t(stat_saved_pages_));
        DeleteUndoFile();
        pages_at_save_ = page_count_;
      }
      OpenUndoFile();
    }
    CutUnusedTail();
    page_bits_.assign(page_count_ + 1, 0);
    if (check_version && !CheckVersion()) {
      Close();
      return false;
    }
    CheckFreeList();
    if (!(DbFlags() & kDbFlagEnciphered)) access_word_.clear();
    if (StatisticsOid() == kNullOid) {
      if (!ro) {
        uint8_t zeros[kStatisticsSize] = {};
        Oid oid = CreateElement(-1, zeros, sizeof zeros, 0, kTypeStatistics);
        SetHeaderOid(kHdrStatistics, oid);
      }
    } else {
      ReadStatistics();
    }
    modified_ = false;
    return true;
  } catch (...) {
    Close();
    throw;
  }
}

void TQDB_ph::Close() {
  if (fd_ < 0) return;
  bool ro = opened_read_only_;
  // Whatever the undo option says now, an undo file of ours must not outlive
  // the session: the next open would roll the file back with it. One we did
  // not make (an open that failed before replaying it) stays for the next try.
  if (!ro && owns_undo_) DeleteUndoFile();
  if (undo_fd_ >= 0) ::close(undo_fd_);
  undo_fd_ = -1;
  UnmapAll();
  if (!ro) {
    struct stat st;
    if (::fstat(fd_, &st) == 0 && uint64_t(st.st_size) > page_count_ * kPageSize && page_count_ > 0)
      (void)!::ftruncate(fd_, off_t(page_count_ * kPageSize));
    if (have_mtime_) {
      struct timespec times[2];
      times[0].tv_sec = 0;
      times[0].tv_nsec = UTIME_OMIT;
      times[1] = kept_mtime_;
      ::futimens(fd_, times);
    }
  }
  ::close(fd_);
  fd_ = -1;
  mapping_bytes_ = 0;
  reserved_until_ = 0;
  page_bits_.clear();
}

bool TQDB_ph::Save() {
  if (fd_ < 0 || !main_view_) {
    last_error_ = EBADF;
    return false;
  }
  if (ReadOnly()) {
    last_error_ = EROFS;
    return false;
  }
  errno = 0;
  try {
    bool was_modified = modified_;
    if (page_count_ >= 65535 || compressed_written_) {
      if (Version() != 9) SetVersion(9);
    }
    if (modified_ || uint64_t(stat_saved_pages_) != page_count_) WriteStatistics();
    if (!FlushViews()) {
      // The undo file stays: the last save is still what a crash returns to.
      last_error_ = errno ? errno : EIO;
      return false;
    }
    ResetUndoFile();
    page_bits_.assign(page_count_ + 1, 0);
    pages_at_save_ = page_count_;
    if (was_modified) ::clock_gettime(CLOCK_REALTIME, &kept_mtime_);
    modified_ = false;
    for (auto& u : users) u->modified = false;
    return true;
  } catch (...) {
    last_error_ = errno ? errno : (last_error_ ? last_error_ : EIO);
    return false;
  }
}

bool TQDB_ph::CopyTo(const std::string& target) {
  auto fail = [&](int err) -> bool {
    throw TqdbException("QDBase keeping to " + target + ": error " + std::to_string(err & 0xFF));
  };
  if (fd_ < 0) fail(EBADF);
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode) fail(EINVAL);
  if (!ReadOnly() && modified_) WriteStatistics();
  // The target may be another database in use: lock it before emptying it.
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (out < 0) fail(errno);
  if (::flock(out, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(out, 0) != 0) {
    int e = errno;
    ::close(out);
    fail(e);
  }
  ::unlink((target + ".und").c_str());  // it would roll the copy back at its first open
  auto fail_out = [&](int err) {
    ::close(out);
    ::unlink(target.c_str());
    fail(err);
  };
  std::vector<uint8_t> page(kPageSize);
  for (uint64_t p = 1; p <= page_count_; ++p) {
    std::memcpy(page.data(), PagePtr(static_cast<uint32_t>(p)), kPageSize);
    page[2] &= static_cast<uint8_t>(~kPageMarkMask);
    if (!WriteAll(out, page.data(), kPageSize, off_t((p - 1) * kPageSize))) fail_out(errno);
  }
  if (::fsync(out) != 0) fail_out(errno);
  if (::close(out) != 0) {
    int e = errno;
    ::unlink(target.c_str());
    fail(e);
  }
  return true;
}

bool TQDB_ph::CreateNewFile(const std::string& file_name, uint8_t version, uint32_t pages,
                            const std::string& access_word, uint32_t options, bool durable) {
  ::unlink((file_name + ".und").c_str());
  ::unlink(file_name.c_str());
  pages = std::max<uint32_t>(pages, 1);
  if (pages > kMaxPages) return false;
  int fd = ::open(file_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::vector<uint8_t> buf(kPageSize);
  for (uint32_t p = 1; p <= pages; ++p) {
    BuildFreePage(buf.data(), p, p < pages ? MakeOid(p + 1, 1) : kNullOid);
    if (!WriteAll(fd, buf.data(), kPageSize, off_t(uint64_t(p - 1) * kPageSize))) {
      ::close(fd);
      ::unlink(file_name.c_str());
      return false;
    }
  }
  ::close(fd);
  // Page 1 slot 1 is the header cell: its next-free field (offset 6) is the
  // free-list head, which the loop above already set to (1,2).
  try {
    TQDB_ph db(file_name, options & ~(kOptReadOnly | kOptPreallocate | kOptSingleUser | kOptQuietErrors));
    if (!db.Open(false)) return false;
    db.SetDurable(durable);
    db.SetAccessWord(access_word);
    db.SetRootList(kNullOid);
    db.SetDbFlags(access_word.empty() ? 0 : kDbFlagEnciphered);
    db.SetSignature(kNullOid);
    db.SetVersion(version);
    db.modified_ = true;
    bool ok = db.Save();
    db.Close();
    return ok;
  } catch (...) {
    return false;
  }
}

}  // namespace zlt

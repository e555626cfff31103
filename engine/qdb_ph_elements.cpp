// TQDB_ph: elements, each a chain of cells: read, create, rewrite, delete,
// compressed payloads, and the element info.

#include "engine/qdb_ph.h"

#include <algorithm>
#include <cstring>

#include "base/le_bytes.h"
#include "engine/qdb_errors.h"
#include "engine/shrink.h"

namespace zlt {

using namespace qdbfmt;

namespace {

// The largest number of bytes a Shrink stream of `stream_bytes` can expand
// to: every code is at least 9 bits and names a string of at most 8192 - 256
// bytes. A stated length beyond this cannot be genuine.
uint64_t MaxShrinkExpansion(uint64_t stream_bytes) { return (stream_bytes * 8 / 9 + 1) * (8192 - 256); }

// Payload bytes the first cell holds in the long or the short length form.
uint32_t FirstCellBytes(bool long_form) { return long_form ? kLongFirstBytes : kShortFirstBytes; }

// Continuation cells a payload of `length` bytes needs after its first cell.
uint64_t ContinuationCells(uint64_t length, bool long_form) {
  const uint32_t first_bytes = FirstCellBytes(long_form);
  return length <= first_bytes ? 0 : (length - first_bytes + kContBytes - 1) / kContBytes;
}

}  // namespace

uint32_t TQDB_ph::StoredLength(const Cell& first) const {
  return (first.b[kOffFlags] & kFlagLongLength) ? GetU32(first.b + kOffLength) : GetU16(first.b + kOffLength);
}

void TQDB_ph::ReadContinuation(const Cell& first, Oid next, Cell& c) {
  if (next == kNullOid) Fail(61);
  if (!IsValidOid(next)) Fail(54);
  GetCell(next, c);
  if (!(c.b[kOffFlags] & kFlagContinuation)) Fail(58);
  if (c.b[kOffType] != first.b[kOffType]) Fail(53);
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
  uint64_t need = ContinuationCells(length, first.b[kOffFlags] & kFlagLongLength);
  // A chain cannot have more cells than the file: a length beyond that is damage.
  if (need > page_count_ * kCellsPerPage) Fail(61);
  std::vector<Oid> cells;
  cells.reserve(need);
  Oid next = GetU32(first.b + kOffNext);
  for (uint64_t i = 0; i < need; ++i) {
    Cell c;
    ReadContinuation(first, next, c);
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
  uint64_t need = ContinuationCells(length, first.b[kOffFlags] & kFlagLongLength);
  if (need > page_count_ * kCellsPerPage) Fail(61);
  stored.resize(length);
  CopyPayload(first, length, reinterpret_cast<uint8_t*>(stored.data()));
}

void TQDB_ph::CopyPayload(const Cell& first, uint64_t want, uint8_t* out) {
  bool long_form = first.b[kOffFlags] & kFlagLongLength;
  size_t n = std::min<uint64_t>(want, FirstCellBytes(long_form));
  if (n) std::memcpy(out, first.b + (long_form ? kLongPayloadOff : kShortPayloadOff), n);
  size_t pos = n;
  Oid next = GetU32(first.b + kOffNext);
  while (pos < want) {
    Cell c;
    ReadContinuation(first, next, c);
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
  uint32_t first_bytes = FirstCellBytes(long_form);
  uint64_t need = ContinuationCells(length, long_form);
  size_t reused = cells.size();
  if (cells.size() < need) cells.reserve(need);
  try {
    while (cells.size() < need) cells.push_back(AllocateCell());
  } catch (...) {
    // The file could not grow: the cells taken so far go back to the free list.
    for (size_t i = reused; i < cells.size(); ++i) ReleaseUnused(cells[i]);
    throw;
  }
  PrepareWrites(first_oid, cells);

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
  PrepareWrites(oid, cells);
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
  uint64_t need = ContinuationCells(info.length, c.b[kOffFlags] & kFlagLongLength);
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

}  // namespace zlt

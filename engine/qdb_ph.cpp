// TQDB_ph: construction, errors and OIDs, and the helpers its parts share
// (engine/qdb_ph_internal.h). The parts: qdb_ph_mapping.cpp (the views of
// the file), qdb_ph_cells.cpp (cells, the free list, growing),
// qdb_ph_elements.cpp (element reads and writes), qdb_ph_undo.cpp (the undo
// file and rollback), qdb_ph_open.cpp (open, close, save, copy, statistics).

#include "engine/qdb_ph.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "base/le_bytes.h"
#include "engine/qdb_errors.h"
#include "engine/qdb_ph_internal.h"

namespace zlt {

using namespace qdbfmt;

namespace {

// Writes left before the injected fault; the fault is off while the error is 0.
std::atomic<uint64_t> g_writes_before_fault{0};
std::atomic<int> g_fault_error{0};

}  // namespace

void TQDB_ph::FailWritesFrom(uint64_t nth, int error) {
  g_writes_before_fault.store(nth > 0 ? nth - 1 : 0);
  g_fault_error.store(error);
}

namespace qdb_ph_internal {

bool InjectedWriteFault() {
  int error = g_fault_error.load(std::memory_order_relaxed);
  if (error == 0) return false;
  uint64_t left = g_writes_before_fault.load();
  while (left > 0)
    if (g_writes_before_fault.compare_exchange_weak(left, left - 1)) return false;
  errno = error;
  return true;
}

bool WriteAll(int fd, const uint8_t* p, size_t n, off_t off) {
  if (InjectedWriteFault()) return false;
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

void BuildFreePage(uint8_t* p, uint32_t page, Oid after_last, uint8_t mark) {
  std::memset(p, 0, kPageSize);
  PutU16(p, static_cast<uint16_t>(page & 0xFFFF));
  p[2] = static_cast<uint8_t>(((page >> 16) << 4) | mark);
  for (uint32_t s = 1; s <= kCellsPerPage; ++s) {
    uint8_t* c = p + kPageHeaderSize + kCellSize * (s - 1);
    c[kOffType] = kTypeFree;
    PutU32(c + kOffNextFree, s < kCellsPerPage ? MakeOid(page, s + 1) : after_last);
  }
}

}  // namespace qdb_ph_internal

TQDB_ph::TQDB_ph(std::string file_name, uint32_t options) : file_name_(std::move(file_name)), options_(options) {}

TQDB_ph::~TQDB_ph() {
  try {
    Close();
  } catch (...) {
  }
}

void TQDB_ph::Fail(int n, const char* why) {
  if (n <= 50) n += 50;
  last_error_ = n;
  last_error_oid_ = oid_in_work_;
  throw qdb_Error(file_name_ + ": qdb_Error " + std::to_string(n) + " at " + OidText(oid_in_work_) +
                      (why ? std::string(": ") + why : std::string()),
                  n);
}

void TQDB_ph::FailWrite(int otherwise) { Fail(errno == ENOSPC || errno == EDQUOT ? 78 : otherwise); }

bool TQDB_ph::IsValidOid(Oid oid) const {
  if (oid == kNullOid) return false;
  PageSlot ps = SplitOid(oid);
  return ps.page >= 1 && ps.page <= page_count_ && ps.slot >= 1 && ps.slot <= kCellsPerPage;
}

}  // namespace zlt

#pragma once
// What the files of TQDB_ph (engine/qdb_ph*.cpp) share beyond the class:
// the header cell's OID and two helpers for writing whole pages. Internal to
// those files; nothing else includes this header.
//
// Contract: plain functions without state; failures are return values, never
// exceptions; safe from any thread as long as the descriptor or buffer
// passed is not shared.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "engine/oid.h"

namespace zlt::qdb_ph_internal {

// Page 1, slot 1: laid out like a free cell and never handed out.
constexpr Oid kHeaderOid = MakeOid(1, 1);

// pwrite of all `n` bytes at `off`, retried after interruptions; false on
// any other failure (errno tells why).
bool WriteAll(int fd, const uint8_t* p, size_t n, off_t off);

// True (with errno set) when the test fault (TQDB_ph::FailWritesFrom) makes
// this write fail; every write of the file layer asks first.
bool InjectedWriteFault();

// Writes a fresh page: its header and 1310 free cells chained slot 1 -> 2 ->
// ... -> 1310 -> `after_last`, with `mark` in the transient mark bits.
// `p` holds kPageSize bytes.
void BuildFreePage(uint8_t* p, uint32_t page, Oid after_last, uint8_t mark = 0);

}  // namespace zlt::qdb_ph_internal

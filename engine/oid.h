#pragma once
// Object identifiers: a 32-bit name of one cell of the database file.
//
//   low 16 bits  = page bits 0-15
//   high 16 bits = slot | ((page bits 16-19) << 12)
//
// Pages run 1..1,048,575 (20 bits), slots 1..1310 (12 bits are enough). A
// value below 0x10000000 therefore always has page bits 16-19 clear, which is
// how the unpacking tells the two forms apart. The null OID is 0.

#include <cstdint>
#include <string>

namespace zlt {

using Oid = uint32_t;

constexpr Oid kNullOid = 0;

struct PageSlot {
  uint32_t page = 0;
  uint32_t slot = 0;
};

constexpr Oid MakeOid(uint32_t page, uint32_t slot) {
  return (page & 0xFFFFu) | ((slot | ((page >> 16) << 12)) << 16);
}

constexpr PageSlot SplitOid(Oid oid) {
  if (oid < 0x10000000u) return PageSlot{oid & 0xFFFFu, oid >> 16};
  return PageSlot{((oid >> 28) << 16) | (oid & 0xFFFFu), (oid >> 16) & 0xFFFu};
}

// "(low16,high16)" in decimal, e.g. "(1,4)" for page 1, slot 4.
std::string OidText(Oid oid);

}  // namespace zlt

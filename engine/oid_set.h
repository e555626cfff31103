#pragma once
// A set of OIDs for walks that must notice an OID met a second time (a
// chain of nodes that circles back): open addressing in one array that
// doubles when half full, instead of a heap node per OID as a hash set
// makes. The null OID is never a member.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/oid.h"

namespace zlt {

class OidSet {
 public:
  // Room for `expected` OIDs before the first growth (capped, so that a
  // damaged count does not reserve memory up front).
  explicit OidSet(size_t expected) {
    size_t want = expected < kMaxInitial ? expected : kMaxInitial;
    bits_ = 4;
    while ((size_t{1} << bits_) < 2 * want) ++bits_;
    slots_.assign(size_t{1} << bits_, kNullOid);
  }

  // Adds `oid`; false when it was a member already, and for the null OID.
  bool Insert(Oid oid) {
    if (oid == kNullOid) return false;
    if (2 * (size_ + 1) > slots_.size()) Grow();
    if (!Place(slots_, bits_, oid)) return false;
    ++size_;
    return true;
  }

  size_t size() const { return size_; }

 private:
  static constexpr size_t kMaxInitial = size_t{1} << 16;

  static size_t Home(Oid oid, unsigned bits) {
    return size_t((uint64_t(oid) * 0x9E3779B97F4A7C15ULL) >> (64 - bits));
  }
  // Linear probing; false when `oid` is there already.
  static bool Place(std::vector<Oid>& slots, unsigned bits, Oid oid) {
    const size_t mask = slots.size() - 1;
    for (size_t i = Home(oid, bits);; i = (i + 1) & mask) {
      if (slots[i] == oid) return false;
      if (slots[i] == kNullOid) {
        slots[i] = oid;
        return true;
      }
    }
  }
  void Grow() {
    std::vector<Oid> bigger(slots_.size() * 2, kNullOid);
    for (Oid o : slots_)
      if (o != kNullOid) Place(bigger, bits_ + 1, o);
    slots_.swap(bigger);
    ++bits_;
  }

  std::vector<Oid> slots_;
  unsigned bits_ = 4;
  size_t size_ = 0;
};

}  // namespace zlt

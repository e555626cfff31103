#pragma once
// MulDiv(a, b, c): a * b / c computed in 64 bits and rounded to the nearest
// integer, halves away from zero (1 * 3 / 2 gives 2, -3 / 2 gives -2). As
// the guide's drawing code has always had it, a zero divisor or a result
// outside int gives -1.

#include <cstdint>
#include <limits>

namespace zlt {

constexpr int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const int64_t p = int64_t(a) * b;
  int64_t q = p / c;
  const int64_t r = p % c;
  // |r| >= |c| / 2, without overflow: compare 2|r| with |c| in 64 bits.
  if (2 * (r < 0 ? -r : r) >= (c < 0 ? -int64_t(c) : int64_t(c))) q += (p < 0) == (c < 0) ? 1 : -1;
  if (q < std::numeric_limits<int>::min() || q > std::numeric_limits<int>::max()) return -1;
  return int(q);
}

}  // namespace zlt

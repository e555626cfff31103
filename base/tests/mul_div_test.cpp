/*
 * Checks that MulDiv(a, b, c) gives a * b / c rounded to nearest, with halves away from zero
 * whatever the signs, and returns -1 for a zero divisor or a result out of int range.
 */
#include "base/mul_div.h"

#include <gtest/gtest.h>

namespace zlt {
namespace {

TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct Case {
    int a, b, c, want;
  } cases[] = {
      {1, 3, 2, 2},      {-1, 3, 2, -2},  {1, -3, 2, -2},  {-1, -3, 2, 2},  {1, 3, -2, -2},
      {32, 300, 256, 38},  // 37.5
      {31, 300, 256, 36},  // 36.33
      {5, 2, 4, 3},      {1, 1, 3, 0},    {2, 1, 3, 1},    {128, -255, 255, -128},
      {7, 0, 3, 0},      {5, 5, 0, -1},   {65536, 65536, 1, -1},  // zero divisor, overflow
      {65536, 65536, 4, 1073741824},
  };
  // 65536 * 65536 overflows 32 bits, yet divided by 4 it gives 1073741824, so the product must be
  // held wider than int.
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.want) << c.a << "*" << c.b << "/" << c.c;
}

}  // namespace
}  // namespace zlt

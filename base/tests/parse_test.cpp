/*
 * Checks ParseInteger and ParseUnsigned, which accept a text only if all of it is one number
 * within the given bounds; otherwise they return false and leave out as it was. ParseInteger takes
 * decimal with at most one leading sign, and ParseUnsigned takes unsigned decimal or 0x
 * hexadecimal.
 */
#include "base/parse.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace zlt {
namespace {

TEST(ParseInteger, TakesWholeDecimalNumbersWithinBounds) {
  struct Case {
    const char* text;
    long long lo, hi;
    bool ok;
    long long value;
  };
  // Leading zeros are accepted, but blanks, a hex prefix, a fraction, an exponent and non-ASCII
  // digits are not; overflow of long long fails like any other bound.
  const Case cases[] = {
      {"0", 0, 10, true, 0},
      {"7", 0, 10, true, 7},
      {"10", 0, 10, true, 10},
      {"007", 0, 10, true, 7},  // decimal however many zeros lead
      {"+4", -60, 60, true, 4},
      {"-60", -60, 60, true, -60},
      {"-0", 0, 0, true, 0},
      {"9223372036854775807", 0, LLONG_MAX, true, LLONG_MAX},
      {"-9223372036854775808", LLONG_MIN, 0, true, LLONG_MIN},
      // Bounds.
      {"11", 0, 10, false, 0},
      {"-1", 0, 10, false, 0},
      {"-61", -60, 60, false, 0},
      // Overflow of the type itself.
      {"9223372036854775808", 0, LLONG_MAX, false, 0},
      {"-9223372036854775809", LLONG_MIN, 0, false, 0},
      {"99999999999999999999", 0, LLONG_MAX, false, 0},
      // Not one whole number.
      {"", 0, 10, false, 0},
      {"+", 0, 10, false, 0},
      {"-", 0, 10, false, 0},
      {"+-5", -10, 10, false, 0},
      {"-+5", -10, 10, false, 0},
      {"++5", 0, 10, false, 0},
      {"5x", 0, 10, false, 0},
      {"5 ", 0, 10, false, 0},
      {" 5", 0, 10, false, 0},
      {"\t5", 0, 10, false, 0},
      {"0x5", 0, 10, false, 0},
      {"5.0", 0, 10, false, 0},
      {"1e3", 0, 10000, false, 0},
      {"٥", 0, 10, false, 0},
  };
  for (const Case& c : cases) {
    long long out = -12345;
    EXPECT_EQ(ParseInteger(c.text, c.lo, c.hi, out), c.ok) << '"' << c.text << '"';
    // -12345 is a sentinel that every failing case must leave in place.
    EXPECT_EQ(out, c.ok ? c.value : -12345) << '"' << c.text << '"';
  }
}

// The int overload applies the same checks and fails on values beyond int instead of wrapping;
// after the failures out still holds 12 from the first call.
TEST(ParseInteger, IntOverloadChecksTheSameWay) {
  int out = -1;
  EXPECT_TRUE(ParseInteger("12", 0, 12, out));
  EXPECT_EQ(out, 12);
  EXPECT_FALSE(ParseInteger("13", 0, 12, out));
  EXPECT_FALSE(ParseInteger("4294967308", 0, 12, out));  // 12 modulo 2^32
  EXPECT_FALSE(ParseInteger("1,2", 0, 12, out));
  EXPECT_EQ(out, 12);
}

// A decimal number may not start with 0 unless it is 0 itself, so 010 and 00 fail. After 0x or 0X
// the digits take either case and may carry leading zeros. Signs are refused, -0 included.
TEST(ParseUnsigned, TakesDecimalOrHexWithinBounds) {
  struct Case {
    const char* text;
    unsigned long long max;
    bool ok;
    unsigned long long value;
  };
  const Case cases[] = {
      {"0", 255, true, 0},
      {"255", 255, true, 255},
      {"0x0", 255, true, 0},
      {"0xff", 255, true, 255},
      {"0XFF", 255, true, 255},
      {"0x00ff", 255, true, 255},
      {"0x1012c", 0xFFFFFFFFull, true, 0x1012C},
      {"4294967295", 0xFFFFFFFFull, true, 0xFFFFFFFFull},
      {"18446744073709551615", ULLONG_MAX, true, ULLONG_MAX},
      // Bounds and overflow.
      {"256", 255, false, 0},
      {"0x100", 255, false, 0},
      {"4294967296", 0xFFFFFFFFull, false, 0},
      {"18446744073709551616", ULLONG_MAX, false, 0},
      {"0x10000000000000000", ULLONG_MAX, false, 0},
      // Octal-looking, signed or not one whole number.
      {"010", 255, false, 0},
      {"00", 255, false, 0},
      {"+5", 255, false, 0},
      {"-0", 255, false, 0},
      {"-1", 255, false, 0},
      {"0x", 255, false, 0},
      {"0x-1", 255, false, 0},
      {"0x+1", 255, false, 0},
      {"0xg", 255, false, 0},
      {"x10", 255, false, 0},
      {"", 255, false, 0},
      {" 5", 255, false, 0},
      {"5 ", 255, false, 0},
      {"5,", 255, false, 0},
  };
  // out starts at 12345 and must stay there on every failure.
  for (const Case& c : cases) {
    unsigned long long out = 12345;
    EXPECT_EQ(ParseUnsigned(c.text, c.max, out), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(out, c.ok ? c.value : 12345) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace zlt

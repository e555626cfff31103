/*
 * Checks the little-endian byte helpers: Put writes a value's bytes least significant first into a
 * buffer, Get reads them back, and Append adds the same bytes to a std::string. Unsigned reads
 * must not sign-extend high bytes, and signed and floating values must survive a round trip bit
 * for bit.
 */
#include "base/le_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zlt {
namespace {

// Copies a string's bytes into a vector so the Get functions can read them by index.
std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(LeBytes, LayoutIsLittleEndian) {
  uint8_t b[8];
  PutU16(b, 0x1234);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 2), (std::vector<uint8_t>{0x34, 0x12}));
  PutU32(b, 0x12345678u);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0x78, 0x56, 0x34, 0x12}));
  PutI32(b, -2);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 4), (std::vector<uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
  PutU64(b, 0x0102030405060708ull);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8),
            (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
  // 1.0 has the IEEE 754 pattern 0x3FF0000000000000, so its two nonzero bytes come last.
  PutF64(b, 1.0);
  EXPECT_EQ(std::vector<uint8_t>(b, b + 8),
            (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
}

TEST(LeBytes, HighBitsAreNotSignExtended) {
  const uint8_t ff[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(GetU16(ff), 0xFFFFu);
  EXPECT_EQ(GetU32(ff), 0xFFFFFFFFu);
  EXPECT_EQ(GetU64(ff), std::numeric_limits<uint64_t>::max());
  // A 0x80 top byte must read as a set high bit, not as a negative value widened.
  const uint8_t top[8] = {0, 0, 0, 0x80, 0, 0, 0, 0x80};
  EXPECT_EQ(GetU32(top), 0x80000000u);
  EXPECT_EQ(GetU64(top), 0x8000000080000000ull);
}

TEST(LeBytes, SignedRoundTrip) {
  for (int32_t v : {0, 1, -1, 255, -256, 0x12345678, std::numeric_limits<int32_t>::min(),
                    std::numeric_limits<int32_t>::max()}) {
    uint8_t b[4];
    PutI32(b, v);
    EXPECT_EQ(GetI32(b), v);
  }
  for (int64_t v : {int64_t{0}, int64_t{-1}, int64_t{-2209161600}, int64_t{1} << 40,
                    std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}) {
    uint8_t b[8];
    PutI64(b, v);
    EXPECT_EQ(GetI64(b), v);
  }
}

// signbit tells -0.0 from 0.0, which compare equal; NaN never equals itself, so it is checked with
// isnan.
TEST(LeBytes, DoubleRoundTripKeepsEveryBit) {
  const double values[] = {0.0,
                           -0.0,
                           46370.3756944444,
                           -1.25,
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),
                           -std::numeric_limits<double>::infinity()};
  for (double v : values) {
    uint8_t b[8];
    PutF64(b, v);
    const double r = GetF64(b);
    EXPECT_EQ(r, v);
    EXPECT_EQ(std::signbit(r), std::signbit(v)) << v;
  }
  uint8_t b[8];
  PutF64(b, std::numeric_limits<double>::quiet_NaN());
  EXPECT_TRUE(std::isnan(GetF64(b)));
}

TEST(LeBytes, AppendBuildsTheSameBytes) {
  std::string s;
  AppendU16(s, 0xBEEF);
  AppendU32(s, 0xDEADBEEFu);
  AppendU64(s, 0x1122334455667788ull);
  AppendF64(s, -3.5);
  // 2 + 4 + 8 + 8 bytes; offsets 0, 2, 6 and 14 read each value back, and b[0] shows the low byte
  // came first.
  ASSERT_EQ(s.size(), 22u);
  const std::vector<uint8_t> b = Bytes(s);
  EXPECT_EQ(b[0], 0xEF);
  EXPECT_EQ(GetU16(&b[0]), 0xBEEFu);
  EXPECT_EQ(GetU32(&b[2]), 0xDEADBEEFu);
  EXPECT_EQ(GetU64(&b[6]), 0x1122334455667788ull);
  EXPECT_EQ(GetF64(&b[14]), -3.5);
}

}  // namespace
}  // namespace zlt

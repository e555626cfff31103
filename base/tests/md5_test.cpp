// MD5 against the test suite of RFC 1321, whole and fed in pieces.
#include "base/md5.h"

#include <gtest/gtest.h>

#include <string>

namespace zlt {
namespace {

struct Vector {
  std::string message;
  std::string hex;  // lower case, as the RFC prints them
};

const Vector kRfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string Hex(const Md5::Digest& d) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (uint8_t b : d) {
    hex += kHex[b >> 4];
    hex += kHex[b & 15];
  }
  return hex;
}

TEST(Md5Test, RfcSuite) {
  for (const Vector& v : kRfcSuite) {
    SCOPED_TRACE(v.message);
    EXPECT_EQ(Md5HexUpper(v.message), Upper(v.hex));
  }
}

// Pieces of every length from 1 to 70 cross the 64-byte blocks and the
// padding boundary (55/56 bytes) at every offset.
TEST(Md5Test, PiecewiseEqualsWhole) {
  for (const Vector& v : kRfcSuite) {
    for (size_t piece = 1; piece <= 70; ++piece) {
      Md5 md5;
      for (size_t at = 0; at < v.message.size(); at += piece) md5.Update(std::string_view(v.message).substr(at, piece));
      ASSERT_EQ(Hex(md5.Final()), v.hex) << v.message << " in pieces of " << piece;
    }
  }
}

// Messages of 55, 56, 63, 64 and 65 bytes pad into one or two blocks; a
// digest object is reusable after Final.
TEST(Md5Test, PaddingBoundariesAndReuse) {
  const struct {
    size_t length;
    const char* hex;
  } kCases[] = {
      {55, "ef1772b6dff9a122358552954ad0df65"},
      {56, "3b0c8ac703f828b04c6c197006d17218"},
      {63, "b06521f39153d618550606be297466d5"},
      {64, "014842d480b571495a4a0363793f7367"},
      {65, "c743a45e0d2e6a95cb859adae0248435"},
  };
  Md5 md5;
  for (const auto& c : kCases) {
    md5.Update(std::string(c.length, 'a'));
    EXPECT_EQ(Hex(md5.Final()), c.hex) << c.length;
  }
}

}  // namespace
}  // namespace zlt

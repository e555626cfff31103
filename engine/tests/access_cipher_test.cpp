// The access-word ciphers: hand-computed vectors and round trips.
#include "engine/access_cipher.h"

#include <gtest/gtest.h>

namespace zlt {
namespace {

std::string AllBytes(bool with_zero) {
  std::string s;
  for (int b = with_zero ? 0 : 1; b < 256; ++b) s += char(b);
  return s;
}

TEST(AccessCipherTest, HandComputedVectors) {
  // Word "abc": k = {3, 97, 98, 99}; K(1)=97, K(2)=98, K(3)=3 (the length
  // byte), K(4)=97 again.
  std::string s = "xyzx";
  ShortStringCipher(s, "abc");
  EXPECT_EQ(s, std::string({char(255 - 97 - 'x'), char(255 - 98 - 'y'), char(255 - 3 - 'z'), char(255 - 97 - 'x')}));

  // Long text keeps a byte whose sum with K(i) is 255 (158 + 97).
  std::string t = {char(158), 'a'};
  LongTextCipher(t, "abc");
  EXPECT_EQ(t, std::string({char(158), char(255 - 98 - 'a')}));

  // Printable: position 1 uses k[2] = 98: 255 - ((66 + 88) mod 224) = 101.
  EXPECT_EQ(PrintableEncipher("x\x05", "abc"), std::string("e\x05"));
  EXPECT_EQ(PrintableDecipher("e\x05", "abc"), std::string("x\x05"));
}

TEST(AccessCipherTest, RoundTripsOverEveryByte) {
  for (const std::string& word : {std::string("a"), std::string("abcdefghi"), std::string("\xE2\xEE\xF0\xE4"), std::string(300, 'w')}) {
    std::string all = AllBytes(true);
    std::string s = all;
    ShortStringCipher(s, word);
    EXPECT_NE(s, all);
    ShortStringCipher(s, word);
    EXPECT_EQ(s, all);

    std::string b = all;
    BlockCipher(reinterpret_cast<uint8_t*>(b.data()), b.size(), word);
    BlockCipher(reinterpret_cast<uint8_t*>(b.data()), b.size(), word);
    EXPECT_EQ(b, all);

    std::string text = AllBytes(false);  // texts hold no zero byte
    std::string l = text;
    LongTextCipher(l, word);
    EXPECT_EQ(l.find('\0'), std::string::npos);
    LongTextCipher(l, word);
    EXPECT_EQ(l, text);

    std::string p = PrintableEncipher(all, word);
    for (size_t i = 32; i < p.size(); ++i) EXPECT_GE(uint8_t(p[i]), 32) << i;
    EXPECT_EQ(p.substr(0, 32), all.substr(0, 32));  // control characters kept
    EXPECT_EQ(PrintableDecipher(p, word), all);
  }
}

TEST(AccessCipherTest, EmptyWordChangesNothing) {
  std::string all = AllBytes(true);
  std::string s = all;
  ShortStringCipher(s, "");
  LongTextCipher(s, "");
  BlockCipher(reinterpret_cast<uint8_t*>(s.data()), s.size(), "");
  EXPECT_EQ(s, all);
  EXPECT_EQ(PrintableEncipher(all, ""), all);
}

}  // namespace
}  // namespace zlt

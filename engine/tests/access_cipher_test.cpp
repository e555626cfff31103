// The access-word ciphers: hand-computed vectors and round trips.
#include "engine/access_cipher.h"

#include <gtest/gtest.h>

#include <algorithm>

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

TEST(AccessCipherTest, LongTextFollowsTheKeyOverLongTexts) {
  // Longer texts than the cipher lays its key stream out for at once, and
  // key lengths that do and do not divide that block: every byte against
  // the rule, so a stream that slips at a block boundary shows.
  std::string varied;
  for (int i = 0; i < 300; ++i) varied += char(33 + (i * 7) % 200);
  std::string text;
  for (size_t i = 0; i < 2000; ++i) text += char(1 + (i * 37) % 255);
  for (size_t len : {size_t(1), size_t(2), size_t(7), size_t(254), size_t(255), size_t(300)}) {
    const std::string word = varied.substr(0, len);
    const size_t n = std::min<size_t>(len, 255);
    std::string l = text;
    LongTextCipher(l, word);
    for (size_t i = 1; i <= text.size(); ++i) {
      const uint8_t k = i % n == 0 ? uint8_t(n) : uint8_t(word[i % n - 1]);
      const uint8_t c = uint8_t(text[i - 1]);
      const uint8_t want = uint8_t(c + k) == 255 ? c : uint8_t(255 - k - c);
      ASSERT_EQ(uint8_t(l[i - 1]), want) << "word of " << len << ", position " << i;
    }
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

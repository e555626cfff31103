/*
 * Tests conversion between Windows-1251 and UTF-8, the UTF-8 validity check, and the code page's
 * case mapping. Byte builds one-byte strings so that any value, NUL included, can be fed to the
 * converters. The mapping tests pin bytes to characters in both directions. The malformed-input
 * cases pin how many replacement bytes each kind of bad sequence gives. The case tests check
 * letter pairs, that no other byte changes, and the string helpers built on the mapping.
 */
#include "base/cp1251.h"

#include <gtest/gtest.h>

#include <string>

namespace zlt {
namespace {

std::string Byte(unsigned b) { return std::string(1, static_cast<char>(b)); }

TEST(Cp1251, EveryDefinedByteSurvivesRoundTrip) {
  std::string all;
  for (unsigned b = 0; b < 256; ++b) {
    // 0x98 is skipped: it has no character in the code page, and the replacement test below covers
    // it.
    if (b == 0x98) continue;
    EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(Byte(b))), Byte(b)) << "byte " << b;
    all += Byte(b);
  }
  // All 255 bytes in one string check that conversion holds across neighbouring characters, not
  // only for a byte on its own.
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8(all)), all);
}

TEST(Cp1251, BytesMapToTheirCharacters) {
  struct Case {
    unsigned byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x41, "A"},  {0x7E, "~"},  {0x80, "Ђ"}, {0x81, "Ѓ"}, {0x83, "ѓ"},      {0x88, "€"},
      {0x8A, "Љ"},  {0x90, "ђ"},  {0x96, "–"}, {0x97, "—"}, {0x99, "™"},      {0xA0, "\u00A0"},
      {0xA1, "Ў"},  {0xA3, "Ј"},  {0xA5, "Ґ"}, {0xA8, "Ё"}, {0xAB, "«"},      {0xB2, "І"},
      {0xB3, "і"},  {0xB4, "ґ"},  {0xB5, "µ"}, {0xB8, "ё"}, {0xB9, "№"},      {0xBC, "ј"},
      {0xBF, "ї"},  {0xC0, "А"},  {0xDF, "Я"}, {0xE0, "а"}, {0xFF, "я"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cp1251ToUtf8(Byte(c.byte)), c.utf8) << "byte " << c.byte;
    EXPECT_EQ(Utf8ToCp1251(c.utf8), Byte(c.byte)) << c.utf8;
  }
  // The string is built with an explicit length of 3, so the embedded NUL is kept and must pass
  // through.
  EXPECT_EQ(Cp1251ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Cp1251, UndefinedByteBecomesReplacementCharacter) {
  EXPECT_EQ(Cp1251ToUtf8("a\x98z"), "a\uFFFDz");
  // U+FFFD has no byte in the code page, so converting it back gives the default '?'.
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8("\x98")), "?");
}

TEST(Cp1251, CharactersOutsideTheCodePageBecomeReplacement) {
  EXPECT_EQ(Utf8ToCp1251("日本"), "??");
  // The four-byte emoji is one character and so becomes one '?'.
  EXPECT_EQ(Utf8ToCp1251("x😀y"), "x?y");
  EXPECT_EQ(Utf8ToCp1251("é", '*'), "*");
  EXPECT_EQ(Utf8ToCp1251("Привет"), "\xCF\xF0\xE8\xE2\xE5\xF2");
}

TEST(Cp1251, MalformedUtf8NeverBreaksDecoding) {
  struct Case {
    std::string in;
    std::string out;
  };
  // A truncated sequence gives one '?' for all its bytes, while an overlong form, a surrogate or a
  // code above U+10FFFF gives one '?' per byte; decoding goes on at the next byte, so the valid
  // text that follows survives.
  const Case cases[] = {
      {"\x80", "?"},                       // stray continuation byte
      {"a\xC3", "a?"},                     // truncated at the end
      {"\xE2\x82" "A", "?A"},              // truncated, then ASCII
      {"\xF0\x9F\x98", "?"},               // truncated four-byte sequence
      {"\xC0\xAF", "??"},                  // overlong '/'
      {"\xE0\x80\xAF", "???"},             // overlong three-byte form
      {"\xED\xA0\x80", "???"},             // surrogate
      {"\xF4\x90\x80\x80", "????"},        // above U+10FFFF
      {"\xFF\xFE", "??"},                  // bytes that never occur
      {"\xD0\xB4\x80\xD0\xB0", "\xE4?\xE0"},  // "д", junk, "а"
      {std::string("\0\xD0", 2), std::string("\0?", 2)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp1251(c.in), c.out) << "input size " << c.in.size();
    EXPECT_FALSE(IsUtf8(c.in)) << "input size " << c.in.size();
  }
}

TEST(Cp1251, WellFormedUtf8) {
  for (const std::string& text : {std::string(), std::string("plain ASCII"), std::string("a\0b", 3),
                                 std::string("Привет, ёж"), std::string("x😀y"), std::string("日本")})
    EXPECT_TRUE(IsUtf8(text)) << text;
  // Russian text in CP1251 is not: a small letter is the lead byte of a
  // longer sequence that a letter or a blank cannot continue.
  for (const char* russian : {"Недопустимый тип поля", "ёлка", "Ошибка открытия БД: tv.zlt"})
    EXPECT_FALSE(IsUtf8(Utf8ToCp1251(russian))) << russian;
}

TEST(Cp1251Case, LetterPairs) {
  const std::pair<const char*, const char*> pairs[] = {
      {"a", "A"}, {"m", "M"}, {"z", "Z"}, {"а", "А"}, {"п", "П"}, {"я", "Я"},
      {"ё", "Ё"}, {"ђ", "Ђ"}, {"ѓ", "Ѓ"}, {"ў", "Ў"}, {"ј", "Ј"}, {"ґ", "Ґ"},
      {"є", "Є"}, {"ї", "Ї"}, {"і", "І"}, {"ѕ", "Ѕ"}, {"љ", "Љ"}, {"њ", "Њ"},
      {"ќ", "Ќ"}, {"ћ", "Ћ"}, {"џ", "Џ"},
  };
  for (const auto& [lowerUtf8, upperUtf8] : pairs) {
    const std::string lo = Utf8ToCp1251(lowerUtf8), up = Utf8ToCp1251(upperUtf8);
    // ASSERT ends the test if a letter does not encode to exactly one byte, since the checks below
    // read only the first byte.
    ASSERT_EQ(lo.size(), 1u);
    ASSERT_EQ(up.size(), 1u);
    const unsigned char l = static_cast<unsigned char>(lo[0]);
    const unsigned char u = static_cast<unsigned char>(up[0]);
    EXPECT_EQ(UpperCp1251(l), u) << lowerUtf8;
    EXPECT_EQ(LowerCp1251(u), l) << upperUtf8;
    EXPECT_EQ(UpperCp1251(u), u) << upperUtf8;
    EXPECT_EQ(LowerCp1251(l), l) << lowerUtf8;
  }
}

TEST(Cp1251Case, OnlyLettersChange) {
  // 26 Latin, 32 Russian without ё, and 15 further Cyrillic pairs.
  int raised = 0, lowered = 0;
  for (unsigned b = 0; b < 256; ++b) {
    const unsigned char c = static_cast<unsigned char>(b);
    if (UpperCp1251(c) != c) ++raised;
    if (LowerCp1251(c) != c) ++lowered;
  }
  EXPECT_EQ(raised, 73);
  EXPECT_EQ(lowered, 73);
  // '@' and '[' sit just outside A..Z, and '`' and '{' just outside a..z, so a letter range that
  // is one too wide would change them.
  for (const char* s : {"@", "[", "`", "{", "0", "№", "«", "µ", "\xA0", "€"}) {
    const unsigned char c = static_cast<unsigned char>(Utf8ToCp1251(s)[0]);
    EXPECT_EQ(UpperCp1251(c), c) << s;
    EXPECT_EQ(LowerCp1251(c), c) << s;
  }
}

TEST(Cp1251Case, Strings) {
  const std::string mixed = Utf8ToCp1251("Привет, World! ёжик Ї 42");
  EXPECT_EQ(Cp1251ToUtf8(UpperCase(mixed)), "ПРИВЕТ, WORLD! ЁЖИК Ї 42");
  EXPECT_EQ(Cp1251ToUtf8(LowerCase(mixed)), "привет, world! ёжик ї 42");
  EXPECT_EQ(UpperCase(""), "");

  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // Case folding must not merge different letters: "е" and "ё" stay distinct, as do Cyrillic "і"
  // and Latin "i", and a prefix is not equal to the longer string.
  const Case cases[] = {
      {"Ёлка", "ёЛКА", true}, {"News", "NEWS", true}, {"", "", true},
      {"abc", "abd", false},  {"a", "ab", false},     {"е", "ё", false},
      {"і", "i", false},      {"Ґ", "ґ", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SameTextCp1251(Utf8ToCp1251(c.a), Utf8ToCp1251(c.b)), c.same) << c.a << " / " << c.b;
}

}  // namespace
}  // namespace zlt

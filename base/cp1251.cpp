#include "base/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace zlt {
namespace {

constexpr char32_t kNoChar = 0xFFFD;

// Code points of bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order
// and 0x00..0x7F are ASCII.
constexpr std::array<char32_t, 64> kHigh = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    kNoChar, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

constexpr char32_t ByteToCodePoint(unsigned char b) {
  if (b < 0x80) return b;
  if (b >= 0xC0) return 0x0410 + (b - 0xC0);
  return kHigh[b - 0x80];
}

// Unicode case pairs of the Cyrillic block as far as Windows-1251 reaches:
// U+0400..U+040F <-> U+0450..U+045F, U+0410..U+042F <-> U+0430..U+044F,
// U+0490 <-> U+0491.
constexpr char32_t UpperCodePoint(char32_t c) {
  if (c >= 'a' && c <= 'z') return c - 0x20;
  if (c >= 0x0430 && c <= 0x044F) return c - 0x20;
  if (c >= 0x0450 && c <= 0x045F) return c - 0x50;
  if (c == 0x0491) return 0x0490;
  return c;
}
constexpr char32_t LowerCodePoint(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  if (c == 0x0490) return 0x0491;
  return c;
}

struct ReverseEntry {
  char32_t cp;
  unsigned char byte;
};

// Code point -> byte for the 0x80..0xBF half, sorted for binary search.
constexpr std::array<ReverseEntry, 63> MakeReverse() {
  std::array<ReverseEntry, 63> r{};
  std::size_t n = 0;
  for (unsigned b = 0x80; b < 0xC0; ++b) {
    if (kHigh[b - 0x80] == kNoChar) continue;
    r[n++] = {kHigh[b - 0x80], static_cast<unsigned char>(b)};
  }
  std::sort(r.begin(), r.end(),
            [](const ReverseEntry& x, const ReverseEntry& y) { return x.cp < y.cp; });
  return r;
}
constexpr auto kReverse = MakeReverse();

// Returns false when the code point has no byte.
bool CodePointToByte(char32_t cp, unsigned char& out) {
  if (cp < 0x80) {
    out = static_cast<unsigned char>(cp);
    return true;
  }
  if (cp >= 0x0410 && cp <= 0x044F) {
    out = static_cast<unsigned char>(0xC0 + (cp - 0x0410));
    return true;
  }
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), cp,
                             [](const ReverseEntry& e, char32_t v) { return e.cp < v; });
  if (it == kReverse.end() || it->cp != cp) return false;
  out = it->byte;
  return true;
}

constexpr unsigned char ByteOf(char32_t cp) {
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  if (cp >= 0x0410 && cp <= 0x044F) return static_cast<unsigned char>(0xC0 + (cp - 0x0410));
  for (unsigned i = 0; i < kHigh.size(); ++i)
    if (kHigh[i] == cp) return static_cast<unsigned char>(0x80 + i);
  return 0;  // not reached for case partners of code-page characters
}

// Byte case tables, derived from the code point table so the two can never
// disagree. A case partner outside the code page leaves the byte unchanged.
struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
};
constexpr CaseTables MakeCaseTables() {
  CaseTables t;
  for (unsigned b = 0; b < 256; ++b) {
    const char32_t cp = ByteToCodePoint(static_cast<unsigned char>(b));
    const char32_t up = UpperCodePoint(cp);
    const char32_t lo = LowerCodePoint(cp);
    t.upper[b] = up == cp ? static_cast<unsigned char>(b) : ByteOf(up);
    t.lower[b] = lo == cp ? static_cast<unsigned char>(b) : ByteOf(lo);
  }
  return t;
}
constexpr CaseTables kCase = MakeCaseTables();

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes the sequence that begins at utf8[i] into `cp` and moves `i` past
// it. A malformed sequence gives false, and `i` moves past the longest
// prefix that could still have begun a valid one (at least one byte).
bool NextCodePoint(std::string_view utf8, std::size_t& i, char32_t& cp) {
  const std::size_t n = utf8.size();
  const unsigned char lead = static_cast<unsigned char>(utf8[i]);
  if (lead < 0x80) {
    cp = lead;
    ++i;
    return true;
  }
  // Length of the sequence and the allowed range of its second byte; the
  // narrowed ranges exclude overlong forms, surrogates and > U+10FFFF.
  int len = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    len = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) lo = 0xA0;
    if (lead == 0xED) hi = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    len = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) lo = 0x90;
    if (lead == 0xF4) hi = 0x8F;
  } else {
    ++i;  // continuation byte or a lead that never occurs
    return false;
  }
  std::size_t j = i + 1;
  for (int k = 1; k < len; ++k, ++j) {
    const unsigned char c = j < n ? static_cast<unsigned char>(utf8[j]) : 0;
    const unsigned char min = k == 1 ? lo : 0x80;
    const unsigned char max = k == 1 ? hi : 0xBF;
    if (j >= n || c < min || c > max) {
      i = j;
      return false;
    }
    cp = (cp << 6) | (c & 0x3F);
  }
  i = j;
  return true;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view cp1251) {
  std::string out;
  out.reserve(cp1251.size() * 2);
  for (char ch : cp1251) AppendUtf8(out, ByteToCodePoint(static_cast<unsigned char>(ch)));
  return out;
}

std::string Utf8ToCp1251(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t cp = 0;
    unsigned char b = 0;
    if (NextCodePoint(utf8, i, cp) && CodePointToByte(cp, b))
      out += static_cast<char>(b);
    else
      out += replacement;
  }
  return out;
}

bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  char32_t cp = 0;
  while (i < text.size())
    if (!NextCodePoint(text, i, cp)) return false;
  return true;
}

unsigned char UpperCp1251(unsigned char c) { return kCase.upper[c]; }
unsigned char LowerCp1251(unsigned char c) { return kCase.lower[c]; }

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(kCase.upper[static_cast<unsigned char>(ch)]);
  return out;
}

void UpperCaseInto(std::string_view s, std::string& out) {
  out.resize(s.size());
  for (size_t i = 0; i < s.size(); ++i) out[i] = static_cast<char>(kCase.upper[static_cast<unsigned char>(s[i])]);
}

std::string LowerCase(std::string_view s) {
  std::string out(s);
  for (char& ch : out) ch = static_cast<char>(kCase.lower[static_cast<unsigned char>(ch)]);
  return out;
}

bool SameTextCp1251(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (kCase.upper[static_cast<unsigned char>(a[i])] !=
        kCase.upper[static_cast<unsigned char>(b[i])])
      return false;
  }
  return true;
}

}  // namespace zlt

#include "engine/shrink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace zlt {
namespace {

// ------------------------------------------------------------ test helpers

struct Code {
  unsigned value;
  unsigned width;
};

// Packs codes least-significant bit first, one bit at a time, zero-padding
// the final byte. Deliberately naive so it shares nothing with the codec.
std::string PackCodes(const std::vector<Code>& codes) {
  std::string out;
  unsigned nbits = 0;
  for (const Code& c : codes) {
    for (unsigned i = 0; i < c.width; ++i, ++nbits) {
      if (nbits % 8 == 0) out.push_back('\0');
      if ((c.value >> i) & 1) out.back() = static_cast<char>(out.back() | (1 << (nbits % 8)));
    }
  }
  return out;
}

struct RefResult {
  std::string out;
  int widens = 0;
  int clears = 0;
  int orphan_adds = 0;  // entries added whose prefix code had been freed
};

// Straightforward reference decoder that stores every entry as a full copy of
// its string rather than as parent links. Throws std::runtime_error on an
// invalid stream.
RefResult RefDecode(const std::string& stream) {
  RefResult r;
  const size_t total_bits = stream.size() * 8;
  size_t pos = 0;
  auto read = [&](unsigned width, unsigned& v) {
    if (total_bits - pos < width) return false;
    v = 0;
    for (unsigned i = 0; i < width; ++i, ++pos)
      v |= ((static_cast<unsigned char>(stream[pos / 8]) >> (pos % 8)) & 1u) << i;
    return true;
  };
  std::vector<std::string> str(8192);
  std::vector<int> parent(8192, -1);
  std::vector<bool> used(8192, false);
  std::set<int> free_codes;
  for (int e = 257; e < 8192; ++e) free_codes.insert(e);
  for (unsigned c = 0; c < 256; ++c) {
    str[c] = std::string(1, static_cast<char>(c));
    used[c] = true;
  }
  unsigned width = 9;
  int prev = -1;
  unsigned code;
  while (read(width, code)) {
    if (code == 256) {
      unsigned ctl;
      if (!read(width, ctl)) break;
      if (ctl == 1) {
        if (width == 13) throw std::runtime_error("ref: widen past 13");
        ++width;
        ++r.widens;
      } else if (ctl == 2) {
        ++r.clears;
        std::vector<bool> is_parent(8192, false);
        for (unsigned e = 257; e < 8192; ++e)
          if (used[e] && parent[e] >= 257 && parent[e] != static_cast<int>(e)) is_parent[parent[e]] = true;
        for (unsigned e = 257; e < 8192; ++e)
          if (used[e] && !is_parent[e]) {
            used[e] = false;
            free_codes.insert(static_cast<int>(e));
          }
      } else {
        throw std::runtime_error("ref: bad control");
      }
      continue;
    }
    const int next_free = free_codes.empty() ? -1 : *free_codes.begin();
    std::string cur;
    if (used[code]) {
      cur = str[code];
    } else if (prev >= 0 && static_cast<int>(code) == next_free) {
      cur = str[prev] + str[prev][0];
    } else {
      throw std::runtime_error("ref: unknown code");
    }
    if (prev >= 0 && next_free >= 0) {
      if (prev >= 257 && !used[prev]) ++r.orphan_adds;
      str[next_free] = str[prev] + cur[0];
      parent[next_free] = prev;
      used[next_free] = true;
      free_codes.erase(next_free);
    }
    r.out += cur;
    prev = static_cast<int>(code);
  }
  return r;
}

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

std::string Text(size_t n, uint32_t seed) {
  static const char* const kWords[] = {"object", "page",  "slot",   "index", "the",  "of",
                                       "commit", "store", "record", "class", "field", "a",
                                       "value",  "tree",  "node",   "key",   "lock",  "file"};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) {
    s += kWords[rng() % std::size(kWords)];
    s += (rng() % 11 == 0) ? ".\n" : " ";
  }
  s.resize(n);
  return s;
}

// Text, noise, runs and little-endian counters in alternating chunks.
std::string Mixed(size_t n) {
  std::string s;
  std::mt19937 rng(7);
  for (uint32_t chunk = 0; s.size() < n; ++chunk) {
    const size_t len = 1000 + rng() % 30000;
    switch (chunk % 4) {
      case 0: s += Text(len, chunk); break;
      case 1: s += RandomBytes(len / 4, chunk); break;
      case 2: s.append(len / 2, static_cast<char>(rng())); break;
      case 3:
        for (uint32_t v = rng() % 1000, i = 0; i < len / 4; ++i, v += 3)
          for (int b = 0; b < 4; ++b) s.push_back(static_cast<char>(v >> (8 * b)));
        break;
    }
  }
  s.resize(n);
  return s;
}

// ------------------------------------------------------------------ tests

TEST(Shrink, KnownSmallVector) {
  // "ABABABA": A, B, then "AB" (257), then "ABA" (259) is the code being
  // defined as it is used (KwKwK). All at 9 bits:
  //   65  = 0 0100 0001, 66 = 0 0100 0010, 257 = 1 0000 0001, 259 = 1 0000 0011
  //   value = 65 | 66 << 9 | 257 << 18 | 259 << 27 = 0x8'1C04'8441
  const std::string expected("\x41\x84\x04\x1C\x08", 5);
  ASSERT_EQ(PackCodes({{65, 9}, {66, 9}, {257, 9}, {259, 9}}), expected);
  EXPECT_EQ(ShrinkEncode("ABABABA"), expected);
  EXPECT_EQ(ShrinkDecode(expected, 7), "ABABABA");
}

TEST(Shrink, RoundTrips) {
  std::string all_bytes;
  for (int rep = 0; rep < 40; ++rep)
    for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<char>(b * 7 + rep));
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"one byte", "x"},
      {"two equal", "qq"},
      {"zero byte", std::string(1, '\0')},
      {"run of zeros", std::string(100000, '\0')},
      {"run of 0xFF", std::string(5000, '\xFF')},
      {"all byte values", all_bytes},
      {"random", RandomBytes(200000, 1)},
      {"text", Text(300000, 2)},
      {"mixed 1 MB", Mixed(1 << 20)},
  };
  for (const auto& [name, data] : cases) {
    SCOPED_TRACE(name);
    const std::string enc = ShrinkEncode(data);
    EXPECT_EQ(enc.empty(), data.empty());
    EXPECT_EQ(ShrinkDecode(enc, data.size()), data);
    // A decoder that keeps whole strings must agree, and no entry may be
    // built on a freed prefix (see the encoder): that is where decoders
    // built either way could disagree.
    const RefResult ref = RefDecode(enc);
    EXPECT_EQ(ref.out, data);
    EXPECT_EQ(ref.orphan_adds, 0);
  }
}

TEST(Shrink, LongStreamsWidenClearAndCompress) {
  // Random bytes add a new entry for almost every code, so the 7935-entry
  // table fills, and is partially cleared, many times over.
  const std::string random = RandomBytes(200000, 3);
  RefResult r = RefDecode(ShrinkEncode(random));
  EXPECT_EQ(r.widens, 4);  // 9 -> 13
  EXPECT_GT(r.clears, 5);

  const std::string mixed = Mixed(1 << 20);
  const std::string enc = ShrinkEncode(mixed);
  r = RefDecode(enc);
  EXPECT_EQ(r.widens, 4);
  EXPECT_GT(r.clears, 0);

  // The test text picks each word from 18, about 4.2 bits of choice per 6.5
  // bytes; an adaptive dictionary coder must get well below a third.
  const std::string text = Text(300000, 2);
  EXPECT_LT(ShrinkEncode(text).size(), text.size() / 3);

  // A run of n equal bytes is coded as pieces of length 1, 2, 3, ..., about
  // sqrt(2n) codes (447 for 100000), none wider than 10 bits.
  const std::string run(100000, 'z');
  const std::string run_enc = ShrinkEncode(run);
  EXPECT_LT(run_enc.size(), 460 * 10 / 8 + 8);
  EXPECT_EQ(RefDecode(run_enc).widens, 1);
}

TEST(Shrink, HandBuiltStreamWithWidenAndPartialClear) {
  const std::vector<Code> codes = {
      {'x', 9}, {'y', 9},  // adds 257 = "xy"
      {257, 9},            // adds 258 = "yx"
      {'z', 9},            // adds 259 = "xyz"
      {256, 9}, {1, 9},    // now 10 bits
      {256, 10}, {2, 10},  // frees leaves 258, 259; keeps 257, prefix of 259
      {'y', 10},           // adds 258 = "zy": lowest free code reused
      {258, 10},           // "zy", adds 259 = "yz"
      {257, 10},           // "xy" survived the clear
      {259, 10},           // "yz"
  };
  const std::string stream = PackCodes(codes);
  const std::string expected = "x" "y" "xy" "z" "y" "zy" "xy" "yz";
  EXPECT_EQ(ShrinkDecode(stream, 100), expected);
  EXPECT_EQ(RefDecode(stream).out, expected);
}

TEST(Shrink, ValidEdgeStreams) {
  const struct {
    const char* name;
    std::string stream;
    std::string expected;
  } cases[] = {
      // 72 zero bits are eight 9-bit literal NULs.
      {"zero bytes", std::string(9, '\0'), std::string(8, '\0')},
      {"control value cut off", PackCodes({{'a', 9}, {256, 9}}), "a"},
      {"partial code dropped", PackCodes({{'a', 9}, {'b', 9}}).substr(0, 2), "a"},
      {"clear on empty table", PackCodes({{256, 9}, {2, 9}, {'a', 9}}), "a"},
      // After a clear the lowest free code is 257 again, so 257 is KwKwK.
      {"KwKwK after clear",
       PackCodes({{'a', 9}, {'b', 9}, {256, 9}, {2, 9}, {257, 9}}), "ab" "bb"},
      // The clear frees 257 "xy", 258 "yz" and 259 "zy", including 258, the
      // previous code. The next entry, 257, still names slot 258 as its
      // prefix, and strings follow prefix links when used, as they do in an
      // encoder's (prefix, byte) table: once 258 is reused as "wv", 257 is
      // "wv" + "w", not the "yz" + "w" it would have been when added.
      {"entry on a reused prefix",
       PackCodes({{'x', 9}, {'y', 9}, {'z', 9}, {258, 9}, {256, 9}, {2, 9},
                  {'w', 9},    // adds 257 = (258, 'w')
                  {'v', 9},    // adds 258 = ('w', 'v') = "wv"
                  {257, 9}}),  // "wvw"
       "x" "y" "z" "yz" "w" "v" "wvw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShrinkDecode(c.stream, 1000), c.expected);
  }
}

TEST(Shrink, InvalidStreamsThrow) {
  std::vector<Code> widen_past_13;
  for (unsigned w = 9; w <= 13; ++w) {
    widen_past_13.push_back({256, w});
    widen_past_13.push_back({1, w});
  }
  const struct {
    const char* name;
    std::string stream;
  } cases[] = {
      {"entry as first code", PackCodes({{257, 9}})},
      {"code past the next free one", PackCodes({{'a', 9}, {'b', 9}, {300, 9}})},
      {"control value 0", PackCodes({{'a', 9}, {256, 9}, {0, 9}})},
      {"control value 3", PackCodes({{'a', 9}, {256, 9}, {3, 9}})},
      {"control value 511", PackCodes({{256, 9}, {511, 9}})},
      {"control after control", PackCodes({{256, 9}, {256, 9}})},
      {"widen past 13 bits", PackCodes(widen_past_13)},
      // 259 ("xyz") is a leaf, freed by the clear; the next free code is 258.
      {"freed code", PackCodes({{'x', 9}, {'y', 9}, {257, 9}, {'z', 9}, {256, 9}, {2, 9}, {259, 9}})},
      // The clear frees 257 and 258; 257, the previous code, is then the
      // lowest free code, so the KwKwK entry 257 = (257, 'x') names itself.
      {"self-referencing entry",
       PackCodes({{'x', 9}, {'y', 9}, {257, 9}, {256, 9}, {2, 9}, {257, 9}})},
      {"all ones", std::string(64, '\xFF')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ShrinkDecode(c.stream, 1 << 20), ShrinkError);
  }
}

TEST(Shrink, OutputIsCutAtMaxOut) {
  const std::string data = Text(20000, 4) + RandomBytes(20000, 5);
  const std::string enc = ShrinkEncode(data);
  for (size_t max_out : {size_t{0}, size_t{1}, size_t{2}, size_t{777}, data.size() / 2,
                         data.size() - 1, data.size(), data.size() + 1000, SIZE_MAX}) {
    SCOPED_TRACE(max_out);
    EXPECT_EQ(ShrinkDecode(enc, max_out), data.substr(0, max_out));
  }
  // In a run every code after the first is the one being defined (KwKwK),
  // so these cuts land inside such strings.
  const std::string run(300, 'r');
  const std::string run_enc = ShrinkEncode(run);
  for (size_t max_out = 0; max_out <= run.size(); ++max_out)
    ASSERT_EQ(ShrinkDecode(run_enc, max_out), run.substr(0, max_out)) << max_out;
}

TEST(Shrink, TruncatedStreamsDecodeToPrefixes) {
  // Long enough for the table to fill and clear, so cuts land in every state.
  const std::string data = Text(30000, 6) + RandomBytes(30000, 7);
  const std::string enc = ShrinkEncode(data);
  size_t last = 0;
  for (size_t cut = 0; cut <= enc.size(); cut += (cut < 300 ? 1 : 97)) {
    SCOPED_TRACE(cut);
    const std::string got = ShrinkDecode(std::string_view(enc).substr(0, cut), data.size());
    ASSERT_EQ(got, data.substr(0, got.size()));
    EXPECT_GE(got.size(), last);
    last = got.size();
  }
  EXPECT_EQ(ShrinkDecode(enc, data.size()), data);
}

TEST(Shrink, GarbageNeverEscapesAsOtherFailures) {
  // Random streams and bit-flipped valid streams: the decoder may reject them
  // with ShrinkError or decode something, but never exceed max_out or fail
  // any other way.
  const std::string valid = ShrinkEncode(Text(5000, 8));
  std::mt19937 rng(9);
  int thrown = 0, decoded = 0;
  for (int i = 0; i < 2000; ++i) {
    std::string stream;
    if (i % 2 == 0) {
      stream = RandomBytes(rng() % 3000, static_cast<uint32_t>(i));
    } else {
      stream = valid;
      for (int f = 0; f < 3; ++f) stream[rng() % stream.size()] ^= static_cast<char>(1 << (rng() % 8));
    }
    const size_t max_out = rng() % 20000;
    try {
      EXPECT_LE(ShrinkDecode(stream, max_out).size(), max_out);
      ++decoded;
    } catch (const ShrinkError&) {
      ++thrown;
    }
  }
  // Both outcomes occur: random 9-bit codes soon name an unknown entry, while
  // a flipped bit often just changes one literal or lies past max_out.
  EXPECT_GT(thrown, 0);
  EXPECT_GT(decoded, 0);
}

}  // namespace
}  // namespace zlt

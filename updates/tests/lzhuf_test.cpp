#include "updates/lzhuf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace zlt {
namespace {

std::string RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng() & 0xFF);
  return s;
}

// Byte k drawn with a weight falling by the golden ratio from one byte to
// the next: a lopsided tree with long codes for the rare bytes.
std::string SkewedBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<double> weights;
  for (int k = 0; k < 40; ++k) weights.push_back(std::pow(0.618034, k));
  std::discrete_distribution<int> pick(weights.begin(), weights.end());
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>('0' + pick(rng));
  return s;
}

std::string Text() {
  std::string s;
  for (int i = 0; i < 200; ++i) {
    s += "Programme " + std::to_string(i) + ": the evening news, then a film about the sea. ";
  }
  return s;
}

struct RoundTripCase {
  const char* name;
  std::string data;
  bool compresses;  // the coded stream must be shorter than the data
};

TEST(LzhufTest, RoundTrips) {
  const std::vector<RoundTripCase> cases = {
      {"empty", "", false},
      {"one byte", "A", false},
      {"one space, matching the initial ring", " ", false},
      {"spaces, a match into the initial ring", std::string(500, ' '), true},
      {"text", Text(), true},
      {"random, incompressible", RandomBytes(5000, 1), false},
      // Well over 0x8000 symbols, so the tree is rebuilt several times.
      {"random, tree rebuilt", RandomBytes(200000, 2), false},
      {"long run", std::string(300000, 'x'), true},
      {"runs of every byte", [] {
         std::string s;
         for (int b = 0; b < 256; ++b) s.append(61 + b % 7, static_cast<char>(b));
         return s;
       }(), true},
      {"skewed, tree rebuilt", SkewedBytes(150000, 3), true},
      {"text then random then text", Text() + RandomBytes(70000, 4) + Text(), false},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string coded = LzhufEncode(c.data);
    EXPECT_EQ(LzhufDecode(coded, c.data.size()), c.data);
    if (c.compresses) {
      EXPECT_LT(coded.size(), c.data.size());
    }
  }
}

TEST(LzhufTest, EmptyDataCodesToNothing) { EXPECT_EQ(LzhufEncode(""), ""); }

// Known streams, worked out by hand from the fresh tree, where leaves
// 0..313 and then internal nodes are paired in order, so node k's parent is
// 314 + k / 2 and its bit is k & 1 (root 626).
//   "A": leaf 65 -> path from the root 1,1,1,0,0,1,1,0,1 (9 bits):
//        11100110 1(0000000) = E6 80.
//   A match of length 3 (symbol 256) at position 0 in the initial ring of
//   spaces: symbol path 1,0,0,0,1,1,0,0, then position code 000 and the low
//   six bits 000000: 10001100 00000000 0(0000000) = 8C 00 00.
TEST(LzhufTest, KnownStreams) {
  EXPECT_EQ(LzhufEncode("A"), std::string("\xE6\x80", 2));
  EXPECT_EQ(LzhufDecode(std::string("\xE6\x80", 2), 1), "A");
  EXPECT_EQ(LzhufDecode(std::string("\x8C\x00\x00", 3), 3), "   ");
}

// The classic table of the upper six position bits: a few entries of each
// code length.
TEST(LzhufTest, PositionCodeTable) {
  struct Row {
    unsigned upper;
    uint8_t length, bits;
  };
  const Row rows[] = {{0, 3, 0x00},  {1, 4, 0x20},  {3, 4, 0x40},  {4, 5, 0x50},
                      {11, 5, 0x88}, {12, 6, 0x90}, {23, 6, 0xBC}, {24, 7, 0xC0},
                      {47, 7, 0xEE}, {48, 8, 0xF0}, {63, 8, 0xFF}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.upper);
    EXPECT_EQ(PositionCodeOf(r.upper).length, r.length);
    EXPECT_EQ(PositionCodeOf(r.upper).bits, r.bits);
  }
}

TEST(LzhufTest, PositionCodeIsPrefixFree) {
  for (unsigned a = 0; a < 64; ++a) {
    for (unsigned b = 0; b < 64; ++b) {
      if (a == b) continue;
      const PositionCode ca = PositionCodeOf(a), cb = PositionCodeOf(b);
      if (ca.length > cb.length) continue;
      const unsigned shift = 8 - ca.length;
      EXPECT_NE(ca.bits >> shift, cb.bits >> shift) << a << " is a prefix of " << b;
    }
  }
}

TEST(LzhufTest, DecodeStopsAtTheRequestedLength) {
  // Literals only, so any prefix is a whole number of symbols.
  const std::string data = "abcdefgh";
  EXPECT_EQ(LzhufDecode(LzhufEncode(data), 3), "abc");
}

TEST(LzhufTest, DecodeFailsWhenTheStreamCannotGiveTheLength) {
  const std::string text = Text();
  const std::string coded = LzhufEncode(text);
  struct Case {
    const char* name;
    std::string stream;
    size_t out_size;
  };
  const Case cases[] = {
      {"one byte more than coded", coded, text.size() + 1},
      {"last byte missing", coded.substr(0, coded.size() - 1), text.size()},
      {"half the stream", coded.substr(0, coded.size() / 2), text.size()},
      {"no stream", "", 1},
      // 20 spaces code as one match; 10 bytes would cut it.
      {"match past the length", LzhufEncode(std::string(20, ' ')), 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LzhufDecode(c.stream, c.out_size), std::nullopt);
  }
}

// Garbage streams end in a result of exactly the length or in nothing; the
// sanitizers watch for reads outside the stream.
TEST(LzhufTest, GarbageEndsCleanly) {
  std::mt19937 rng(7);
  for (int i = 0; i < 300; ++i) {
    const std::string stream = RandomBytes(rng() % 200, static_cast<uint32_t>(i));
    const size_t out_size = rng() % (LzhufMaxDecodedSize(stream.size()) + 2);
    const std::optional<std::string> out = LzhufDecode(stream, out_size);
    if (out) {
      EXPECT_EQ(out->size(), out_size);
    }
  }
}

// The best case in practice stays within the bound callers allocate by.
TEST(LzhufTest, MaxDecodedSizeBoundsARun) {
  const std::string zeros(2000000, '\0');
  const std::string coded = LzhufEncode(zeros);
  EXPECT_LE(zeros.size(), LzhufMaxDecodedSize(coded.size()));
  EXPECT_GT(zeros.size(), LzhufMaxDecodedSize(coded.size()) / 2);
}

}  // namespace
}  // namespace zlt

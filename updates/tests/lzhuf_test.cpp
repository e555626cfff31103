#include "updates/lzhuf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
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

// ------------------------------------------------------------ reference decoder

// A plain decoder, written straight from the stream format: one bit at a
// time, the tree updated by a linear search, the copies through a separate
// 4096-byte ring. The decoder under test must agree with it on every input.
class ReferenceDecoder {
 public:
  struct Result {
    std::optional<std::string> out;
    size_t produced = 0;  // bytes complete when it stopped
    size_t cut_length = 0;  // when it stopped after a match symbol: its length
  };

  static Result Decode(const std::string& stream, size_t out_size) {
    ReferenceDecoder d(stream);
    return d.Run(out_size);
  }

 private:
  static constexpr int kSymbols = 314;
  static constexpr int kNodes = 2 * kSymbols - 1;
  static constexpr int kRoot = kNodes - 1;

  explicit ReferenceDecoder(const std::string& stream) : stream_(stream) {
    for (int i = 0; i < kSymbols; ++i) {
      freq_[i] = 1;
      son_[i] = i + kNodes;
      parent_[i + kNodes] = i;
    }
    for (int i = 0, j = kSymbols; j <= kRoot; i += 2, ++j) {
      freq_[j] = freq_[i] + freq_[i + 1];
      son_[j] = i;
      parent_[i] = parent_[i + 1] = j;
    }
    freq_[kNodes] = 0xFFFF;
    parent_[kRoot] = 0;
  }

  bool Bit(int& bit) {
    if (pos_ >= uint64_t{stream_.size()} * 8) return false;
    bit = (static_cast<uint8_t>(stream_[pos_ >> 3]) >> (7 - (pos_ & 7))) & 1;
    ++pos_;
    return true;
  }

  void Rebuild() {
    int j = 0;
    for (int i = 0; i < kNodes; ++i) {
      if (son_[i] >= kNodes) {
        freq_[j] = (freq_[i] + 1) / 2;
        son_[j] = son_[i];
        ++j;
      }
    }
    for (int i = 0, n = kSymbols; n < kNodes; i += 2, ++n) {
      const unsigned f = freq_[i] + freq_[i + 1];
      int k = n - 1;
      while (f < freq_[k]) --k;
      ++k;
      for (int m = n; m > k; --m) {
        freq_[m] = freq_[m - 1];
        son_[m] = son_[m - 1];
      }
      freq_[k] = f;
      son_[k] = i;
    }
    for (int i = 0; i < kNodes; ++i) {
      const int k = son_[i];
      parent_[k] = i;
      if (k < kNodes) parent_[k + 1] = i;
    }
  }

  void Update(int symbol) {
    if (freq_[kRoot] == 0x8000) Rebuild();
    int c = parent_[symbol + kNodes];
    do {
      const unsigned k = ++freq_[c];
      int l = c + 1;
      if (k > freq_[l]) {
        while (k > freq_[l + 1]) ++l;
        freq_[c] = freq_[l];
        freq_[l] = k;
        const int i = son_[c];
        parent_[i] = l;
        if (i < kNodes) parent_[i + 1] = l;
        const int j = son_[l];
        son_[l] = i;
        parent_[j] = c;
        if (j < kNodes) parent_[j + 1] = c;
        son_[c] = j;
        c = l;
      }
      c = parent_[c];
    } while (c != 0);
  }

  // The upper six bits of a position: codes of 3..8 bits assigned in order
  // of the value, counts 1, 3, 8, 12, 24, 16.
  bool Position(unsigned& position) {
    static constexpr int kCount[9] = {0, 0, 0, 1, 3, 8, 12, 24, 16};
    unsigned code = 0, first = 0, value = 0;
    for (int len = 1; len <= 8; ++len) {
      int bit;
      if (!Bit(bit)) return false;
      code = (code << 1) | static_cast<unsigned>(bit);
      if (code - first < static_cast<unsigned>(kCount[len])) {
        value += code - first;
        unsigned low = 0;
        for (int i = 0; i < 6; ++i) {
          if (!Bit(bit)) return false;
          low = (low << 1) | static_cast<unsigned>(bit);
        }
        position = (value << 6) | low;
        return true;
      }
      value += static_cast<unsigned>(kCount[len]);
      first = (first + static_cast<unsigned>(kCount[len])) << 1;
    }
    return false;  // the code space is full; never reached
  }

  Result Run(size_t out_size) {
    Result result;
    std::string out;
    uint8_t ring[4096];
    std::memset(ring, ' ', sizeof ring);
    int r = 4096 - 60;
    while (out.size() < out_size) {
      result.produced = out.size();
      int c = son_[kRoot];
      while (c < kNodes) {
        int bit;
        if (!Bit(bit)) return result;
        c = son_[c + bit];
      }
      const int symbol = c - kNodes;
      Update(symbol);
      if (symbol < 256) {
        out.push_back(static_cast<char>(symbol));
        ring[r] = static_cast<uint8_t>(symbol);
        r = (r + 1) & 4095;
        continue;
      }
      const size_t length = static_cast<size_t>(symbol - 253);
      result.cut_length = length;
      unsigned position;
      if (!Position(position)) return result;
      if (out.size() + length > out_size) return result;
      result.cut_length = 0;
      int from = (r - static_cast<int>(position) - 1) & 4095;
      for (size_t k = 0; k < length; ++k) {
        const uint8_t b = ring[from];
        from = (from + 1) & 4095;
        out.push_back(static_cast<char>(b));
        ring[r] = b;
        r = (r + 1) & 4095;
      }
    }
    result.produced = out.size();
    result.out = std::move(out);
    return result;
  }

  const std::string& stream_;
  uint64_t pos_ = 0;
  unsigned freq_[kNodes + 1];
  int parent_[kNodes + kSymbols];
  int son_[kNodes];
};

// Decodes `stream` both ways at `out_size`. When the reference stops early
// it also compares at the length it had complete then, so that a stream
// running out is compared over everything it did decode, and, when it
// stopped in a match's position, at the length that match would have
// filled exactly, where only the missing bits make it an error.
void ExpectSameAsReference(const std::string& stream, size_t out_size) {
  // A heap block of exactly the stream's size, so that the address
  // sanitizer sees a read even one byte past it (a string has its
  // terminator there).
  const std::vector<uint8_t> exact(stream.begin(), stream.end());
  const auto decode = [&](size_t size) {
    return LzhufDecode(exact.empty() ? nullptr : exact.data(), exact.size(), size);
  };
  const ReferenceDecoder::Result expected = ReferenceDecoder::Decode(stream, out_size);
  ASSERT_EQ(decode(out_size), expected.out)
      << "stream of " << stream.size() << " bytes, out_size " << out_size;
  if (expected.out) return;
  std::vector<size_t> more = {expected.produced};
  if (expected.cut_length > 0) more.push_back(expected.produced + expected.cut_length);
  for (const size_t size : more) {
    if (size == out_size) continue;
    ASSERT_EQ(decode(size), ReferenceDecoder::Decode(stream, size).out)
        << "stream of " << stream.size() << " bytes, out_size " << size;
  }
}

// Bytes whose bits are 1 with probability `ones` / 8: mostly-1 streams walk
// to the match symbols (the higher children), mostly-0 streams to literals.
std::string BiasedBits(size_t n, int ones, uint32_t seed) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) {
    unsigned b = 0;
    for (int i = 0; i < 8; ++i) b = (b << 1) | (static_cast<int>(rng() % 8) < ones ? 1u : 0u);
    c = static_cast<char>(b);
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
      // Repeats at the ring's whole size and one byte beyond it: the
      // farthest match there is, and one that must not be taken.
      {"random block repeated 4096 bytes on", RandomBytes(4096, 5) + RandomBytes(4096, 5), false},
      {"random block repeated 4097 bytes on", RandomBytes(4097, 6) + RandomBytes(4097, 6), false},
      {"runs of every byte", [] {
         std::string s;
         for (int b = 0; b < 256; ++b) s.append(61 + b % 7, static_cast<char>(b));
         return s;
       }(), true},
      {"skewed, tree rebuilt", SkewedBytes(150000, 3), true},
      {"text then random then text", Text() + RandomBytes(70000, 4) + Text(), false},
  };
  for (const LzhufLevel level : {LzhufLevel::kBest, LzhufLevel::kFast}) {
    for (const RoundTripCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (level == LzhufLevel::kFast ? ", fast" : ", best"));
      const std::string coded = LzhufEncode(c.data, level);
      EXPECT_EQ(LzhufDecode(coded, c.data.size()), c.data);
      if (c.compresses) {
        EXPECT_LT(coded.size(), c.data.size());
      }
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

// The streams of real data, whole, cut short, with bits flipped, and asked
// for fewer or more bytes than they hold.
TEST(LzhufTest, DecodeMatchesReferenceOnCodedData) {
  const std::vector<std::string> inputs = {
      "A",
      std::string(500, ' '),
      Text(),
      RandomBytes(3000, 11),
      SkewedBytes(60000, 12),  // past a rebuild of the tree
      Text() + RandomBytes(20000, 13) + std::string(5000, '\0') + Text(),
      std::string(100000, 'x'),
  };
  std::mt19937 rng(5);
  for (const std::string& data : inputs) {
    SCOPED_TRACE(data.size());
    const std::string coded = LzhufEncode(data);
    const size_t n = data.size();
    for (const size_t out_size : {n, n - 1, n / 2, n + 1, n + 100, size_t{0}, size_t{1}}) {
      ExpectSameAsReference(coded, out_size);
    }
    for (int i = 0; i < 8; ++i) {
      const size_t cut = coded.size() * static_cast<size_t>(i) / 8 + rng() % 3;
      ExpectSameAsReference(coded.substr(0, std::min(cut, coded.size())), n);
    }
    for (int i = 0; i < 8; ++i) {
      std::string flipped = coded;
      flipped[rng() % flipped.size()] ^= static_cast<char>(1u << (rng() % 8));
      ExpectSameAsReference(flipped, n);
      ExpectSameAsReference(flipped, LzhufMaxDecodedSize(flipped.size()));
    }
  }
}

// Every cut of a stream with many matches: the data runs out at each byte
// boundary, so inside symbol codes, position codes and low position bits.
TEST(LzhufTest, DecodeMatchesReferenceAtEveryCut) {
  const std::string data = Text().substr(0, 3000) + SkewedBytes(3000, 21) + RandomBytes(300, 22);
  const std::string coded = LzhufEncode(data);
  for (size_t cut = 0; cut <= coded.size(); ++cut) {
    ExpectSameAsReference(coded.substr(0, cut), data.size());
  }
}

TEST(LzhufTest, DecodeMatchesReferenceOnGarbage) {
  std::mt19937 rng(9);
  struct Kind {
    const char* name;
    int ones;  // of 8 bits, how many are 1 on average
    size_t min_size, max_size;
    int count;
  };
  // A rebuild comes after about 0x8000 symbols; symbols of garbage take
  // about 8 to 20 bits, so the long streams pass one or more.
  const Kind kinds[] = {
      {"short, even bits", 4, 0, 40, 400},
      {"medium, even bits", 4, 0, 600, 150},
      {"medium, mostly ones (matches)", 7, 0, 600, 150},
      {"medium, mostly zeros (literals)", 1, 0, 600, 150},
      {"long, even bits, past rebuilds", 4, 45000, 60000, 2},
      {"long, mostly ones, past a rebuild", 6, 90000, 100000, 1},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    for (int i = 0; i < k.count; ++i) {
      const size_t size = k.min_size + rng() % (k.max_size - k.min_size + 1);
      const std::string stream = BiasedBits(size, k.ones, static_cast<uint32_t>(rng()));
      const size_t most = LzhufMaxDecodedSize(stream.size());
      ExpectSameAsReference(stream, most);  // beyond what the stream yields
      ExpectSameAsReference(stream, rng() % (most + 2));
    }
  }
  for (const char fill : {'\x00', '\xFF', '\x55'}) {
    for (const size_t size : {size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{300}}) {
      SCOPED_TRACE(size);
      ExpectSameAsReference(std::string(size, fill), LzhufMaxDecodedSize(size));
    }
  }
}

// The coder's output, pinned by length and FNV-1a hash: any change to the
// tree's update or the match search that changes a single bit shows here.
TEST(LzhufTest, EncoderOutputIsUnchanged) {
  const auto fnv = [](const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (const char c : s) {
      h ^= static_cast<uint8_t>(c);
      h *= 1099511628211ull;
    }
    return h;
  };
  struct Case {
    const char* name;
    std::string data;
    size_t size;
    uint64_t hash;
  };
  const Case cases[] = {
      {"text", Text(), 590, 0x0ed6b017ff1cf911ull},
      {"random", RandomBytes(200000, 2), 200236, 0x9dbc7824d6694b7bull},
      {"skewed", SkewedBytes(150000, 3), 61903, 0x0f12e8b3443146f8ull},
      {"mixed", Text() + RandomBytes(70000, 4) + Text(), 71761, 0x6562c2549850b6cfull},
      {"run", std::string(300000, 'x'), 6291, 0xeebd4f4abeb7a33bull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string coded = LzhufEncode(c.data);
    EXPECT_EQ(coded.size(), c.size);
    EXPECT_EQ(fnv(coded), c.hash);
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

#include "updates/lzhuf.h"

#include <array>
#include <cstring>
#include <vector>

namespace zlt {
namespace {

constexpr int kRingSize = 4096;                         // N
constexpr int kLookAhead = 60;                          // F, the longest match
constexpr int kThreshold = 2;                           // matches are longer than this
constexpr int kRingStart = kRingSize - kLookAhead;      // 4036, where the first byte goes
constexpr int kSymbols = 256 - kThreshold + kLookAhead;  // 314
constexpr int kNodes = kSymbols * 2 - 1;                // 627
constexpr int kRoot = kNodes - 1;                       // 626
constexpr unsigned kMaxFreq = 0x8000;

// ------------------------------------------------------------ position code

// The upper 6 bits of a position are a canonical prefix code: 1 code of 3
// bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7 and 16 of 8 (the lengths fill the
// code space exactly). Codes are assigned in order of the value.
struct PositionTables {
  std::array<PositionCode, 64> encode{};
  std::array<uint8_t, 256> decode_value{};   // upper 6 bits, by the first 8 bits read
  std::array<uint8_t, 256> decode_length{};  // length of that code
};

const PositionTables& Tables() {
  static const PositionTables tables = [] {
    PositionTables t;
    static constexpr int kCount[9] = {0, 0, 0, 1, 3, 8, 12, 24, 16};
    unsigned code = 0;  // next code, left-aligned in 8 bits
    unsigned value = 0;
    for (int len = 3; len <= 8; ++len) {
      for (int k = 0; k < kCount[len]; ++k, ++value) {
        t.encode[value] = {static_cast<uint8_t>(len), static_cast<uint8_t>(code)};
        const unsigned span = 1u << (8 - len);
        for (unsigned b = code; b < code + span; ++b) {
          t.decode_value[b] = static_cast<uint8_t>(value);
          t.decode_length[b] = static_cast<uint8_t>(len);
        }
        code += span;
      }
    }
    return t;
  }();
  return tables;
}

// ------------------------------------------------------------ adaptive Huffman tree

// Nodes 0..626; leaves are represented in son[] as kNodes + symbol. The
// nodes are kept in ascending frequency order (the sibling property), so
// that a node's children are son[n] and son[n] + 1.
class HuffmanTree {
 public:
  HuffmanTree() {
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
    freq_[kNodes] = 0xFFFF;  // sentinel above every real frequency
    parent_[kRoot] = 0;
  }

  int Son(int node) const { return son_[node]; }
  int Parent(int node) const { return parent_[node]; }
  int LeafOf(int symbol) const { return parent_[symbol + kNodes]; }

  // Counts one more occurrence of `symbol`.
  void Update(int symbol) {
    if (freq_[kRoot] == kMaxFreq) Rebuild();
    int c = parent_[symbol + kNodes];
    do {
      const unsigned k = ++freq_[c];
      // Keep the order: swap c with the last node of its old frequency.
      int l = c + 1;
      if (k > freq_[l]) {
        while (k > freq_[++l]) {
        }
        --l;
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
    } while ((c = parent_[c]) != 0);
  }

 private:
  // Halves every leaf's frequency and builds the tree anew.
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
      // Insert the new node at k, moving n - k entries up by one.
      std::memmove(&freq_[k + 1], &freq_[k], (n - k) * sizeof freq_[0]);
      freq_[k] = f;
      std::memmove(&son_[k + 1], &son_[k], (n - k) * sizeof son_[0]);
      son_[k] = i;
    }
    for (int i = 0; i < kNodes; ++i) {
      const int k = son_[i];
      if (k >= kNodes) {
        parent_[k] = i;
      } else {
        parent_[k] = parent_[k + 1] = i;
      }
    }
  }

  unsigned freq_[kNodes + 1];
  int parent_[kNodes + kSymbols];  // [kNodes + s] is the node of leaf s
  int son_[kNodes];
};

// ------------------------------------------------------------ bit I/O

class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void Put(bool bit) {
    acc_ = static_cast<uint8_t>((acc_ << 1) | (bit ? 1 : 0));
    if (++count_ == 8) {
      out_.push_back(static_cast<char>(acc_));
      acc_ = 0;
      count_ = 0;
    }
  }
  // The low `n` bits of `value`, most significant first.
  void Put(unsigned value, int n) {
    for (int i = n - 1; i >= 0; --i) Put(((value >> i) & 1) != 0);
  }
  void Flush() {
    if (count_ > 0) out_.push_back(static_cast<char>(acc_ << (8 - count_)));
    acc_ = 0;
    count_ = 0;
  }

 private:
  std::string& out_;
  uint8_t acc_ = 0;
  int count_ = 0;
};

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), bits_left_(uint64_t{size} * 8) {}
  // The next `n` bits, most significant first; false when fewer are left.
  bool Get(unsigned& value, int n) {
    if (bits_left_ < static_cast<uint64_t>(n)) return false;
    value = 0;
    for (int i = 0; i < n; ++i) {
      value = (value << 1) | ((data_[pos_ >> 3] >> (7 - (pos_ & 7))) & 1u);
      ++pos_;
    }
    bits_left_ -= static_cast<uint64_t>(n);
    return true;
  }

 private:
  const uint8_t* data_;
  uint64_t pos_ = 0;
  uint64_t bits_left_;
};

// ------------------------------------------------------------ match search

// The classic encoder's binary search trees over the ring: one tree per
// first byte (roots kRingSize + 1 + byte), each node a ring index ordered by
// the kLookAhead bytes from it. The ring carries kLookAhead - 1 extra bytes
// mirroring its start so a comparison never wraps.
class MatchFinder {
 public:
  static constexpr int kNil = kRingSize;

  MatchFinder() : text(kRingSize + kLookAhead - 1, 0) {
    lson_.assign(kRingSize + 1, kNil);
    rson_.assign(kRingSize + 257, kNil);
    dad_.assign(kRingSize + 1, kNil);
  }

  std::vector<uint8_t> text;
  int match_position = 0;
  int match_length = 0;

  // Inserts the string at `r`, leaving the longest match among the nodes met
  // in match_length / match_position (the nearest of equal length). A node
  // equal over all kLookAhead bytes is replaced by `r`.
  void Insert(int r) {
    int cmp = 1;
    const uint8_t* key = &text[r];
    int p = kRingSize + 1 + key[0];
    rson_[r] = lson_[r] = kNil;
    match_length = 0;
    for (;;) {
      if (cmp >= 0) {
        if (rson_[p] != kNil) {
          p = rson_[p];
        } else {
          rson_[p] = r;
          dad_[r] = p;
          return;
        }
      } else {
        if (lson_[p] != kNil) {
          p = lson_[p];
        } else {
          lson_[p] = r;
          dad_[r] = p;
          return;
        }
      }
      int i = 1;
      for (; i < kLookAhead; ++i) {
        cmp = key[i] - text[p + i];
        if (cmp != 0) break;
      }
      if (i > kThreshold) {
        const int distance = ((r - p) & (kRingSize - 1)) - 1;
        if (i > match_length) {
          match_position = distance;
          match_length = i;
          if (match_length >= kLookAhead) break;
        } else if (i == match_length && distance < match_position) {
          match_position = distance;
        }
      }
    }
    // Replace p by r.
    dad_[r] = dad_[p];
    lson_[r] = lson_[p];
    rson_[r] = rson_[p];
    dad_[lson_[p]] = r;
    dad_[rson_[p]] = r;
    if (rson_[dad_[p]] == p) {
      rson_[dad_[p]] = r;
    } else {
      lson_[dad_[p]] = r;
    }
    dad_[p] = kNil;
  }

  void Delete(int p) {
    if (dad_[p] == kNil) return;
    int q;
    if (rson_[p] == kNil) {
      q = lson_[p];
    } else if (lson_[p] == kNil) {
      q = rson_[p];
    } else {
      q = lson_[p];
      if (rson_[q] != kNil) {
        do {
          q = rson_[q];
        } while (rson_[q] != kNil);
        rson_[dad_[q]] = lson_[q];
        dad_[lson_[q]] = dad_[q];
        lson_[q] = lson_[p];
        dad_[lson_[p]] = q;
      }
      rson_[q] = rson_[p];
      dad_[rson_[p]] = q;
    }
    dad_[q] = dad_[p];
    if (rson_[dad_[p]] == p) {
      rson_[dad_[p]] = q;
    } else {
      lson_[dad_[p]] = q;
    }
    dad_[p] = kNil;
  }

 private:
  std::vector<int> lson_, rson_, dad_;
};

void EncodeSymbol(HuffmanTree& tree, BitWriter& out, int symbol) {
  // Walk from the leaf to the root, then send the path root first. The path
  // is kept whole, however long: a root frequency capped at 0x8000 allows
  // codes of somewhat over 16 bits, which a 16-bit code register would cut.
  uint8_t path[kNodes];
  int depth = 0;
  int k = tree.LeafOf(symbol);
  do {
    path[depth++] = static_cast<uint8_t>(k & 1);  // odd node: the higher child
  } while ((k = tree.Parent(k)) != kRoot);
  while (depth > 0) out.Put(path[--depth] != 0);
  tree.Update(symbol);
}

void EncodePosition(BitWriter& out, unsigned position) {
  const PositionCode code = Tables().encode[position >> 6];
  out.Put(static_cast<unsigned>(code.bits) >> (8 - code.length), code.length);
  out.Put(position & 0x3F, 6);
}

}  // namespace

PositionCode PositionCodeOf(unsigned upper6) { return Tables().encode[upper6 & 63]; }

std::string LzhufEncode(const uint8_t* data, size_t size) {
  std::string out;
  if (size == 0) return out;
  BitWriter bits(out);
  HuffmanTree tree;
  MatchFinder mf;
  std::vector<uint8_t>& text = mf.text;
  size_t in = 0;

  int s = 0;
  int r = kRingStart;
  std::memset(text.data(), ' ', kRingStart);
  int len = 0;
  for (; len < kLookAhead && in < size; ++len) text[r + len] = data[in++];
  for (int i = 1; i <= kLookAhead; ++i) mf.Insert(r - i);
  mf.Insert(r);
  do {
    if (mf.match_length > len) mf.match_length = len;
    if (mf.match_length <= kThreshold) {
      mf.match_length = 1;
      EncodeSymbol(tree, bits, text[r]);
    } else {
      EncodeSymbol(tree, bits, 255 - kThreshold + mf.match_length);
      EncodePosition(bits, static_cast<unsigned>(mf.match_position));
    }
    const int last_match_length = mf.match_length;
    int i = 0;
    for (; i < last_match_length && in < size; ++i) {
      const uint8_t c = data[in++];
      mf.Delete(s);
      text[s] = c;
      if (s < kLookAhead - 1) text[s + kRingSize] = c;
      s = (s + 1) & (kRingSize - 1);
      r = (r + 1) & (kRingSize - 1);
      mf.Insert(r);
    }
    while (i++ < last_match_length) {
      mf.Delete(s);
      s = (s + 1) & (kRingSize - 1);
      r = (r + 1) & (kRingSize - 1);
      if (--len) mf.Insert(r);
    }
  } while (len > 0);
  bits.Flush();
  return out;
}

std::optional<std::string> LzhufDecode(const uint8_t* data, size_t size, size_t out_size) {
  std::string out(out_size, '\0');
  if (out_size == 0) return out;
  const PositionTables& tables = Tables();
  HuffmanTree tree;
  BitReader bits(data, size);
  uint8_t ring[kRingSize];
  std::memset(ring, ' ', sizeof ring);
  int r = kRingStart;
  size_t produced = 0;
  while (produced < out_size) {
    int c = tree.Son(kRoot);
    while (c < kNodes) {
      unsigned bit;
      if (!bits.Get(bit, 1)) return std::nullopt;
      c = tree.Son(c + static_cast<int>(bit));
    }
    const int symbol = c - kNodes;
    tree.Update(symbol);
    if (symbol < 256) {
      out[produced++] = static_cast<char>(symbol);
      ring[r] = static_cast<uint8_t>(symbol);
      r = (r + 1) & (kRingSize - 1);
      continue;
    }
    unsigned first8, rest;
    if (!bits.Get(first8, 8)) return std::nullopt;
    const int code_length = tables.decode_length[first8];
    // 8 bits are in hand; the code and the 6 low bits need code_length + 6.
    if (!bits.Get(rest, code_length - 2)) return std::nullopt;
    const unsigned low = ((first8 << (code_length - 2)) | rest) & 0x3F;
    const unsigned position = (unsigned{tables.decode_value[first8]} << 6) | low;
    const size_t length = static_cast<size_t>(symbol - 255 + kThreshold);
    if (length > out_size - produced) return std::nullopt;
    int from = (r - static_cast<int>(position) - 1) & (kRingSize - 1);
    for (size_t k = 0; k < length; ++k) {
      const uint8_t b = ring[from];
      from = (from + 1) & (kRingSize - 1);
      out[produced++] = static_cast<char>(b);
      ring[r] = b;
      r = (r + 1) & (kRingSize - 1);
    }
  }
  return out;
}

}  // namespace zlt

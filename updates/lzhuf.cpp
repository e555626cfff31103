#include "updates/lzhuf.h"

#include <algorithm>
#include <array>
#include <bit>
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
      c = Increment(c);
    } while ((c = parent_[c]) != 0);
  }

  // The same, for the symbol whose leaf the decoder reached through `path`:
  // path[0] is the root, path[n - 1] the node holding the leaf, each the
  // parent of the next. Up to the first swap the nodes to count are those
  // on the path, so they need not be found one parent at a time (a chain of
  // dependent loads); after a swap the climb goes on from the new place.
  void Update(int symbol, const uint16_t* path, int n) {
    if (freq_[kRoot] == kMaxFreq) {
      Rebuild();
      Update(symbol);
      return;
    }
    for (int i = n - 1; i >= 0; --i) {
      const int c = path[i];
      const int moved = Increment(c);
      if (moved != c) {
        for (int m = moved; (m = parent_[m]) != 0;) m = Increment(m);
        return;
      }
    }
  }

  // --- the first kTopBits levels as one table lookup

  static constexpr int kTopBits = 6;
  struct TopEntry {
    uint16_t path[kTopBits + 1];  // the nodes read, the root first
    uint16_t next;                // what the last node read leads to: a node, or kNodes + symbol
    uint8_t bits;                 // bits taken, 1..kTopBits
  };

  // The walk from the root along `prefix` (kTopBits bits, the first in the
  // highest place), stopping at a leaf or after kTopBits bits. An entry is
  // walked again only when a swap has moved the children of a node it read
  // (swaps elsewhere leave those nodes as they were) or the tree was
  // rebuilt. Near the root swaps are less common, as the nodes there hold
  // large frequencies, and a swap stales only the entries whose walks pass
  // through the swapped nodes.
  const TopEntry& Top(unsigned prefix) {
    if ((top_stale_ >> prefix) & 1) WalkTop(prefix);
    return top_[prefix];
  }

 private:
  void WalkTop(unsigned prefix) {
    TopEntry& e = top_[prefix];
    const uint64_t bit = uint64_t{1} << prefix;
    int pos = kRoot;
    int n = 0;
    int c;
    for (;;) {
      e.path[n++] = static_cast<uint16_t>(pos);
      // Marks that outlive the walk only cost an extra walk later.
      readers_[pos] |= bit;
      c = son_[pos];
      if (c >= kNodes || n > kTopBits) break;
      pos = c + static_cast<int>((prefix >> (kTopBits - n)) & 1);
    }
    e.next = static_cast<uint16_t>(c);
    e.bits = static_cast<uint8_t>(n - 1);
    top_stale_ &= ~bit;
  }

  // Adds one to node c's frequency. When that lifts it above the next node,
  // swaps it with the last node of its old frequency, keeping the order, and
  // returns where it went; else returns c.
  int Increment(int c) {
    const unsigned k = ++freq_[c];
    if (k <= freq_[c + 1]) return c;
    const int l = LastBelow(c + 1, k);
    top_stale_ |= readers_[c] | readers_[l];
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
    return l;
  }

  // The last node whose frequency is below `k`, given freq_[lo] < k. The
  // frequencies above lo ascend (the sentinel ends them), so this is the node
  // a scan upward from lo would stop before. Runs of equal frequencies can be
  // hundreds of nodes long (every unused symbol keeps frequency 1), so the
  // search gallops up from lo and then halves the bracket: short runs, the
  // usual case, cost a compare or two, long ones a logarithm.
  int LastBelow(int lo, unsigned k) const {
    int hi;  // the first node known to have frequency >= k
    for (int step = 1;; step <<= 1) {
      const int probe = lo + step;
      if (probe >= kNodes) {
        hi = kNodes;  // the sentinel
        break;
      }
      if (freq_[probe] >= k) {
        hi = probe;
        break;
      }
      lo = probe;
    }
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      if (freq_[mid] < k) {
        lo = mid;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

  // Halves every leaf's frequency and builds the tree anew.
  void Rebuild() {
    top_stale_ = ~uint64_t{0};
    std::memset(readers_, 0, sizeof readers_);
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
  TopEntry top_[1 << kTopBits];
  uint64_t readers_[kNodes] = {};  // per node, the entries of top_ whose walks read it
  uint64_t top_stale_ = ~uint64_t{0};  // the entries to walk again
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

// Reads bits most-significant first through a 64-bit buffer. Whole bytes
// are moved into the buffer in one go, so the end of the data is checked
// once per refill instead of once per bit; the callers still learn exactly
// how many bits are left (Available) and never read past the last byte.
class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : next_(data), end_(data + size) {}

  // Tops the buffer up to at least 56 bits, or to every bit that is left.
  // Needs Available() < 64; leaves it at most 63, so Skip never shifts by 64.
  void Refill() {
    if (end_ - next_ >= 8) {
      uint64_t word;
      std::memcpy(&word, next_, 8);
      if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
      // Bits of a byte only partly taken in land below the count; the next
      // refill ORs the same bits into the same places, so they do no harm.
      buffer_ |= word >> count_;
      const int bytes = (63 - count_) >> 3;
      next_ += bytes;
      count_ += bytes * 8;
      return;
    }
    while (count_ < 56 && next_ < end_) {
      buffer_ |= uint64_t{*next_++} << (56 - count_);
      count_ += 8;
    }
  }

  int Available() const { return count_; }
  // The next bits, left-aligned; bits beyond Available() are meaningless.
  uint64_t Peek() const { return buffer_; }
  // Drops `n` <= Available() bits.
  void Skip(int n) {
    buffer_ <<= n;
    count_ -= n;
  }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
  uint64_t buffer_ = 0;
  int count_ = 0;  // bits in buffer_, 0..63
};

// ------------------------------------------------------------ match search

// The classic encoder's binary search trees over the ring: one tree per
// first byte (roots kRingSize + 1 + byte), each node a ring index ordered by
// the kLookAhead bytes from it. The ring carries kLookAhead - 1 extra bytes
// mirroring its start so a comparison never wraps.
class MatchFinder {
 public:
  static constexpr int kNil = kRingSize;

  // Bytes after the ring's mirror that FirstDifference may read (and
  // ignore): it compares eight bytes at a time.
  static constexpr int kCompareSlack = 8;

  MatchFinder() : text(kRingSize + kLookAhead - 1 + kCompareSlack, 0) {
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
      const int i = FirstDifference(key, &text[p]);
      cmp = i < kLookAhead ? key[i] - text[p + i] : 0;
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

  // The first i in 1..kLookAhead-1 at which the strings at `a` and `b`
  // differ, kLookAhead when they agree over all of them: what the classic
  // byte-by-byte loop finds, eight bytes at a time.
  static int FirstDifference(const uint8_t* a, const uint8_t* b) {
    static_assert(std::endian::native == std::endian::little, "the byte order of the word compare");
    for (int i = 1; i < kLookAhead; i += 8) {
      uint64_t x, y;
      std::memcpy(&x, a + i, sizeof x);
      std::memcpy(&y, b + i, sizeof y);
      if (x != y) return std::min(kLookAhead, i + std::countr_zero(x ^ y) / 8);
    }
    return kLookAhead;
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

// The fast level. The match source is the data itself, never the ring's
// initial spaces: a match at distance d (1..kRingSize) copies from d bytes
// back, which is ring position d - 1, and may overlap the bytes it writes as
// the decoder's byte-by-byte copy allows.
std::string EncodeFast(const uint8_t* data, size_t size) {
  constexpr int kHashBits = 14;
  const auto hash = [data](size_t i) {
    uint32_t v = data[i] | (uint32_t{data[i + 1]} << 8) | (uint32_t{data[i + 2]} << 16);
    return (v * 2654435761u) >> (32 - kHashBits);
  };
  std::string out;
  out.reserve(size / 2 + 16);
  BitWriter bits(out);
  HuffmanTree tree;
  // The last place + 1 each hash was seen at; 0: never.
  std::vector<size_t> last(size_t{1} << kHashBits, 0);
  size_t i = 0;
  while (i < size) {
    size_t length = 0;
    size_t distance = 0;
    if (size - i > static_cast<size_t>(kThreshold)) {
      const uint32_t h = hash(i);
      const size_t seen = last[h];
      last[h] = i + 1;
      if (seen != 0 && i - (seen - 1) <= static_cast<size_t>(kRingSize)) {
        const size_t from = seen - 1;
        const size_t limit = std::min(static_cast<size_t>(kLookAhead), size - i);
        while (length < limit && data[from + length] == data[i + length]) ++length;
        distance = i - from;
      }
    }
    if (length > static_cast<size_t>(kThreshold)) {
      EncodeSymbol(tree, bits, static_cast<int>(255 - kThreshold + length));
      EncodePosition(bits, static_cast<unsigned>(distance - 1));
      // The places inside the match are sources for later ones.
      for (size_t k = i + 1; k < i + length && size - k > static_cast<size_t>(kThreshold); ++k)
        last[hash(k)] = k + 1;
      i += length;
    } else {
      EncodeSymbol(tree, bits, data[i]);
      ++i;
    }
  }
  bits.Flush();
  return out;
}

}  // namespace

PositionCode PositionCodeOf(unsigned upper6) { return Tables().encode[upper6 & 63]; }

std::string LzhufEncode(const uint8_t* data, size_t size, LzhufLevel level) {
  std::string out;
  if (size == 0) return out;
  if (level == LzhufLevel::kFast) return EncodeFast(data, size);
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
  // The output is the ring: the last 4096 bytes written are the ring's
  // bytes, and a position reaching before the first byte lands on a ring
  // slot never written, which still holds its initial space.
  char* const o = out.data();
  size_t produced = 0;
  // The nodes read on the way down, for the update on the way back up. A
  // path visits each node at most once.
  uint16_t path[kNodes];
  while (produced < out_size) {
    if (bits.Available() < 32) bits.Refill();
    uint64_t buffer = bits.Peek();
    int available = bits.Available();
    int used;
    int n;
    int c;
    if (available >= HuffmanTree::kTopBits) {
      const HuffmanTree::TopEntry& top =
          tree.Top(static_cast<unsigned>(buffer >> (64 - HuffmanTree::kTopBits)));
      std::memcpy(path, top.path, sizeof top.path);
      used = top.bits;
      n = used + 1;
      c = top.next;
      buffer <<= used;
    } else {
      used = 0;
      n = 1;
      path[0] = kRoot;
      c = tree.Son(kRoot);
    }
    // A code can be longer than the buffer holds only in theory; the walk
    // refills whenever it runs dry and fails only when the data does.
    while (c < kNodes) {
      if (used == available) {
        bits.Skip(used);
        bits.Refill();
        if (bits.Available() == 0) return std::nullopt;
        buffer = bits.Peek();
        available = bits.Available();
        used = 0;
      }
      const int pos = c + static_cast<int>(buffer >> 63);
      path[n++] = static_cast<uint16_t>(pos);
      c = tree.Son(pos);
      buffer <<= 1;
      ++used;
    }
    bits.Skip(used);
    const int symbol = c - kNodes;
    tree.Update(symbol, path, n);
    if (symbol < 256) {
      o[produced++] = static_cast<char>(symbol);
      continue;
    }
    if (bits.Available() < 14) bits.Refill();
    const unsigned first8 = static_cast<unsigned>(bits.Peek() >> 56);
    const int code_length = tables.decode_length[first8];
    if (bits.Available() < code_length + 6) return std::nullopt;
    const unsigned low = static_cast<unsigned>(bits.Peek() >> (58 - code_length)) & 0x3F;
    bits.Skip(code_length + 6);
    const size_t distance = ((size_t{tables.decode_value[first8]} << 6) | low) + 1;
    const size_t length = static_cast<size_t>(symbol - 255 + kThreshold);
    if (length > out_size - produced) return std::nullopt;
    char* dst = o + produced;
    produced += length;
    if (distance <= static_cast<size_t>(dst - o)) {
      const char* src = dst - distance;
      if (distance >= length) {
        std::memcpy(dst, src, length);
      } else {
        // The copy overlaps the bytes it writes: a repeating pattern.
        for (size_t k = 0; k < length; ++k) dst[k] = src[k];
      }
    } else {
      // Starts in the initial spaces, maybe running on into the output.
      const size_t before = distance - static_cast<size_t>(dst - o);
      const size_t spaces = before < length ? before : length;
      std::memset(dst, ' ', spaces);
      for (size_t k = spaces; k < length; ++k) dst[k] = o[k - before];
    }
  }
  return out;
}

}  // namespace zlt

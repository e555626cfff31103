#include "engine/shrink.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "base/le_bytes.h"

namespace zlt {
namespace {

constexpr unsigned kLiterals = 256;     // codes 0..255 stand for themselves
constexpr unsigned kControl = 256;      // escape: one more code follows
constexpr unsigned kCtlWiden = 1;
constexpr unsigned kCtlPartialClear = 2;
constexpr unsigned kFirstEntry = 257;   // dictionary entries are 257..8191
constexpr unsigned kCodes = 8192;       // 13-bit code space
constexpr unsigned kMinWidth = 9;
constexpr unsigned kMaxWidth = 13;
constexpr uint16_t kNoParent = 0xFFFF;  // parent of a free (or never used) code
constexpr unsigned kWords = kCodes / 64;

constexpr uint64_t Bit(unsigned code) { return uint64_t{1} << (code & 63); }

// The code table shared by encoder and decoder. An entry is (parent code,
// last byte); its string is the parent's string plus that byte, resolved by
// walking parent links at the time of use (the table is a trie).
//
// Invariants:
//   * free_ has a bit for every code >= 257 not in use; in-use entries have
//     parent_ != kNoParent, free ones have parent_ == kNoParent.
//   * children_[c] counts in-use entries e != c with parent_[e] == c. The
//     count belongs to the slot, not its current occupant: a stream may add an
//     entry whose prefix was just freed, and that entry names the slot.
//   * leaf_ has a bit exactly for in-use entries with children_ == 0; these
//     are what a partial clear frees.
//   * hint_ <= index of the lowest free_ word that is non-zero. Codes become
//     free only in PartialClear, so between clears hint_ only moves up and
//     finding the lowest free code is amortised O(1).
class Dictionary {
 public:
  Dictionary() {
    std::fill(std::begin(parent_), std::end(parent_), kNoParent);
    // Codes 0..256 (words 0..3 and bit 0 of word 4) are never free.
    std::fill(std::begin(free_), std::end(free_), ~uint64_t{0});
    std::fill(free_, free_ + kLiterals / 64, uint64_t{0});
    free_[kControl / 64] &= ~Bit(kControl);
  }

  bool InUse(unsigned code) const {
    return code >= kFirstEntry && (free_[code / 64] & Bit(code)) == 0;
  }
  unsigned Parent(unsigned code) const { return parent_[code]; }
  uint8_t Last(unsigned code) const { return last_[code]; }
  bool HasChildren(unsigned code) const { return children_[code] != 0; }
  // How many entries the next partial clear frees.
  unsigned LeafCount() const {
    unsigned n = 0;
    for (uint64_t w : leaf_) n += static_cast<unsigned>(std::popcount(w));
    return n;
  }

  // Lowest free code, or -1 when the table is full.
  int LowestFree() {
    while (hint_ < kWords && free_[hint_] == 0) ++hint_;
    if (hint_ == kWords) return -1;
    return static_cast<int>(hint_ * 64 + std::countr_zero(free_[hint_]));
  }

  // `code` must be free. `parent` may itself be free (see children_).
  void Add(unsigned code, unsigned parent, uint8_t byte) {
    free_[code / 64] &= ~Bit(code);
    parent_[code] = static_cast<uint16_t>(parent);
    last_[code] = byte;
    if (parent >= kFirstEntry && parent != code && children_[parent]++ == 0)
      leaf_[parent / 64] &= ~Bit(parent);
    if (children_[code] == 0) leaf_[code / 64] |= Bit(code);
  }

  // Frees every in-use entry that is not the parent of another in-use entry.
  // The leaf set is taken before anything is freed, so a parent whose last
  // child goes now survives until the next clear. on_free(code) is called
  // while the entry is still intact.
  template <typename OnFree>
  void PartialClear(OnFree on_free) {
    uint64_t leaves[kWords];
    std::memcpy(leaves, leaf_, sizeof leaves);
    for (unsigned w = 0; w < kWords; ++w) {
      if (leaves[w] == 0) continue;
      hint_ = std::min(hint_, w);
      for (uint64_t bits = leaves[w]; bits != 0; bits &= bits - 1) {
        const unsigned code = w * 64 + std::countr_zero(bits);
        on_free(code);
        const unsigned parent = parent_[code];
        parent_[code] = kNoParent;
        free_[w] |= Bit(code);
        leaf_[w] &= ~Bit(code);
        if (parent >= kFirstEntry && parent != code && --children_[parent] == 0 &&
            InUse(parent))
          leaf_[parent / 64] |= Bit(parent);
      }
    }
  }

 private:
  uint16_t parent_[kCodes];
  uint16_t children_[kCodes] = {};
  uint8_t last_[kCodes] = {};
  uint64_t free_[kWords];
  uint64_t leaf_[kWords] = {};
  unsigned hint_ = 0;
};

// ---------------------------------------------------------------- encoder

// (prefix code, byte) -> entry code. Open addressing with linear probing at
// load <= 1/2; deletion shifts later members of the cluster back so no
// tombstones are needed and lookups stay short however many clears happen.
class EntryIndex {
 public:
  EntryIndex() { Clear(); }

  void Clear() { std::fill(std::begin(keys_), std::end(keys_), kEmpty); }

  static uint32_t Key(unsigned prefix, uint8_t byte) { return (prefix << 8) | byte; }

  int Find(uint32_t key) const {
    for (uint32_t i = Home(key);; i = (i + 1) & kMask) {
      if (keys_[i] == key) return codes_[i];
      if (keys_[i] == kEmpty) return -1;
    }
  }

  void Insert(uint32_t key, unsigned code) {
    uint32_t i = Home(key);
    while (keys_[i] != kEmpty) i = (i + 1) & kMask;
    keys_[i] = key;
    codes_[i] = static_cast<uint16_t>(code);
  }

  void Erase(uint32_t key) {
    uint32_t hole = Home(key);
    while (keys_[hole] != key) hole = (hole + 1) & kMask;
    for (uint32_t j = (hole + 1) & kMask; keys_[j] != kEmpty; j = (j + 1) & kMask) {
      // The member at j may fill the hole only if its home slot is not in
      // the cyclic range (hole, j], i.e. it was displaced past the hole.
      const uint32_t home = Home(keys_[j]);
      const bool stays = hole < j ? (home > hole && home <= j) : (home > hole || home <= j);
      if (stays) continue;
      keys_[hole] = keys_[j];
      codes_[hole] = codes_[j];
      hole = j;
    }
    keys_[hole] = kEmpty;
  }

 private:
  static constexpr uint32_t kSlots = 2 * kCodes;
  static constexpr uint32_t kMask = kSlots - 1;
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;  // keys are < 2^21
  static uint32_t Home(uint32_t key) { return (key * 0x9E3779B1u) >> 18; }

  uint32_t keys_[kSlots];
  uint16_t codes_[kSlots];
};

class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void Put(unsigned code, unsigned width) {
    acc_ |= uint64_t{code} << nbits_;
    nbits_ += width;
    if (nbits_ >= 32) {
      AppendU32(out_, static_cast<uint32_t>(acc_));
      acc_ >>= 32;
      nbits_ -= 32;
    }
  }
  // Pads the last byte with zero bits.
  void Finish() {
    for (; nbits_ > 0; nbits_ = nbits_ > 8 ? nbits_ - 8 : 0, acc_ >>= 8)
      out_.push_back(static_cast<char>(acc_ & 0xFF));
  }

 private:
  std::string& out_;
  uint64_t acc_ = 0;
  unsigned nbits_ = 0;
};

// Allocated without zeroing: every member initialises what it reads.
struct EncoderState {
  Dictionary dict;
  EntryIndex index;
};

}  // namespace

std::string ShrinkEncode(const uint8_t* data, size_t size) {
  std::string out;
  if (size == 0) return out;
  out.reserve(size / 2 + 16);
  auto state = std::make_unique_for_overwrite<EncoderState>();
  Dictionary& dict = state->dict;
  EntryIndex& index = state->index;
  BitWriter bits(out);
  unsigned width = kMinWidth;

  unsigned cur = data[0];  // code of the longest match so far
  for (size_t i = 1; i < size; ++i) {
    const uint8_t byte = data[i];
    const uint32_t key = EntryIndex::Key(cur, byte);
    const int next = index.Find(key);
    if (next >= 0) {
      cur = static_cast<unsigned>(next);
      continue;
    }
    bits.Put(cur, width);

    // The decoder adds this same entry (cur, byte) when it reads the next
    // code, so the table must be in the same state then as it is now.
    int code = dict.LowestFree();
    if (code < 0 && (cur < kLiterals || dict.HasChildren(cur))) {
      // Clear only when `cur`, the new entry's prefix, survives the clear.
      // Were it freed, the new entry would hang off a dead code, and decoders
      // that copy strings and decoders that walk parent links would disagree
      // about it once that code is reused. While `cur` is a leaf the entry is
      // simply not added, which the decoder mirrors since its table is full
      // too; some later code ends on a literal or inner node.
      bits.Put(kControl, width);
      bits.Put(kCtlPartialClear, width);
      // The table is full here, so a clear that frees most entries is
      // cheaper done by rebuilding the index from the survivors.
      if (dict.LeafCount() * 2 > kCodes - kFirstEntry) {
        dict.PartialClear([](unsigned) {});
        index.Clear();
        for (unsigned c = kFirstEntry; c < kCodes; ++c)
          if (dict.InUse(c)) index.Insert(EntryIndex::Key(dict.Parent(c), dict.Last(c)), c);
      } else {
        dict.PartialClear([&](unsigned freed) {
          index.Erase(EntryIndex::Key(dict.Parent(freed), dict.Last(freed)));
        });
      }
      code = dict.LowestFree();
    }
    if (code >= 0) {
      dict.Add(static_cast<unsigned>(code), cur, byte);
      index.Insert(key, static_cast<unsigned>(code));
      const int upcoming = dict.LowestFree();
      if (width < kMaxWidth && upcoming >= (1 << width)) {
        bits.Put(kControl, width);
        bits.Put(kCtlWiden, width);
        ++width;
      }
    }
    cur = byte;
  }
  bits.Put(cur, width);
  bits.Finish();
  return out;
}

// ---------------------------------------------------------------- decoder

namespace {

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  // False when fewer than `width` bits remain.
  bool Read(unsigned width, unsigned* code) {
    while (nbits_ <= 56 && p_ != end_) {
      acc_ |= uint64_t{*p_++} << nbits_;
      nbits_ += 8;
    }
    if (nbits_ < width) return false;
    *code = static_cast<unsigned>(acc_ & ((uint64_t{1} << width) - 1));
    acc_ >>= width;
    nbits_ -= width;
    return true;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  uint64_t acc_ = 0;
  unsigned nbits_ = 0;
};

// Decoder-side bookkeeping that lets most strings be copied from earlier
// output instead of walked. An entry is "stable" when its prefix was a
// literal, or an in-use stable entry, when it was added. A stable entry keeps
// its prefix in use (it is that prefix's child), so by induction its string
// can never change while it is in use, and it still equals the bytes at
// pos[e] .. pos[e] + len[e] of the output: the previous code's string followed
// by the first byte of the code after it. Entries hung off a freed code are
// not stable; the table gives their strings by walking parent links.
// Allocated without zeroing: pos, len and stable are read only for in-use
// entries, which AddEntry has written.
struct DecoderState {
  Dictionary dict;
  size_t pos[kCodes];
  uint16_t len[kCodes];  // <= 7936 for stable entries: distinct in-use chain
  bool stable[kCodes];
  // A string is spelled backwards from the end. An acyclic chain holds at
  // most 8191 - 257 + 1 entries plus its literal, so a walk that would run
  // past the start can only be a loop.
  uint8_t spell[kCodes + 1];

  void AddEntry(unsigned code, unsigned prefix, uint8_t byte, size_t prefix_pos,
                size_t prefix_len) {
    stable[code] = prefix < kLiterals || (dict.InUse(prefix) && stable[prefix]);
    pos[code] = prefix_pos;
    len[code] = static_cast<uint16_t>(std::min<size_t>(prefix_len + 1, kCodes));
    dict.Add(code, prefix, byte);
  }

  // Returns the start of code's string, which ends at spell + sizeof spell.
  const uint8_t* Spell(unsigned code) {
    uint8_t* p = spell + sizeof spell;
    while (code >= kLiterals) {
      const unsigned parent = dict.Parent(code);
      if (parent == kNoParent) throw ShrinkError("shrink: code refers to a free entry");
      if (p == spell + 1) throw ShrinkError("shrink: dictionary entry loops");
      *--p = dict.Last(code);
      code = parent;
    }
    *--p = static_cast<uint8_t>(code);
    return p;
  }
};

// Output buffer with kSlack spare bytes past every string written, so short
// copies can move a fixed 16 bytes. Never grows past max_out + kSlack.
class Output {
 public:
  static constexpr size_t kSlack = 16;

  Output(size_t max_out, size_t input_size)
      : cap_(max_out > SIZE_MAX - kSlack ? SIZE_MAX : max_out + kSlack) {
    // Sized for a typical ratio only; max_out is untrusted.
    const size_t guess = input_size < SIZE_MAX / 8 ? input_size * 4 : SIZE_MAX / 2;
    Grow(std::min(cap_, guess + 64));
  }
  uint8_t* Reserve(size_t need) {
    if (need > buf_.size()) Grow(std::min(cap_, std::max(need, buf_.size() * 2)));
    return data_;
  }
  std::string Finish(size_t len) {
    buf_.resize(len);
    return std::move(buf_);
  }

 private:
  void Grow(size_t size) {
    buf_.resize(size);
    data_ = reinterpret_cast<uint8_t*>(buf_.data());
  }

  size_t cap_;
  std::string buf_;
  uint8_t* data_ = nullptr;
};

}  // namespace

std::string ShrinkDecode(const uint8_t* data, size_t size, size_t max_out) {
  if (max_out == 0) return std::string();
  auto state = std::make_unique_for_overwrite<DecoderState>();
  DecoderState& st = *state;
  Dictionary& dict = st.dict;
  BitReader bits(data, size);
  Output output(max_out, size);
  uint8_t* out = output.Reserve(0);
  size_t len = 0;  // bytes decoded; the loop runs only while len < max_out
  unsigned width = kMinWidth;
  bool have_prev = false;
  unsigned prev = 0;
  size_t prev_pos = 0;  // where prev's string was written
  size_t prev_len = 0;

  // Writes code's string, spelled from the table, at out + len, cut to the
  // room left; returns the bytes written.
  auto put_spelled = [&](unsigned c) {
    const uint8_t* s = st.Spell(c);
    const size_t n = std::min(static_cast<size_t>(st.spell + sizeof st.spell - s), max_out - len);
    out = output.Reserve(len + n);
    std::memcpy(out + len, s, n);
    return n;
  };

  unsigned code;
  while (len < max_out && bits.Read(width, &code)) {
    if (code == kControl) {
      unsigned ctl;
      if (!bits.Read(width, &ctl)) break;
      if (ctl == kCtlWiden) {
        if (width == kMaxWidth) throw ShrinkError("shrink: code width beyond 13 bits");
        ++width;
      } else if (ctl == kCtlPartialClear) {
        dict.PartialClear([](unsigned) {});
      } else {
        throw ShrinkError("shrink: invalid control code");
      }
      continue;
    }

    const size_t room = max_out - len;
    size_t n;  // bytes of this code's string written (cut to room)
    bool added = false;
    if (code < kLiterals) {
      out = output.Reserve(len + 1);
      out[len] = static_cast<uint8_t>(code);
      n = 1;
    } else if (dict.InUse(code)) {
      if (st.stable[code] && st.len[code] <= room) {
        n = st.len[code];
        out = output.Reserve(len + Output::kSlack + n);
        const uint8_t* src = out + st.pos[code];  // src + n <= out + len
        if (n <= Output::kSlack) {
          uint8_t tmp[Output::kSlack];
          std::memcpy(tmp, src, sizeof tmp);
          std::memcpy(out + len, tmp, sizeof tmp);
        } else {
          std::memcpy(out + len, src, n);
        }
      } else {
        n = put_spelled(code);
      }
    } else if (have_prev && static_cast<int>(code) == dict.LowestFree()) {
      // KwKwK: the code being defined right now; its string is prev's string
      // plus prev's first byte, which sit just before out + len.
      st.AddEntry(code, prev, out[prev_pos], prev_pos, prev_len);
      added = true;
      if (st.stable[code]) {
        n = std::min(prev_len + 1, room);
        out = output.Reserve(len + n);
        std::memcpy(out + len, out + prev_pos, std::min(prev_len, n));  // ends at out + len
        if (n > prev_len) out[len + prev_len] = out[prev_pos];
      } else {
        n = put_spelled(code);
      }
    } else {
      throw ShrinkError("shrink: code refers to an unknown entry");
    }

    if (have_prev && !added) {
      const int slot = dict.LowestFree();
      if (slot >= 0) st.AddEntry(static_cast<unsigned>(slot), prev, out[len], prev_pos, prev_len);
    }
    have_prev = true;
    prev = code;
    prev_pos = len;
    prev_len = n;
    len += n;
  }
  return output.Finish(len);
}

}  // namespace zlt

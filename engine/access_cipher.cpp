#include "engine/access_cipher.h"

#include <algorithm>
#include <cstring>

namespace zlt {

namespace {

// The key as the ciphers index it: k[0] = n, k[1..n] = the word.
class Key {
 public:
  explicit Key(std::string_view word) : n_(word.size() > 255 ? 255 : unsigned(word.size())) {
    k_[0] = uint8_t(n_);
    for (unsigned i = 0; i < n_; ++i) k_[i + 1] = uint8_t(word[i]);
  }
  bool Empty() const { return n_ == 0; }
  unsigned Length() const { return n_; }
  uint8_t Printable(size_t i) const { return k_[i % n_ + 1]; }  // k[(i mod n) + 1]

  // K(i) = k[i mod n] for i = 1, 2, ... in turn, without a division per
  // byte (texts are deciphered at every read).
  class Walk {
   public:
    explicit Walk(const Key& key) : key_(key), j_(1 % key.n_) {}
    uint8_t Next() {
      const uint8_t k = key_.k_[j_];
      if (++j_ == key_.n_) j_ = 0;
      return k;
    }

   private:
    const Key& key_;
    unsigned j_;
  };

 private:
  unsigned n_;
  uint8_t k_[256];  // k[0..n] are set; nothing reads beyond them
};

void Involution(uint8_t* p, size_t size, const Key& key) {
  Key::Walk k(key);
  for (size_t i = 0; i < size; ++i) p[i] = uint8_t(255 - k.Next() - p[i]);
}

}  // namespace

void ShortStringCipher(std::string& chars, std::string_view word) {
  Key key(word);
  if (!key.Empty()) Involution(reinterpret_cast<uint8_t*>(chars.data()), chars.size(), key);
}

void BlockCipher(uint8_t* data, size_t size, std::string_view word) {
  Key key(word);
  if (!key.Empty()) Involution(data, size, key);
}

void LongTextCipher(std::string& text, std::string_view word) { LongTextCipher(text.data(), text.size(), word); }

void LongTextCipher(char* text, size_t size, std::string_view word) {
  Key key(word);
  if (key.Empty() || size == 0) return;
  // The key stream K(1), K(2), ... repeats every n bytes. One period is
  // walked, then doubled up to whole periods covering the text or a block,
  // so that each block of text lines up with the stream byte for byte.
  uint8_t stream[512];
  const size_t period = size_t(key.Length());
  const size_t block = sizeof(stream) / period * period;
  const size_t laid = std::min(block, (size + period - 1) / period * period);
  Key::Walk walk(key);
  for (size_t i = 0; i < period; ++i) stream[i] = walk.Next();
  for (size_t filled = period; filled < laid;) {
    const size_t more = std::min(filled, laid - filled);
    std::memcpy(stream + filled, stream, more);
    filled += more;
  }
  auto* p = reinterpret_cast<uint8_t*>(text);
  for (size_t at = 0; at < size; at += block) {
    const size_t m = std::min(block, size - at);
    uint8_t* q = p + at;
    size_t i = 0;
    // Eight bytes at a time. 255 - K - c is the complement of the bytewise
    // sum K + c, and it is zero exactly when c + K = 255, the case that
    // keeps c.
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    constexpr uint64_t kHigh = 0x8080808080808080ULL;
    for (; i + 8 <= m; i += 8) {
      uint64_t c, k;
      std::memcpy(&c, q + i, 8);
      std::memcpy(&k, stream + i, 8);
      const uint64_t sum = ((c & kLow7) + (k & kLow7)) ^ ((c ^ k) & kHigh);
      const uint64_t r = ~sum;
      // 0x80 in exactly the bytes of r that are zero, then 0xFF there.
      const uint64_t zero = ~(((r & kLow7) + kLow7) | r | kLow7);
      const uint64_t keep = (zero >> 7) * 0xFF;
      const uint64_t out = (r & ~keep) | (c & keep);
      std::memcpy(q + i, &out, 8);
    }
    for (; i < m; ++i) {
      const uint8_t r = uint8_t(255 - stream[i] - q[i]);
      q[i] = r != 0 ? r : q[i];
    }
  }
}

namespace {

// Applies `step(c, k)` to every character from 32 up, k being the key byte
// k[(i mod n) + 1] of its position i.
template <typename Step>
std::string Printable(std::string_view text, std::string_view word, Step step) {
  std::string out(text);
  Key key(word);
  if (key.Empty()) return out;
  for (size_t i = 1; i <= out.size(); ++i) {
    int c = uint8_t(out[i - 1]);
    if (c >= 32) out[i - 1] = char(step(c, int(key.Printable(i))));
  }
  return out;
}

int Mod224(int v) { return ((v % 224) + 224) % 224; }

}  // namespace

std::string PrintableEncipher(std::string_view text, std::string_view word) {
  return Printable(text, word, [](int c, int k) { return 255 - Mod224(k - 32 + c - 32); });
}

std::string PrintableDecipher(std::string_view text, std::string_view word) {
  return Printable(text, word, [](int c, int k) { return Mod224(479 - c - (k - 32)) + 32; });
}

}  // namespace zlt

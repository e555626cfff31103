#include "engine/access_cipher.h"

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
  uint8_t K(size_t i) const { return k_[i % n_]; }             // K(i) = k[i mod n]
  uint8_t Printable(size_t i) const { return k_[i % n_ + 1]; }  // k[(i mod n) + 1]

 private:
  unsigned n_;
  uint8_t k_[256] = {};
};

void Involution(uint8_t* p, size_t size, const Key& key) {
  for (size_t i = 1; i <= size; ++i) p[i - 1] = uint8_t(255 - key.K(i) - p[i - 1]);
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

void LongTextCipher(std::string& text, std::string_view word) {
  Key key(word);
  if (key.Empty()) return;
  for (size_t i = 1; i <= text.size(); ++i) {
    uint8_t c = uint8_t(text[i - 1]);
    uint8_t k = key.K(i);
    if (uint8_t(c + k) != 255) text[i - 1] = char(uint8_t(255 - k - c));
  }
}

std::string PrintableEncipher(std::string_view text, std::string_view word) {
  std::string out(text);
  Key key(word);
  if (key.Empty()) return out;
  for (size_t i = 1; i <= out.size(); ++i) {
    int c = uint8_t(out[i - 1]);
    if (c < 32) continue;
    int k = key.Printable(i);
    out[i - 1] = char(255 - (((k - 32 + c - 32) % 224 + 224) % 224));
  }
  return out;
}

std::string PrintableDecipher(std::string_view text, std::string_view word) {
  std::string out(text);
  Key key(word);
  if (key.Empty()) return out;
  for (size_t i = 1; i <= out.size(); ++i) {
    int c = uint8_t(out[i - 1]);
    if (c < 32) continue;
    int k = key.Printable(i);
    out[i - 1] = char((((479 - c - (k - 32)) % 224 + 224) % 224) + 32);
  }
  return out;
}

}  // namespace zlt

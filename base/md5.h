#pragma once
// MD5 message digest (RFC 1321). Used where a protocol asks for it (the
// schedule server's password digest); it is no protection by itself and is
// never used to store a secret.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zlt {

// Incremental MD5: Update any number of times, then Final once. After Final
// the object is reset and may hash a new message.
class Md5 {
 public:
  using Digest = std::array<uint8_t, 16>;

  Md5();
  void Update(std::string_view bytes);
  Digest Final();

 private:
  void Reset();
  void Transform(const uint8_t block[64]);

  std::array<uint32_t, 4> state_;
  uint64_t length_ = 0;  // bytes hashed so far
  std::array<uint8_t, 64> buffer_{};
  size_t buffered_ = 0;
};

Md5::Digest Md5Of(std::string_view bytes);

// The digest as 32 hexadecimal digits, upper case ("D41D8CD9...").
std::string Md5HexUpper(std::string_view bytes);

}  // namespace zlt

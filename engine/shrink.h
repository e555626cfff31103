#pragma once
// PKZIP "Shrink" (ZIP compression method 1): LZW with 9..13-bit codes and a
// partial-clear dictionary reset.
//
// Stream format (no header, no length; the uncompressed length is stored
// beside the stream by the caller):
//   * Codes are 9..13 bits wide, packed least-significant bit first. Every
//     stream starts at 9 bits; the final byte is padded with zero bits.
//   * 0..255 are literal bytes. 256 is a control code, followed by one more
//     code of the current width: 1 widens codes by one bit (at most 13),
//     2 is a partial clear. Any other control value is invalid.
//   * Dictionary entries are codes 257..8191, each "prefix code + one byte".
//     After every code except the first, the decoder adds the entry
//     (previous code, first byte of the current string) at the lowest free
//     code, if one is free. Control sequences do not reset the previous code.
//     A code equal to the code about to be added (the KwKwK case) decodes as
//     previous string + its own first byte.
//   * Partial clear frees every entry that is not the prefix (parent) of
//     another in-use entry; freed codes are reused lowest first.
//   * Codes only widen when the stream says so (256,1); the encoder sends it
//     as soon as the next code to assign no longer fits the current width.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zlt {

class ShrinkError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Returns the raw code stream (no length prefix).
std::string ShrinkEncode(const uint8_t* data, size_t size);
inline std::string ShrinkEncode(std::string_view s) {
  return ShrinkEncode(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Decodes a raw code stream; output is cut at max_out bytes (decoding stops
// there, so whatever follows is not examined). Decoding also stops when fewer
// bits remain than the current code width. Throws ShrinkError on an invalid
// stream: a code naming a free/unknown entry (other than the KwKwK case), an
// invalid control value, a widen past 13 bits, or a string that loops back on
// itself. Never reads outside [data, data + size).
std::string ShrinkDecode(const uint8_t* data, size_t size, size_t max_out);
inline std::string ShrinkDecode(std::string_view s, size_t max_out) {
  return ShrinkDecode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), max_out);
}

}  // namespace zlt

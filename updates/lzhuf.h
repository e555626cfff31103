#pragma once
// LZHUF: LZSS over a 4096-byte ring with adaptive Huffman coding of the
// symbols (the 1988 method of Okumura and Yoshizaki). The stream carries no
// length; the caller stores the decoded length beside it.
//
// Stream format, bits packed most-significant first, the last byte padded
// with zero bits:
//   * Symbols 0..255 are literal bytes; symbol 256 + k (k = 0..57) is a match
//     of length k + 3 (3..60). Each symbol is coded by its path in an
//     adaptive Huffman tree of 627 nodes (314 leaves): from the root, bit 0
//     takes the lower-numbered child, bit 1 the higher. Every leaf starts with
//     frequency 1; after each symbol its leaf's frequency is incremented and
//     the tree kept sibling-ordered. Before that increment, when the root's
//     frequency has reached 0x8000, the tree is rebuilt from the leaves with
//     frequencies halved (rounded up).
//   * A match symbol is followed by its position d (0..4095): the upper 6 bits
//     as a fixed prefix code of 3..8 bits (PositionCode), then the lower 6
//     bits verbatim. The match copies, byte by byte, from ring index
//     (r - d - 1) mod 4096, where r is the index the next byte goes to; the
//     copy may overlap the bytes it writes.
//   * The ring starts filled with spaces (0x20) and the first byte goes to
//     index 4036.
// Encoder and decoder are bit-compatible with the classic LZHUF program: at
// LzhufLevel::kBest the encoder's match search is the same binary-tree search
// with the same tie-breaks, so it writes the same bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zlt {

// The most bytes any stream of `coded_size` bytes can decode to. A literal
// costs at least 1 bit for 1 byte; a match at least 1 + 9 bits (symbol,
// position) for at most 60 bytes: never more than 6 bytes per bit.
constexpr uint64_t LzhufMaxDecodedSize(uint64_t coded_size) { return coded_size * 8 * 6; }

// How hard the encoder looks for matches. Both write the stream above, so
// any decoder reads either.
enum class LzhufLevel {
  // The classic binary-tree search: the longest match in the ring, the
  // nearest of equal length. The classic program's bytes; for files others
  // read.
  kBest,
  // One probe: the last earlier place whose next three bytes hash alike,
  // taken when it really matches. Several times faster, a somewhat longer
  // stream; for data decoded again at once (an import's intermediate).
  kFast,
};

// Codes `size` bytes. Never fails.
std::string LzhufEncode(const uint8_t* data, size_t size, LzhufLevel level = LzhufLevel::kBest);
inline std::string LzhufEncode(std::string_view s, LzhufLevel level = LzhufLevel::kBest) {
  return LzhufEncode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), level);
}

// Decodes exactly `out_size` bytes. Returns nothing when the stream cannot
// give exactly that many: it ends (a symbol would need bits past the last
// byte) before `out_size` bytes, or its last match runs past `out_size`.
// Bytes after the point where `out_size` bytes are complete are not read.
// Never reads outside [data, data + size); allocates `out_size` bytes, so
// callers bound it first (LzhufMaxDecodedSize).
std::optional<std::string> LzhufDecode(const uint8_t* data, size_t size, size_t out_size);
inline std::optional<std::string> LzhufDecode(std::string_view s, size_t out_size) {
  return LzhufDecode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), out_size);
}

// The prefix code of the upper 6 bits of a match position: its length (3..8)
// and its bits left-aligned in a byte. Exposed for the tests.
struct PositionCode {
  uint8_t length;
  uint8_t bits;
};
PositionCode PositionCodeOf(unsigned upper6);

}  // namespace zlt

#pragma once
// The compressed container that carries a channel description or a week of
// programmes inside an update block:
//
//   offset 0   4 bytes  not interpreted on reading; written as the length of
//                       the coded stream (the container length minus 12)
//   offset 4   uint32   S, the length of the decoded data
//   offset 8   uint32   CRC-32 (zlib's reflected CRC-32) of the decoded data
//   offset 12  ...      the data coded with LZHUF (updates/lzhuf.h), to the
//                       end of the container
//
// All integers little-endian.

#include <cstddef>
#include <string>
#include <string_view>

#include "updates/lzhuf.h"

namespace zlt {

constexpr size_t kContainerHeaderSize = 12;

// Returns the S decoded bytes. Throws UpdateError:
//   kTruncated     the container is shorter than its 12-byte head;
//   kSizeMismatch  the stream cannot give exactly S bytes, including an S
//                  larger than any stream of that length can decode to
//                  (refused before anything is allocated);
//   kCrc           the decoded bytes do not match the stored CRC-32.
std::string DecompressContainer(std::string_view container);

// The container of `data`, coded at `level`. Throws std::length_error for
// data of 4 GiB or more, whose length the container cannot hold.
std::string CompressContainer(std::string_view data, LzhufLevel level = LzhufLevel::kBest);

}  // namespace zlt

/*
 * Wraps data in a container: a 12-byte head of three 32-bit values (coded length, decoded length,
 * CRC-32 of the decoded data), then the Lzhuf-coded bytes. CompressContainer writes all three;
 * DecompressContainer reads only the last two, decodes and checks the CRC, throwing UpdateError
 * for a short container, a size the decoder cannot meet, or a CRC mismatch.
 */
#include "updates/container.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

#include "base/le_bytes.h"
#include "updates/lzhuf.h"
#include "updates/update_error.h"

namespace zlt {
namespace {

// crc32_z(0, Z_NULL, 0) yields zlib's starting value, and the size_t length takes the whole view
// in one call.
uint32_t Crc32(std::string_view data) {
  return static_cast<uint32_t>(
      crc32_z(crc32_z(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data.data()), data.size()));
}

}  // namespace

std::string DecompressContainer(std::string_view container) {
  if (container.size() < kContainerHeaderSize) {
    throw UpdateError(UpdateError::Kind::kTruncated,
                      "Decompression Error: container of " + std::to_string(container.size()) +
                          " bytes is shorter than its 12-byte head");
  }
  const auto* p = reinterpret_cast<const uint8_t*>(container.data());
  // Bytes 4 to 7 hold the decoded size and 8 to 11 the CRC; the first four are never read here.
  const uint32_t size = GetU32(p + 4);
  const uint32_t stored_crc = GetU32(p + 8);
  const size_t coded = container.size() - kContainerHeaderSize;
  // A size larger than the coded bytes could expand to is refused before the decoder allocates for
  // it.
  if (size > LzhufMaxDecodedSize(coded)) throw UpdateError::SizeMismatch();
  std::optional<std::string> data = LzhufDecode(p + kContainerHeaderSize, coded, size);
  // No result from the decoder is reported as the same size mismatch.
  if (!data) throw UpdateError::SizeMismatch();
  if (Crc32(*data) != stored_crc) throw UpdateError::Crc();
  return std::move(*data);
}

std::string CompressContainer(std::string_view data, LzhufLevel level) {
  // Both sizes must fit the 32-bit head fields.
  if (data.size() > UINT32_MAX) throw std::length_error("container data of 4 GiB or more");
  const std::string coded = LzhufEncode(data, level);
  std::string out;
  out.reserve(kContainerHeaderSize + coded.size());
  // Informative only (readers skip it); a stream of 4 GiB or more would wrap.
  AppendU32(out, static_cast<uint32_t>(coded.size()));
  AppendU32(out, static_cast<uint32_t>(data.size()));
  AppendU32(out, Crc32(data));
  out += coded;
  return out;
}

}  // namespace zlt

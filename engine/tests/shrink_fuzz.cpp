// libFuzzer target for the Shrink codec.
//   * Decoding: the first two bytes choose max_out (little-endian, times 16,
//     so up to ~1 MB), the rest is the code stream. Anything but ShrinkError
//     or an over-long result is a failure; the sanitizers catch the rest.
//   * Encoding: the whole input must survive a round trip.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/le_bytes.h"
#include "engine/shrink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size >= 2) {
    const size_t max_out = size_t{zlt::GetU16(data)} * 16;
    try {
      if (zlt::ShrinkDecode(data + 2, size - 2, max_out).size() > max_out) std::abort();
    } catch (const zlt::ShrinkError&) {
    }
  }
  const std::string encoded = zlt::ShrinkEncode(data, size);
  if (zlt::ShrinkDecode(encoded, size) != std::string(reinterpret_cast<const char*>(data), size))
    std::abort();
  return 0;
}

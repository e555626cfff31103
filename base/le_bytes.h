/*
 * Converts integers and doubles to and from little-endian bytes, lowest byte at the lowest
 * address, whatever the host's byte order. The 64-bit forms work as two 32-bit halves, low half
 * first. The signed forms reuse the unsigned ones through casts, and the double forms move the raw
 * bit pattern through a uint64_t. The pointers must reach 2, 4 or 8 bytes as the width needs.
 */
#pragma once
// Little-endian byte helpers. Every record the system keeps in a file is
// packed little-endian; it is read and written through these, never by
// casting a struct over the bytes.

#include <cstdint>
#include <cstring>
#include <string>

namespace zlt {

inline uint16_t GetU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t GetU32(const uint8_t* p) {
  // Each byte is widened to uint32_t before shifting, so a top byte of 0x80 or more cannot shift
  // into the sign bit of an int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t GetI32(const uint8_t* p) { return static_cast<int32_t>(GetU32(p)); }
inline uint64_t GetU64(const uint8_t* p) {
  return static_cast<uint64_t>(GetU32(p)) | (static_cast<uint64_t>(GetU32(p + 4)) << 32);
}
inline int64_t GetI64(const uint8_t* p) { return static_cast<int64_t>(GetU64(p)); }
inline double GetF64(const uint8_t* p) {
  uint64_t u = GetU64(p);
  double d;
  // memcpy moves the bits without breaking aliasing rules, so the bytes PutF64 writes read back as
  // the identical double.
  std::memcpy(&d, &u, sizeof d);
  return d;
}

inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }
inline void PutU64(uint8_t* p, uint64_t v) {
  PutU32(p, static_cast<uint32_t>(v));
  PutU32(p + 4, static_cast<uint32_t>(v >> 32));
}
inline void PutI64(uint8_t* p, int64_t v) { PutU64(p, static_cast<uint64_t>(v)); }
inline void PutF64(uint8_t* p, double d) {
  uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  PutU64(p, u);
}

// Appending forms, for building byte strings.
inline void AppendU16(std::string& s, uint16_t v) {
  uint8_t b[2];
  PutU16(b, v);
  s.append(reinterpret_cast<const char*>(b), 2);
}
inline void AppendU32(std::string& s, uint32_t v) {
  uint8_t b[4];
  PutU32(b, v);
  s.append(reinterpret_cast<const char*>(b), 4);
}
inline void AppendU64(std::string& s, uint64_t v) {
  uint8_t b[8];
  PutU64(b, v);
  s.append(reinterpret_cast<const char*>(b), 8);
}
inline void AppendF64(std::string& s, double d) {
  uint8_t b[8];
  PutF64(b, d);
  s.append(reinterpret_cast<const char*>(b), 8);
}

}  // namespace zlt

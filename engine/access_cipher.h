#pragma once
// The ciphers applied with a database's access word. The key is the word
// as a length-prefixed string k[0..n], k[0] = n; with n = 0 nothing changes.
// K(i) = k[i mod n], so positions that are multiples of n use the length
// byte itself. Positions count from 1; arithmetic is modulo 256.
//
//   short string (d_ChStr, d_Date characters): c -> 255 - K(i) - c
//   long text (d_String):  c kept when c + K(i) = 255, else 255 - K(i) - c
//                          (a non-zero byte never becomes zero)
//   block (d_AMemo, d_SMemo payloads): b -> 255 - K(i) - b
//   printable (inline strings of records, protected text fields):
//       characters below 32 are kept; c -> 255 - ((k[(i mod n)+1] - 32 + c - 32) mod 224),
//       which lies in 32..255; back: ((479 - c - (k[(i mod n)+1] - 32)) mod 224) + 32
//
// The first three are their own inverse. Words longer than 255 bytes use
// their first 255 (the length must fit its byte).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zlt {

void ShortStringCipher(std::string& chars, std::string_view word);
void LongTextCipher(std::string& text, std::string_view word);
void LongTextCipher(char* text, size_t size, std::string_view word);
void BlockCipher(uint8_t* data, size_t size, std::string_view word);
std::string PrintableEncipher(std::string_view text, std::string_view word);
std::string PrintableDecipher(std::string_view text, std::string_view word);

}  // namespace zlt

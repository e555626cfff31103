#pragma once
// Numbers typed by a user (command-line options, fields of a description
// file), read with std::from_chars, never with the locale. A text is taken
// only whole: no blanks around it, nothing after the number, no value
// outside the bounds. On failure `out` is left untouched.

#include <string_view>

namespace zlt {

// A decimal integer in lo..hi: an optional '+' or '-', then one or more
// digits.
bool ParseInteger(std::string_view text, long long lo, long long hi, long long& out);
bool ParseInteger(std::string_view text, int lo, int hi, int& out);

// An unsigned number up to `max`: decimal digits, or "0x" / "0X" followed
// by hexadecimal digits (either case). No sign. A decimal number of more
// than one digit that begins with 0 is refused: C reads "010" as octal
// eight, so such a text means different numbers to different readers.
bool ParseUnsigned(std::string_view text, unsigned long long max, unsigned long long& out);

}  // namespace zlt

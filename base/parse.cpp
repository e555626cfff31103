#include "base/parse.h"

#include <charconv>
#include <system_error>

namespace zlt {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The whole of `digits` as a number in `base`; false when anything is left
// over or the value does not fit.
template <typename T>
bool WholeNumber(std::string_view digits, int base, T& value) {
  if (digits.empty()) return false;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, value, base);
  return ec == std::errc() && ptr == end;
}

}  // namespace

bool ParseInteger(std::string_view text, long long lo, long long hi, long long& out) {
  // from_chars takes a '-' but no '+' (nor blanks); a '+' must be followed
  // by a digit, so "+-5" and "+" stay refused.
  if (text.size() > 1 && text[0] == '+' && IsDigit(text[1])) text.remove_prefix(1);
  long long value = 0;
  if (!WholeNumber(text, 10, value) || value < lo || value > hi) return false;
  out = value;
  return true;
}

bool ParseInteger(std::string_view text, int lo, int hi, int& out) {
  long long value = 0;
  if (!ParseInteger(text, (long long)lo, (long long)hi, value)) return false;
  out = int(value);
  return true;
}

bool ParseUnsigned(std::string_view text, unsigned long long max, unsigned long long& out) {
  unsigned long long value = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    // For an unsigned type from_chars takes digits only, no sign.
    if (!WholeNumber(text.substr(2), 16, value)) return false;
  } else {
    if (text.size() > 1 && text[0] == '0') return false;
    if (!WholeNumber(text, 10, value)) return false;
  }
  if (value > max) return false;
  out = value;
  return true;
}

}  // namespace zlt

/*
 * Formats a double through std::to_chars in general form, which never consults the locale, then
 * optionally upper-cases the ASCII letters.
 */
#include "base/format_real.h"

#include <charconv>

namespace zlt {

std::string FormatReal(double value, int precision, bool upper_case) {
  if (precision < 1) precision = 1;
  // Sign, the digits, the point and "e-308" at most.
  std::string text(size_t(precision) + 16, '\0');
  const auto [end, ec] = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general,
                                       precision);
  // On a failed conversion the text is cut to empty.
  text.resize(ec == std::errc() ? size_t(end - text.data()) : 0);
  if (upper_case)
    for (char& c : text)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

}  // namespace zlt

/*
 * Walks the pattern once, copying each byte and expanding "%s" and "%%" as it goes.
 */
#include "base/format_text.h"

namespace zlt {

std::string FormatText(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A '%' at the end or before any other character falls through and is copied.
    if (pattern[i] == '%' && i + 1 < pattern.size()) {
      if (pattern[i + 1] == 's') {
        if (arg != args.end()) out += *arg++;
        ++i;
        continue;
      }
      if (pattern[i + 1] == '%') {
        out += '%';
        ++i;
        continue;
      }
    }
    out += pattern[i];
  }
  return out;
}

}  // namespace zlt

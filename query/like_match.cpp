#include "query/like_match.h"

#include <algorithm>
#include <string>

#include "base/cp1251.h"

namespace zlt {
namespace {

bool MatchesAt(std::string_view value, size_t at, std::string_view segment) {
  if (value.size() - at < segment.size()) return false;
  for (size_t i = 0; i < segment.size(); ++i)
    if (segment[i] != '_' && segment[i] != value[at + i]) return false;
  return true;
}

}  // namespace

bool Like(std::string_view value_in, std::string_view pattern) {
  // Reused: a query calls LIKE once for every element it walks.
  thread_local std::string upper;
  UpperCaseInto(value_in, upper);
  std::string_view value = upper;

  const size_t total = pattern.size() - size_t(std::count(pattern.begin(), pattern.end(), '%'));
  if (value.size() < total) return false;

  bool first = true;
  for (size_t start = 0;; first = false) {
    const size_t pct = pattern.find('%', start);
    const bool last = pct == std::string_view::npos;
    const std::string_view seg = pattern.substr(start, last ? pattern.npos : pct - start);
    if (!seg.empty()) {
      if (first) {
        if (!MatchesAt(value, 0, seg)) return false;
        // A pattern without "%" is its own last segment: it must also end
        // the value.
        if (last && value.size() != seg.size()) return false;
        value.remove_prefix(seg.size());
      } else if (last) {
        if (value.size() < seg.size() || !MatchesAt(value, value.size() - seg.size(), seg)) return false;
        value = {};
      } else {
        size_t at = 0;
        for (;; ++at) {
          // Candidates start where the segment's first character occurs.
          if (seg[0] != '_') at = value.find(seg[0], at);
          if (at == std::string_view::npos || at + seg.size() > value.size()) return false;
          if (MatchesAt(value, at, seg)) break;
        }
        value.remove_prefix(at + seg.size());
      }
    }
    if (last) break;
    start = pct + 1;
  }
  return true;
}

}  // namespace zlt

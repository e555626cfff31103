#include "query/like_match.h"

#include <string>
#include <vector>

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
  const std::string upper = UpperCase(value_in);
  std::string_view value = upper;

  std::vector<std::string_view> segments;
  size_t total = 0;
  for (size_t start = 0;;) {
    size_t pct = pattern.find('%', start);
    std::string_view seg = pattern.substr(start, pct == std::string_view::npos ? pattern.npos : pct - start);
    segments.push_back(seg);
    total += seg.size();
    if (pct == std::string_view::npos) break;
    start = pct + 1;
  }
  if (value.size() < total) return false;

  const size_t last = segments.size() - 1;
  for (size_t i = 0; i < segments.size(); ++i) {
    std::string_view seg = segments[i];
    if (seg.empty()) continue;
    if (i == 0) {
      if (!MatchesAt(value, 0, seg)) return false;
      // A pattern without "%" is its own last segment: it must also end
      // the value.
      if (last == 0 && value.size() != seg.size()) return false;
      value.remove_prefix(seg.size());
    } else if (i == last) {
      if (value.size() < seg.size() || !MatchesAt(value, value.size() - seg.size(), seg)) return false;
      value = {};
    } else {
      size_t at = 0;
      while (at + seg.size() <= value.size() && !MatchesAt(value, at, seg)) ++at;
      if (at + seg.size() > value.size()) return false;
      value.remove_prefix(at + seg.size());
    }
  }
  return true;
}

}  // namespace zlt

#pragma once
// The LIKE matching of both query languages.

#include <string_view>

namespace zlt {

// Whether `value`, upper-cased by the Windows-1251 rules, matches `pattern`
// as given (callers pass upper-case patterns). The pattern is cut at every
// "%" into segments; "_" in a segment matches any one character. The first
// segment must match at the start, the last at the end, each other one at
// its leftmost place after the previous match; an empty segment matches
// anywhere. A value shorter than all segments together never matches.
//   %ABC% contains ABC   ABC% starts with ABC   %ABC ends with ABC
//   A_C   three characters: A, any, C           ""   matches anything
bool Like(std::string_view value, std::string_view pattern);

}  // namespace zlt

#pragma once
// The keyword tables compiled into the program: the read-only store that
// the keyword registry loads from. Each table is stored in its resource form:
// a run of words, each ended by a NUL byte, the run ended by "#".
//
//   "DEFAULT"  #                         (no words)
//   "QDBOQL"   all\0and\0 ... where\0#   (the OQL words)
//   "QDBSQL"   all\0and\0 ... where\0#   (the SQL words)

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zlt {

// The stored bytes of the table with exactly this name, or nothing.
std::optional<std::string_view> FindKeywordResource(std::string_view name);

// The words of a table in resource form, in order. Only a NUL ends a word;
// reading stops at the first "#" or at the end of the bytes, and an
// unfinished word there is dropped.
std::vector<std::string> ParseKeywordResource(std::string_view bytes);

}  // namespace zlt

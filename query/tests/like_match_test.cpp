// LIKE: the value is upper-cased (Cyrillic included), the pattern is not.
#include "query/like_match.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"

namespace zlt {
namespace {

TEST(Like, Table) {
  struct {
    const char* value;  // UTF-8, converted to Windows-1251
    const char* pattern;
    bool match;
  } cases[] = {
      {"Новости дня", "%НОВОСТИ%", true},
      {"новости", "НОВОСТИ", true},
      {"ёлка", "Ё%", true},
      {"news", "%news%", false},  // the pattern is not upper-cased
      {"news", "%NEWS%", true},
      {"ABAB", "%AB", true},
      {"ABAC", "%AB", false},
      {"AB", "ABC%", false},  // shorter than the segments
      {"ABC", "ABC%", true},
      {"ABCD", "ABC%", true},
      {"XABC", "ABC%", false},
      {"ABC", "A_C", true},
      {"AXC", "A_C", true},
      {"ABCD", "A_C", false},
      {"AC", "A_C", false},
      {"ABCD", "A%D", true},
      {"AD", "A%D", true},
      {"AXBXC", "A%B%C", true},
      {"ACB", "A%B%C", false},
      {"ABA", "%AB%BA%", false},  // segments never overlap
      {"ABBA", "%AB%BA%", true},
      {"XAAB", "%AAB", true},
      {"XAXAAB", "%A_B%", true},
      {"", "%", true},
      {"", "%%", true},
      {"anything", "%", true},
      {"", "", true},
      {"x", "", true},  // an empty segment matches anywhere
      {"", "_", false},
      {"ab", "__", true},
      {"abc", "__", false},
      {"ab", "%__%", true},
      {"a", "%__%", false},
      // A middle segment: its first character found, the rest tried there.
      {"AXAYAB", "%AB%", true},
      {"AXAY", "%AB%", false},
      {"аXаЯаб", "%АБ%", true},
      {"QAZBC", "%_Z%C", true},
      {"ZZ", "%_Z%", true},
      {"Художественный фильм", "%ХУДОЖЕСТВЕННЫЙ%ФИЛЬМ%", true},
      {"Фильм художественный", "%ХУДОЖЕСТВЕННЫЙ%ФИЛЬМ%", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Like(Utf8ToCp1251(c.value), Utf8ToCp1251(c.pattern)), c.match)
        << c.value << " LIKE " << c.pattern;
}

}  // namespace
}  // namespace zlt

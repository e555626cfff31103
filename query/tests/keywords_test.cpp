// The keyword registry: the stored tables, the name stack, the quote
// character, and the fatal end for a missing table.
#include "query/keywords.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "query/keyword_store.h"

namespace zlt {
namespace {

using Words = std::vector<std::string>;

// Tests the keyword registry. Stored tables are found by exact name and parsed from a resource of
// NUL-terminated words. One active table and a quote character are held as global state, with a
// stack of earlier table names: LoadKeywords pushes onto it, RestoreKeywords pops from it, and
// KeywordScope sets both table and quote for its lifetime. The tests share that state, so each one
// must leave DEFAULT active with an empty stack and the quote '\''; the start-state test depends
// on this.
TEST(KeywordStore, TablesInStoredOrder) {
  EXPECT_EQ(ParseKeywordResource(*FindKeywordResource("DEFAULT")), Words{});
  EXPECT_EQ(ParseKeywordResource(*FindKeywordResource("QDBOQL")),
            (Words{"all", "and", "any", "as", "distinct", "exists", "false", "for", "from", "in",
                   "not", "or", "select", "true", "where"}));
  EXPECT_EQ(ParseKeywordResource(*FindKeywordResource("QDBSQL")),
            (Words{"all", "and", "any", "false", "field", "from", "not", "or", "select", "true",
                   "where"}));
  // Table names match case-sensitively, and KEYWORDS, though it appears in the error text, is not
  // a table.
  EXPECT_FALSE(FindKeywordResource("qdboql"));
  EXPECT_FALSE(FindKeywordResource("KEYWORDS"));
}

TEST(KeywordStore, ResourceForm) {
  using namespace std::string_view_literals;
  // A '#' at the start of a word ends the table, so "d" after it is never read.
  EXPECT_EQ(ParseKeywordResource("a\0bc\0#d\0"sv), (Words{"a", "bc"}));
  // A word needs its terminating NUL; "b" runs into '#' and the end without one, so it is dropped.
  EXPECT_EQ(ParseKeywordResource("a\0b#"sv), (Words{"a"}));
  // Two NULs in a row keep an empty word.
  EXPECT_EQ(ParseKeywordResource("a\0\0#"sv), (Words{"a", ""}));
  EXPECT_EQ(ParseKeywordResource("a\0b"sv), (Words{"a"}));  // no "#": stops at the end
}

TEST(Keywords, StartsWithTheEmptyDefaultTable) {
  EXPECT_EQ(ActiveKeywordTable(), "DEFAULT");
  EXPECT_EQ(ActiveKeywords(), Words{});
  EXPECT_EQ(KeywordNameStack(), Words{});
  EXPECT_EQ(KeywordIndex("select"), -1);
  EXPECT_EQ(QuoteChar(), '\'');
}

TEST(Keywords, NameStack) {
  LoadKeywords("QDBOQL");
  // A name equal to the active one is neither pushed nor reloaded.
  LoadKeywords("QDBOQL");  // same name: nothing pushed
  EXPECT_EQ(KeywordNameStack(), Words{"DEFAULT"});
  LoadKeywords("QDBSQL");
  EXPECT_EQ(KeywordNameStack(), (Words{"DEFAULT", "QDBOQL"}));
  // Indexes are positions in the stored order: "field" is the fifth QDBSQL word.
  EXPECT_EQ(KeywordIndex("field"), 4);
  RestoreKeywords();
  EXPECT_EQ(ActiveKeywordTable(), "QDBOQL");
  EXPECT_EQ(KeywordIndex("field"), -1);
  // "distinct" is the fifth QDBOQL word, and "field" is gone with QDBSQL.
  EXPECT_EQ(KeywordIndex("distinct"), 4);
  RestoreKeywords();
  EXPECT_EQ(ActiveKeywordTable(), "DEFAULT");
  RestoreKeywords();  // empty stack: nothing happens
  EXPECT_EQ(ActiveKeywordTable(), "DEFAULT");
  EXPECT_EQ(ActiveKeywords(), Words{});
}

TEST(Keywords, LookupIgnoresLetterCase) {
  // The scope loads QDBOQL and sets '"' as the quote until it is destroyed.
  KeywordScope scope("QDBOQL", '"');
  EXPECT_EQ(KeywordIndex("all"), 0);
  // "where" is the last of the 15 QDBOQL words, so its index is 14 in any letter case.
  EXPECT_EQ(KeywordIndex("WHERE"), 14);
  EXPECT_EQ(KeywordIndex("wHeRe"), 14);
  // Only whole words match; prefixes and extensions give -1.
  EXPECT_EQ(KeywordIndex("wher"), -1);
  EXPECT_EQ(KeywordIndex("where_"), -1);
  EXPECT_EQ(KeywordIndex(""), -1);
}

// The scope's destructor runs during unwinding, which restores both the table and the quote and
// empties the stack.
TEST(Keywords, ScopeRestoresTableAndQuoteOnError) {
  SetQuoteChar('\'');
  try {
    KeywordScope scope("QDBOQL", '"');
    EXPECT_EQ(QuoteChar(), '"');
    EXPECT_EQ(ActiveKeywordTable(), "QDBOQL");
    throw std::runtime_error("query failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(QuoteChar(), '\'');
  EXPECT_EQ(ActiveKeywordTable(), "DEFAULT");
  EXPECT_EQ(KeywordNameStack(), Words{});
}

TEST(KeywordsDeathTest, MissingTableEndsTheProgram) {
  // The threadsafe style re-runs only this test in a child process, so the exit does not end the
  // suite.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A missing table writes this message and exits with code 1 instead of throwing.
  EXPECT_EXIT(LoadKeywords("QDBXQL"), ::testing::ExitedWithCode(1),
              "MB_Lex Error: KEYWORDS \"QDBXQL\" not founded");
}

}  // namespace
}  // namespace zlt

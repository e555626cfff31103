#pragma once
// The process-wide keyword registry and quote character of the query
// scanner. Which words are keywords is not built into the scanner: each
// query processor makes its table active for one query and puts the earlier
// one back afterwards (KeywordScope does both, with the quote character).
//
// At start the active table is "DEFAULT", which holds no words, and the
// quote character is the apostrophe.
//
// Thread-safety: every call is atomic (one mutex guards the registry), but
// the active table and the quote character are shared by the whole process:
// two queries switching them at the same time see each other's settings.
// Queries are scanned one at a time, on the thread that owns the database.

#include <string>
#include <string_view>
#include <vector>

namespace zlt {

// Makes the stored table `name` active: when the active table has another
// name, that name is pushed on the name stack first (so loading the same
// table twice pushes once). A table missing from the store is a fault of
// the program: the engine hook shows "KEYWORDS \"<name>\" not founded"
// (caption "MB_Lex Error", error) and the process exits at once with
// status 1.
void LoadKeywords(std::string_view name);

// Pops the last pushed name and makes it active again; nothing when the
// name stack is empty.
void RestoreKeywords();

// The index (from 0) of `word` in the active table, or -1. Both sides are
// upper-cased by the Windows-1251 rules, and only their first 63 characters
// are compared.
int KeywordIndex(std::string_view word);

// The active table's name and words; the names below it on the stack,
// oldest first.
std::string ActiveKeywordTable();
std::vector<std::string> ActiveKeywords();
std::vector<std::string> KeywordNameStack();

// The byte that opens and closes a string in queries: "'" (39) at start;
// OQL uses '"' (34).
char QuoteChar();
void SetQuoteChar(char quote);

// For one query: LoadKeywords(table) and the quote character set to
// `quote`; the destructor restores the earlier quote character and calls
// RestoreKeywords, also when an error ends the query.
class KeywordScope {
 public:
  KeywordScope(std::string_view table, char quote);
  ~KeywordScope();
  KeywordScope(const KeywordScope&) = delete;
  KeywordScope& operator=(const KeywordScope&) = delete;

 private:
  char saved_quote_;
};

}  // namespace zlt

/*
 * Keeps the process-wide active keyword table behind one mutex. LoadKeywords switches tables and
 * pushes the previous name on a stack, RestoreKeywords returns to it, and KeywordIndex maps a word
 * to its position in the active table. The quote character is kept alongside. KeywordScope pairs
 * these calls so a table and quote hold for one scope and are then put back.
 */
#include "query/keywords.h"

#include <cstdlib>
#include <mutex>

#include "base/cp1251.h"
#include "engine/engine_hook.h"
#include "query/keyword_store.h"

namespace zlt {
namespace {

// Words are compared on this many leading characters.
constexpr size_t kKeywordSignificant = 63;

struct Registry {
  std::mutex mu;
  // Protected by mu.
  std::string active_name = "DEFAULT";
  std::vector<std::string> words;        // as stored
  std::vector<std::string> upper_words;  // upper case, cut to kKeywordSignificant
  std::vector<std::string> name_stack;
  char quote = '\'';
};

Registry& Reg() {
  // Never destroyed: scanners may still run from static destructors.
  static Registry* registry = new Registry;
  return *registry;
}

std::string Significant(std::string_view word) {
  // Only the first 63 characters are uppercased and kept, so words that differ only after them get
  // the same index.
  return UpperCase(word.substr(0, kKeywordSignificant));
}

// The words of a stored table; a missing table ends the process.
std::vector<std::string> ReadTable(std::string_view name) {
  std::optional<std::string_view> bytes = FindKeywordResource(name);
  if (!bytes) {
    GetEngineHook().ShowMessage("MB_Lex Error",
                                "KEYWORDS \"" + std::string(name) + "\" not founded",
                                EngineMessageKind::Error);
    // _Exit ends the process at once, running no destructors or atexit handlers.
    std::_Exit(1);
  }
  return ParseKeywordResource(*bytes);
}

// Requires reg.mu held.
void Install(Registry& reg, std::vector<std::string> words) {
  reg.upper_words.clear();
  for (const std::string& w : words) reg.upper_words.push_back(Significant(w));
  reg.words = std::move(words);
}

}  // namespace

void LoadKeywords(std::string_view name) {
  // The table is read before the lock is taken, so an unknown name never changes the registry.
  std::vector<std::string> words = ReadTable(name);
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  // Loading the already active name replaces its words but pushes nothing, so the next
  // RestoreKeywords goes back to the name before it.
  if (reg.active_name != name) {
    reg.name_stack.push_back(reg.active_name);
    reg.active_name = std::string(name);
  }
  Install(reg, std::move(words));
}

void RestoreKeywords() {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  // With no saved name, the active table stays as it is.
  if (reg.name_stack.empty()) return;
  reg.active_name = std::move(reg.name_stack.back());
  reg.name_stack.pop_back();
  // The name was loaded before, so the table exists.
  Install(reg, ParseKeywordResource(FindKeywordResource(reg.active_name).value_or("#")));
}

int KeywordIndex(std::string_view word) {
  std::string key = Significant(word);
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  // The match is case-insensitive through the uppercased copies, and the index is the word's
  // stored position.
  for (size_t i = 0; i < reg.upper_words.size(); ++i)
    if (reg.upper_words[i] == key) return int(i);
  return -1;
}

std::string ActiveKeywordTable() {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  return reg.active_name;
}

std::vector<std::string> ActiveKeywords() {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  return reg.words;
}

std::vector<std::string> KeywordNameStack() {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  return reg.name_stack;
}

char QuoteChar() {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  return reg.quote;
}

void SetQuoteChar(char quote) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  reg.quote = quote;
}

// The quote is saved before the table is loaded, and the destructor restores both in reverse
// order.
KeywordScope::KeywordScope(std::string_view table, char quote) : saved_quote_(QuoteChar()) {
  LoadKeywords(table);
  SetQuoteChar(quote);
}

KeywordScope::~KeywordScope() {
  SetQuoteChar(saved_quote_);
  RestoreKeywords();
}

}  // namespace zlt

/*
 * Holds the built-in keyword tables by name as NUL-separated, "#"-terminated byte strings and
 * splits such a string into words, whose positions become keyword indices.
 */
#include "query/keyword_store.h"

#include <array>

namespace zlt {
namespace {

using namespace std::string_view_literals;

struct KeywordResource {
  std::string_view name;
  std::string_view bytes;
};

// Word order is the keyword index the parsers see; do not reorder.
constexpr std::array kResources{
    KeywordResource{"DEFAULT"sv, "#"sv},
    KeywordResource{"QDBOQL"sv,
                    "all\0and\0any\0as\0distinct\0exists\0false\0for\0from\0in\0not\0or\0"
                    "select\0true\0where\0#"sv},
    KeywordResource{"QDBSQL"sv,
                    "all\0and\0any\0false\0field\0from\0not\0or\0select\0true\0where\0#"sv},
};

}  // namespace

std::optional<std::string_view> FindKeywordResource(std::string_view name) {
  // A linear search over the tables; names must match exactly, case included.
  for (const KeywordResource& r : kResources)
    if (r.name == name) return r.bytes;
  return std::nullopt;
}

std::vector<std::string> ParseKeywordResource(std::string_view bytes) {
  std::vector<std::string> words;
  std::string word;
  for (char c : bytes) {
    if (c == '#') break;
    if (c == '\0') {
      // The word is moved out and then cleared, so the next word starts empty.
      words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  return words;
}

}  // namespace zlt

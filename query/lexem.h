#pragma once
// The units the query scanner works in: one input character with its class
// (TSymbol) and one lexeme (TLexem). Texts are Windows-1251 bytes.

#include <cstdint>
#include <string>

namespace zlt {

// The class of one input character. Bytes above 127 (Cyrillic letters
// included) are kOther: names in queries are Latin.
enum class SymbolClass : uint8_t {
  kEndOfLine,   // 0 (NUL), 13 (CR), and an LF that does not follow a CR
  kEndOfText,   // 26
  kBlank,       // space, tab
  kDigit,       // 0-9
  kLetter,      // A-Z a-z
  kUnderscore,  // _
  kOther,
};

struct TSymbol {
  SymbolClass cls = SymbolClass::kBlank;
  char ch = ' ';
};

enum class LexKind : uint8_t {
  kNone,            // a character that starts no lexeme (text: that character); also an empty slot
  kKeyword,         // a word of the active keyword table; text in upper case
  kIdentifier,      // any other word, as typed
  kIndexedName,     // a word followed (after optional blanks) by "["
  kQualifiedStart,  // a word followed (after optional blanks) by "." but not ".."
  kReal,            // digits with "." and/or an exponent, as typed
  kInteger,         // digits as typed, or "$" and letters/digits
  kString,          // the characters between the quotes
  kDate,            // date'...': the characters between the apostrophes
  kDateTime,        // datetime'...' or timestamp'...'
  kApostrophe,      // "'" while it is not the quote character
  kEndOfText,       // empty text
  // Symbols; the text is the symbol as typed.
  kLParen,        // (
  kRParen,        // )
  kLBracket,      // [
  kRBracket,      // ]
  kLBrace,        // {
  kRBrace,        // }
  kComma,         // ,
  kSemicolon,     // ;
  kColon,         // :
  kAssign,        // :=
  kDefine,        // ::=
  kDot,           // .
  kRange,         // ..
  kPlus,          // +
  kMinus,         // -
  kStar,          // *
  kPower,         // **
  kSlash,         // /
  kEqual,         // =
  kDoubleEqual,   // ==
  kArrow,         // =>
  kLess,          // <
  kLessEqual,     // <=
  kNotEqual,      // <> and /=
  kGreater,       // >
  kGreaterEqual,  // >=
  kExclam,        // !
  kExclamEqual,   // !=
  kCaret,         // ^
  kQuestion,      // ?
  kBar,           // |
};

// The longest text a lexeme carries; longer words and numbers are cut to it.
constexpr size_t kMaxLexemText = 255;

struct TLexem {
  LexKind kind = LexKind::kNone;
  // Keyword: the word's index in the active table (from 0). Any other
  // word: -1. Every other lexeme: 0.
  int32_t keyword = 0;
  std::string text;
  // 1-based offset in the input of the first character; -1 in a cleared slot.
  int32_t position = -1;
};

}  // namespace zlt

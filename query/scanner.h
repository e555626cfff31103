#pragma once
// The query scanner: turns a query text (Windows-1251) into lexemes.
//
// Lexical rules (the words that are keywords come from the active keyword
// table, the string quote from QuoteChar(), see keywords.h):
//   word        [A-Za-z_][A-Za-z0-9_]*  -> keyword, or (not a keyword)
//               qualified-name start when "." follows after optional blanks
//               (an identifier when that "." is the start of ".."), indexed
//               name when "[" follows, else identifier
//   date'...'   date literal; datetime'...' and timestamp'...' date-time
//               literals. The words are lower case only and the apostrophe
//               must follow directly. A literal without its closing
//               apostrophe runs to the end of the text and comes back as a
//               kNone lexeme whose text is the word, "'" and what followed.
//   number      digits ["." digits] [("E"|"e") [sign|digit] digits]; with a
//               "." or an exponent it is real. "1..5" is 1, "..", 5.
//               "1.5.3" is the real 1.5, ".", the integer 3.
//   $hex        "$" and letters/digits: an integer lexeme whose text keeps
//               the "$" (a lone "$" is kNone)
//   string      quote ... quote, no escapes, at most 255 characters: the
//               character after the 255th is dropped as if it closed the
//               string; an unclosed string ends at the end of the text
//   symbols     greedy: ::= := : .. . ** * /= / => == = <= <> < >= > != !
//               and ( ) [ ] { } , ; + - ^ ? |
//   comment     "--" to the end of the line
//   the other quote: "'" gives kApostrophe, '"' gives kNone; every other
//   character that starts nothing gives kNone carrying that character.
// Ends of line are CR, NUL, and an LF that does not follow a CR (an LF after
// a CR belongs to that line end and is skipped). Byte 26 ends the text.
//
// A scanner is used by one thread at a time.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "query/lexem.h"

namespace zlt {

class TScaner {
 public:
  // Only option 0 is defined: the behaviour described above.
  explicit TScaner(uint16_t options = 0);
  virtual ~TScaner();
  TScaner(const TScaner&) = delete;
  TScaner& operator=(const TScaner&) = delete;

  // Line 1, column 0, empty line text, position 0, push-back stack emptied,
  // current lexeme cleared; the next NextLexem reads a fresh character.
  virtual void Restart();

  // Makes sure there is a current lexeme: keeps the one in the slot, else
  // pops the push-back stack, else scans one.
  void NextLexem();
  // ClearLexem, then NextLexem.
  void Advance();
  // Empties the slot (kind kNone, index 0, empty text, position -1).
  void ClearLexem();
  // Pushes the current lexeme (or `lexem`) on the push-back stack, last in
  // first out, and empties the slot.
  void PushBack();
  void PushBack(TLexem lexem);

  // The lexeme in the slot (kind kNone, position -1 when the slot is empty).
  const TLexem& lexem() const { return lexem_; }
  bool has_lexem() const { return has_lexem_; }
  std::string UpperText() const;

  // Reads `name { "." name }` from the current lexeme on, a name being an
  // identifier or a qualified-name start. A lone identifier is taken and
  // the slot emptied; otherwise the lexeme after the last name is left
  // current. A missing name raises "Invalid qualified name" (RaiseScanError).
  std::vector<std::string> ReadQualifiedName();

  // Called each time an end-of-line character is read.
  void SetEndOfLineCallback(std::function<void()> callback) { on_end_of_line_ = std::move(callback); }

  uint16_t options() const { return options_; }
  int32_t position() const { return position_; }  // characters consumed so far
  int line() const { return line_; }               // from 1
  int lexem_line() const { return lexem_line_; }   // line of the current lexeme's start
  int column() const { return column_; }
  const std::string& line_text() const { return line_text_; }
  int blanks() const { return blanks_; }  // blanks skipped before the current lexeme

 protected:
  // The next input character, or 26 at the end (then without advancing).
  // Implementations advance the position counter with each character.
  virtual char ReadChar() = 0;
  void CountChar() { ++position_; }

 private:
  void NextChar();
  TLexem ScanLexem();
  void ScanWord(TLexem& lx);
  void ScanNumber(TLexem& lx);
  void ScanDateLiteral(TLexem& lx, LexKind kind);
  // False for "--": the comment has been skipped and scanning starts over.
  bool ScanSymbol(TLexem& lx);
  void Append(std::string& text, char c) const;
  bool Is(char c) const { return sym_.ch == c && sym_.cls != SymbolClass::kEndOfText; }

  uint16_t options_;
  TLexem lexem_;
  bool has_lexem_ = false;
  TSymbol sym_;
  bool sym_consumed_ = true;  // the next scan reads a fresh character first
  bool after_cr_ = false;     // the last character read was CR
  std::vector<TLexem> pushed_;
  int blanks_ = 0;
  int32_t position_ = 0;
  int line_ = 1;
  int lexem_line_ = 1;
  int column_ = 0;
  std::string line_text_;
  std::function<void()> on_end_of_line_;
};

// Scans an in-memory text.
class TStringScaner : public TScaner {
 public:
  explicit TStringScaner(uint16_t options = 0) : TScaner(options) {}
  // Installs a new text and restarts.
  void SetText(std::string text);
  const std::string& text() const { return text_; }
  void Restart() override;

 protected:
  char ReadChar() override;

 private:
  std::string text_;
  size_t offset_ = 0;
};

// Raises the scan error n: 1 "Invalid lexem", 2 "Invalid qualified name"
// (any other n: "Scan error <n>"). The exception comes from the installed
// raiser; by default it is std::runtime_error.
[[noreturn]] void RaiseScanError(int n);

// Installs the process-wide raiser used by RaiseScanError; it must throw.
// An empty function restores the default.
using ScanErrorRaiser = std::function<void(const std::string& message)>;
void SetScanErrorRaiser(ScanErrorRaiser raiser);

}  // namespace zlt

/*
 * Turns a character stream into lexemes. NextChar pulls characters from the subclass's ReadChar,
 * folds CR LF into one line end, classifies each character, and tracks line, column and line text.
 * ScanLexem skips blanks and line ends, then hands the first character to ScanWord, ScanNumber or
 * ScanSymbol. sym_ holds the one character already read ahead. Lookahead that produces a second
 * lexeme goes on pushed_, which NextLexem drains last-in first-out before scanning again, so push
 * order decides output order. Scan errors go through one process-wide raiser guarded by raiser_mu.
 */
#include "query/scanner.h"

#include <mutex>
#include <stdexcept>

#include "base/cp1251.h"
#include "query/keywords.h"

namespace zlt {
namespace {

constexpr char kEndOfTextChar = 26;

SymbolClass Classify(unsigned char c) {
  if (c == 0 || c == 13 || c == 10) return SymbolClass::kEndOfLine;
  if (c == 26) return SymbolClass::kEndOfText;
  if (c == ' ' || c == 9) return SymbolClass::kBlank;
  if (c >= '0' && c <= '9') return SymbolClass::kDigit;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return SymbolClass::kLetter;
  if (c == '_') return SymbolClass::kUnderscore;
  return SymbolClass::kOther;
}

bool IsWordChar(SymbolClass c) {
  return c == SymbolClass::kLetter || c == SymbolClass::kDigit || c == SymbolClass::kUnderscore;
}

TLexem MakeLexem(LexKind kind, std::string text, int32_t position) {
  TLexem lx;
  lx.kind = kind;
  lx.text = std::move(text);
  lx.position = position;
  return lx;
}

std::mutex raiser_mu;
ScanErrorRaiser& Raiser() {
  // Allocated on first use and never deleted, so no destructor runs for it at exit. Raiser()
  // itself does not lock: every caller takes raiser_mu first.
  static ScanErrorRaiser* raiser = new ScanErrorRaiser;  // protected by raiser_mu
  return *raiser;
}

}  // namespace

TScaner::TScaner(uint16_t options) : options_(options) {}

TScaner::~TScaner() = default;

void TScaner::Restart() {
  line_ = 1;
  lexem_line_ = 1;
  column_ = 0;
  line_text_.clear();
  position_ = 0;
  blanks_ = 0;
  pushed_.clear();
  ClearLexem();
  sym_ = TSymbol{};
  // Without these two resets, the next scan would reuse a lookahead character from the old text,
  // or skip an LF at the start of the new one as if it followed a CR.
  sym_consumed_ = true;
  after_cr_ = false;
}

void TScaner::NextLexem() {
  // A lexeme already in the slot is kept, so repeated calls do not advance. Only ClearLexem,
  // Advance or PushBack let the next call move on.
  if (has_lexem_) return;
  if (!pushed_.empty()) {
    lexem_ = std::move(pushed_.back());
    pushed_.pop_back();
  } else {
    lexem_ = ScanLexem();
  }
  has_lexem_ = true;
}

void TScaner::Advance() {
  ClearLexem();
  NextLexem();
}

void TScaner::ClearLexem() {
  lexem_ = TLexem{};
  has_lexem_ = false;
}

void TScaner::PushBack() {
  pushed_.push_back(lexem_);
  ClearLexem();
}

void TScaner::PushBack(TLexem lexem) {
  pushed_.push_back(std::move(lexem));
  ClearLexem();
}

std::string TScaner::UpperText() const { return UpperCase(lexem_.text); }

// For "a.b.c" the scanner yields kQualifiedStart "a", kDot, kQualifiedStart "b", kDot, kIdentifier
// "c". Each Advance pairs a dot with a name, and the loop ends on the first lexeme that is not a
// dot. That lexeme stays current, unlike the lone-identifier case, which empties the slot.
std::vector<std::string> TScaner::ReadQualifiedName() {
  std::vector<std::string> names;
  NextLexem();
  if (lexem_.kind == LexKind::kIdentifier) {
    names.push_back(lexem_.text);
    ClearLexem();
    return names;
  }
  // RaiseScanError does not return, so only a qualified start gets past here.
  if (lexem_.kind != LexKind::kQualifiedStart) RaiseScanError(2);
  names.push_back(lexem_.text);
  for (;;) {
    Advance();
    if (lexem_.kind != LexKind::kDot) return names;
    Advance();
    if (lexem_.kind != LexKind::kIdentifier && lexem_.kind != LexKind::kQualifiedStart)
      RaiseScanError(2);
    names.push_back(lexem_.text);
  }
}

void TScaner::NextChar() {
  for (;;) {
    char c = ReadChar();
    // after_cr_ is updated before the skip. In CR LF LF, the first LF is dropped and the second
    // counts as its own line end.
    bool lf_after_cr = c == 10 && after_cr_;
    after_cr_ = c == 13;
    if (lf_after_cr) continue;  // CR LF is one end of line
    sym_.ch = c;
    sym_.cls = Classify(static_cast<unsigned char>(c));
    if (sym_.cls == SymbolClass::kEndOfLine) {
      // The callback runs before line_ and line_text_ move to the new line, so it still sees the
      // finished line.
      if (on_end_of_line_) on_end_of_line_();
      ++line_;
      line_text_.clear();
      column_ = 0;
    } else if (sym_.cls != SymbolClass::kEndOfText) {
      line_text_ += c;
    }
    ++column_;
    return;
  }
}

void TScaner::Append(std::string& text, char c) const {
  // Characters past kMaxLexemText are still consumed but dropped. An overlong word therefore stays
  // one truncated lexeme.
  if (text.size() < kMaxLexemText) text += c;
}

TLexem TScaner::ScanLexem() {
  for (;;) {
    // Word, number and most symbol scans stop with the character that ended them already in sym_.
    // Only end of text marks it consumed.
    if (sym_consumed_) {
      NextChar();
      sym_consumed_ = false;
    }
    // Only blanks are counted: line ends skipped between lexemes do not add to blanks_.
    blanks_ = 0;
    while (sym_.cls == SymbolClass::kBlank || sym_.cls == SymbolClass::kEndOfLine) {
      if (sym_.cls == SymbolClass::kBlank) ++blanks_;
      NextChar();
    }
    TLexem lx;
    // position_ already counts the lookahead character, so this is the 1-based offset of the
    // lexeme's first character. In "  x" the x is read third, giving position 3.
    lx.position = position_;
    lexem_line_ = line_;
    switch (sym_.cls) {
      case SymbolClass::kEndOfText:
        lx.kind = LexKind::kEndOfText;
        sym_consumed_ = true;
        return lx;
      case SymbolClass::kDigit:
        ScanNumber(lx);
        return lx;
      case SymbolClass::kLetter:
      case SymbolClass::kUnderscore:
        ScanWord(lx);
        return lx;
      default:
        if (ScanSymbol(lx)) return lx;
        // A "--" comment leaves sym_ on the line end, which the blank-skipping loop then consumes.
        break;  // a comment was skipped
    }
  }
}

void TScaner::ScanWord(TLexem& lx) {
  std::string text;
  while (IsWordChar(sym_.cls)) {
    Append(text, sym_.ch);
    NextChar();
  }
  // A negative index means the word is not a keyword. Keywords are stored upper-cased, while
  // identifiers keep their case.
  int index = KeywordIndex(text);
  if (index >= 0) {
    lx.kind = LexKind::kKeyword;
    lx.keyword = index;
    lx.text = UpperCase(text);
    return;
  }
  lx.keyword = -1;
  lx.kind = LexKind::kIdentifier;
  // These blanks are consumed even when neither "." nor "[" follows. They are then not counted in
  // the next lexeme's blanks_.
  if (sym_.cls == SymbolClass::kBlank) {
    while (sym_.cls == SymbolClass::kBlank) NextChar();
    if (Is('.')) lx.kind = LexKind::kQualifiedStart;
    else if (Is('[')) lx.kind = LexKind::kIndexedName;
  } else if (Is('.')) {
    lx.kind = LexKind::kQualifiedStart;
  } else if (Is('[')) {
    lx.kind = LexKind::kIndexedName;
  } else if (Is('\'') && (text == "date" || text == "datetime" || text == "timestamp")) {
    lx.text = std::move(text);
    ScanDateLiteral(lx, lx.text == "date" ? LexKind::kDate : LexKind::kDateTime);
    return;
  }
  lx.text = std::move(text);
  if (lx.kind == LexKind::kQualifiedStart) {
    // "a..b" is a range of two identifiers. The lexeme after the word starts
    // at the "." here, so scanning it cannot recurse into this lookahead.
    const int line = lexem_line_, blanks = blanks_;
    // Scanning the following lexeme now overwrites lexem_line_ and blanks_, so both are restored.
    // Pushing it makes NextLexem return it right after this word. For "a..b" it is kRange and "a"
    // becomes a plain identifier; for "a.b" it is kDot and "a" stays a qualified start.
    TLexem next = ScanLexem();
    lexem_line_ = line;
    blanks_ = blanks;
    if (next.kind == LexKind::kRange) lx.kind = LexKind::kIdentifier;
    pushed_.push_back(std::move(next));
  }
}

// On entry sym_ is the opening apostrophe. The text between the apostrophes is kept as it stands,
// and its format is not checked here: date'x' gives kDate with text "x".
void TScaner::ScanDateLiteral(TLexem& lx, LexKind kind) {
  std::string word = lx.text;
  NextChar();  // the opening apostrophe
  std::string text;
  while (sym_.cls != SymbolClass::kEndOfText && sym_.ch != '\'') {
    Append(text, sym_.ch);
    NextChar();
  }
  if (sym_.cls == SymbolClass::kEndOfText) {
    // Unclosed: report the whole rest of the text as one bad lexeme.
    lx.kind = LexKind::kNone;
    lx.keyword = 0;
    // The limit covers the word and the apostrophe too, not just the literal's text.
    lx.text = (word + "'" + text).substr(0, kMaxLexemText);
    return;
  }
  NextChar();  // the closing apostrophe
  lx.kind = kind;
  lx.keyword = 0;
  lx.text = std::move(text);
}

void TScaner::ScanNumber(TLexem& lx) {
  lx.kind = LexKind::kInteger;
  std::string text;
  while (sym_.cls == SymbolClass::kDigit) {
    Append(text, sym_.ch);
    NextChar();
  }
  if (Is('.')) {
    // dot_position is the 1-based offset of the first dot. In "1..5", "1" is read first and "."
    // second, so the range lexeme gets position 2.
    int32_t dot_position = position_;
    NextChar();
    if (Is('.')) {
      // "1..5": the number ends before the range, which comes next.
      NextChar();
      // Pushed before the number returns, so NextLexem hands out the range right after the number.
      pushed_.push_back(MakeLexem(LexKind::kRange, "..", dot_position));
      lx.text = std::move(text);
      return;
    }
    lx.kind = LexKind::kReal;
    Append(text, '.');
    while (sym_.cls == SymbolClass::kDigit) {
      Append(text, sym_.ch);
      NextChar();
    }
  }
  // The exponent mark is taken even with nothing after it: "2e" becomes the real lexeme "2e".
  if (Is('E') || Is('e')) {
    lx.kind = LexKind::kReal;
    Append(text, sym_.ch);
    NextChar();
    // Only one sign-or-digit character is taken here; any further digits follow in the loop below.
    if (Is('+') || Is('-') || sym_.cls == SymbolClass::kDigit) {
      Append(text, sym_.ch);
      NextChar();
    }
    while (sym_.cls == SymbolClass::kDigit) {
      Append(text, sym_.ch);
      NextChar();
    }
  }
  lx.text = std::move(text);
}

bool TScaner::ScanSymbol(TLexem& lx) {
  const char c = sym_.ch;
  // The quote test runs before the switch. When the quote is the apostrophe, the kApostrophe case
  // is never reached.
  const char quote = QuoteChar();
  auto one = [&](LexKind kind, const char* text) {
    lx.kind = kind;
    lx.text = text;
    NextChar();
    return true;
  };
  // Takes the first character, then the second when it is `second`.
  auto two = [&](char second, LexKind kind2, const char* text2) {
    // On a mismatch this returns false with the first character already consumed. `single` then
    // builds the lexeme from c and leaves the mismatching character in sym_.
    NextChar();
    if (!Is(second)) return false;
    lx.kind = kind2;
    lx.text = text2;
    NextChar();
    return true;
  };
  // Does not advance: sym_ already holds the character after the lexeme.
  auto single = [&](LexKind kind) {
    lx.kind = kind;
    lx.text = std::string(1, c);
    return true;
  };

  if (c == quote) {
    NextChar();
    std::string text;
    while (sym_.cls != SymbolClass::kEndOfText && sym_.ch != quote && text.size() < kMaxLexemText) {
      text += sym_.ch;
      NextChar();
    }
    // Consumes the closing quote, or drops the character after the 255th.
    if (sym_.cls != SymbolClass::kEndOfText) NextChar();
    lx.kind = LexKind::kString;
    lx.text = std::move(text);
    return true;
  }
  switch (c) {
    case '(': return one(LexKind::kLParen, "(");
    case ')': return one(LexKind::kRParen, ")");
    case '[': return one(LexKind::kLBracket, "[");
    case ']': return one(LexKind::kRBracket, "]");
    case '{': return one(LexKind::kLBrace, "{");
    case '}': return one(LexKind::kRBrace, "}");
    case ',': return one(LexKind::kComma, ",");
    case ';': return one(LexKind::kSemicolon, ";");
    case '+': return one(LexKind::kPlus, "+");
    case '^': return one(LexKind::kCaret, "^");
    case '?': return one(LexKind::kQuestion, "?");
    case '|': return one(LexKind::kBar, "|");
    case '\'': return one(LexKind::kApostrophe, "'");
    case '.': return two('.', LexKind::kRange, "..") || single(LexKind::kDot);
    case '*': return two('*', LexKind::kPower, "**") || single(LexKind::kStar);
    case '/': return two('=', LexKind::kNotEqual, "/=") || single(LexKind::kSlash);
    case '>': return two('=', LexKind::kGreaterEqual, ">=") || single(LexKind::kGreater);
    case '!': return two('=', LexKind::kExclamEqual, "!=") || single(LexKind::kExclam);
    case '<':
      NextChar();
      if (Is('=')) return one(LexKind::kLessEqual, "<=");
      if (Is('>')) return one(LexKind::kNotEqual, "<>");
      return single(LexKind::kLess);
    case '=':
      NextChar();
      if (Is('>')) return one(LexKind::kArrow, "=>");
      if (Is('=')) return one(LexKind::kDoubleEqual, "==");
      return single(LexKind::kEqual);
    case ':': {
      // first is the 1-based offset of the first colon, so first + 1 is the second colon's. That
      // second colon is pushed and comes out right after this one.
      int32_t first = position_;
      NextChar();
      if (Is('=')) return one(LexKind::kAssign, ":=");
      if (!Is(':')) return single(LexKind::kColon);
      NextChar();
      if (Is('=')) return one(LexKind::kDefine, "::=");
      // "::" without "=": two colons, the second next.
      pushed_.push_back(MakeLexem(LexKind::kColon, ":", first + 1));
      return single(LexKind::kColon);
    }
    case '-':
      NextChar();
      if (!Is('-')) return single(LexKind::kMinus);
      while (sym_.cls != SymbolClass::kEndOfLine && sym_.cls != SymbolClass::kEndOfText) NextChar();
      return false;
    case '$': {
      std::string text = "$";
      NextChar();
      while (sym_.cls == SymbolClass::kLetter || sym_.cls == SymbolClass::kDigit) {
        Append(text, sym_.ch);
        NextChar();
      }
      // Any letters are accepted, not just hexadecimal digits: "$zz" gives the integer lexeme
      // "$zz".
      lx.kind = text.size() > 1 ? LexKind::kInteger : LexKind::kNone;
      lx.text = std::move(text);
      return true;
    }
    default:
      // '"' under the apostrophe quote, and every other character that
      // starts no lexeme.
      return one(LexKind::kNone, std::string(1, c).c_str());
  }
}

char TStringScaner::ReadChar() {
  // At the end, neither offset_ nor position_ moves, so every later call returns 26 again.
  if (offset_ >= text_.size()) return kEndOfTextChar;
  CountChar();
  return text_[offset_++];
}

void TStringScaner::SetText(std::string text) {
  text_ = std::move(text);
  // Restart clears the line, position, lookahead and push-back state of any earlier text.
  Restart();
}

void TStringScaner::Restart() {
  TScaner::Restart();
  // The base class resets the counters first; the read offset then starts again at the text's
  // first byte.
  offset_ = 0;
}

void SetScanErrorRaiser(ScanErrorRaiser raiser) {
  std::lock_guard<std::mutex> lock(raiser_mu);
  Raiser() = std::move(raiser);
}

void RaiseScanError(int n) {
  std::string message = n == 1   ? "Invalid lexem"
                        : n == 2 ? "Invalid qualified name"
                                 : "Scan error " + std::to_string(n);
  ScanErrorRaiser raiser;
  {
    std::lock_guard<std::mutex> lock(raiser_mu);
    raiser = Raiser();
  }
  if (raiser) raiser(message);
  throw std::runtime_error(message);
}

}  // namespace zlt

// The query scanner: texts and the lexemes they scan to, under each keyword
// table and quote character; positions, lines, push-back and qualified
// names.
#include "query/scanner.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/cp1251.h"
#include "query/keywords.h"

namespace zlt {
namespace {

// One lexeme as "<kind>(<text>)"; symbols as their text alone.
std::string Describe(const TLexem& lx) {
  // Builds the tagged form from the scanner's text, so "Select" under QDBOQL prints as K(SELECT)
  // rather than as written.
  auto with = [&](const char* tag) { return std::string(tag) + "(" + lx.text + ")"; };
  // Kinds with a text of their own get a one-letter tag, and the apostrophe and the end have fixed
  // forms. Symbols fall to the default and show their text alone, as in "( Q(X) . I(dEnd) > ...".
  switch (lx.kind) {
    case LexKind::kNone: return with("?");
    case LexKind::kKeyword: return with("K");
    case LexKind::kIdentifier: return with("I");
    case LexKind::kIndexedName: return with("N");
    case LexKind::kQualifiedStart: return with("Q");
    case LexKind::kReal: return with("R");
    case LexKind::kInteger: return with("Z");
    case LexKind::kString: return with("S");
    case LexKind::kDate: return with("D");
    case LexKind::kDateTime: return with("T");
    case LexKind::kApostrophe: return "'";
    case LexKind::kEndOfText: return "$$";
    default: return lx.text;
  }
}

// Every lexeme up to the end of the text, space-separated, end excluded.
std::string ScanAll(const std::string& text) {
  TStringScaner sc;
  sc.SetText(text);
  std::string out;
  // If every lexeme takes at least one character, text.size() + 2 rounds reach the end. The bound
  // turns a scanner that stops advancing into a failed test instead of an endless loop.
  for (size_t guard = 0; guard <= text.size() + 1; ++guard) {
    sc.Advance();
    // The end lexeme is not written, so an empty text gives an empty string.
    if (sc.lexem().kind == LexKind::kEndOfText) return out;
    if (!out.empty()) out += ' ';
    out += Describe(sc.lexem());
  }
  // Reached only when the guard ran out before the end of the text.
  ADD_FAILURE() << "no end of text for: " << text;
  return out;
}

// One case: a keyword table name, the quote character, the text, and the expected Describe forms
// joined by spaces.
struct ScanCase {
  const char* table;
  char quote;
  std::string text;
  std::string lexemes;
};

class ScanTable : public ::testing::TestWithParam<ScanCase> {};

// With '"' as the quote, an apostrophe is a lexeme of its own unless it follows a lower-case
// literal word such as date. With the apostrophe as the quote, "'a''b'" scans as two strings, not
// as one string holding an apostrophe.
TEST_P(ScanTable, Lexemes) {
  const ScanCase& c = GetParam();
  // Puts the case's keyword table and quote character in force while it scans; the same text scans
  // differently under each, as "Select SELECT select" shows.
  KeywordScope scope(c.table, c.quote);
  EXPECT_EQ(ScanAll(c.text), c.lexemes) << c.text;
}

// Keyword table names as KeywordScope takes them.
const char kOql[] = "QDBOQL";
const char kSql[] = "QDBSQL";
const char kDefault[] = "DEFAULT";

// Under QDBOQL every letter case of a keyword scans as a keyword with upper-case text, and under
// DEFAULT the same words are identifiers. "1.5.3" takes the longest number, R(1.5), then the dot,
// then Z(3). A name directly before a dot is a qualified start, so "a.b.c" gives Q(a) . Q(b) .
// I(c), while "x..y" keeps I(x) because ".." is a range.
INSTANTIATE_TEST_SUITE_P(
    Queries, ScanTable,
    ::testing::Values(
        ScanCase{kOql, '"', "select X from List.X where (X.dEnd>datetime'14.12.2026 17:00:00')",
                 "K(SELECT) I(X) K(FROM) Q(List) . I(X) K(WHERE) ( Q(X) . I(dEnd) > "
                 "T(14.12.2026 17:00:00) )"},
        ScanCase{kOql, '"', "Select SELECT select", "K(SELECT) K(SELECT) K(SELECT)"},
        ScanCase{kDefault, '"', "Select SELECT select", "I(Select) I(SELECT) I(select)"},
        ScanCase{kSql, '\'', "field FIELD distinct", "K(FIELD) K(FIELD) I(distinct)"},
        ScanCase{kOql, '"', "this div mod if then else", "I(this) I(div) I(mod) I(if) I(then) I(else)"},
        // Literal words are lower case and take the apostrophe directly.
        ScanCase{kOql, '"', "DateTime'01.01.2000'", "I(DateTime) ' R(01.01) . Z(2000) '"},
        ScanCase{kOql, '"', "datetime '1'", "I(datetime) ' Z(1) '"},
        ScanCase{kSql, '\'', "datetime '01.01.2000'", "I(datetime) S(01.01.2000)"},
        ScanCase{kSql, '\'', "date'2026-12-14' timestamp'x y'", "D(2026-12-14) T(x y)"},
        ScanCase{kOql, '"', "date''", "D()"},
        // An unclosed literal stops at the end of the text.
        ScanCase{kOql, '"', "x>date'14.12", "I(x) > ?(date'14.12)"},
        ScanCase{kOql, '"', "datetime'", "?(datetime')"},
        // Qualified-name starts, indexed names and ranges.
        ScanCase{kOql, '"', "a . b", "Q(a) . I(b)"},
        ScanCase{kOql, '"', "a.b.c", "Q(a) . Q(b) . I(c)"},
        ScanCase{kOql, '"', "x..y", "I(x) .. I(y)"},
        ScanCase{kOql, '"', "x ..y", "I(x) .. I(y)"},
        ScanCase{kOql, '"', "m[1] m [2]", "N(m) [ Z(1) ] N(m) [ Z(2) ]"},
        ScanCase{kOql, '"', "from.x", "K(FROM) . I(x)"},
        // Numbers.
        ScanCase{kOql, '"', "1..5", "Z(1) .. Z(5)"},
        ScanCase{kOql, '"', "1.5 2e10 2E-3 2.e5 7.", "R(1.5) R(2e10) R(2E-3) R(2.e5) R(7.)"},
        ScanCase{kOql, '"', "1.5e+3x 12ab", "R(1.5e+3) I(x) Z(12) I(ab)"},
        ScanCase{kOql, '"', "1.5.3", "R(1.5) . Z(3)"},
        ScanCase{kOql, '"', "$1F $ff0 $ $", "Z($1F) Z($ff0) ?($) ?($)"},
        // Strings and the other quote.
        ScanCase{kOql, '"', "\"it's\" 'x'", "S(it's) ' I(x) '"},
        ScanCase{kSql, '\'', "'say \"hi\"' \"", "S(say \"hi\") ?(\")"},
        ScanCase{kSql, '\'', "'a''b'", "S(a) S(b)"},
        ScanCase{kSql, '\'', "'open", "S(open)"},
        ScanCase{kSql, '\'', "''", "S()"},
        // Comments run to the end of the line, whichever line end it has.
        ScanCase{kOql, '"', "a -- b c\r\nd", "I(a) I(d)"},
        ScanCase{kOql, '"', "a -- b c\nd", "I(a) I(d)"},
        ScanCase{kOql, '"', "a --", "I(a)"},
        ScanCase{kOql, '"', "a - -b", "I(a) - - I(b)"},
        // Characters that start nothing.
        ScanCase{kOql, '"', "a#b @", "I(a) ?(#) I(b) ?(@)"},
        ScanCase{kOql, '"', "a\tb\r\n\r\nc", "I(a) I(b) I(c)"},
        ScanCase{kOql, '"', "::x", ": : I(x)"},
        ScanCase{kOql, '"', "_a1 a_b", "I(_a1) I(a_b)"}));

// Cyrillic letters are not letters of query names.
TEST(Scanner, CyrillicBytesStartNothing) {
  // In code page 1251 the two letters are bytes above 127. Outside a string each scans as an
  // unknown lexeme one byte long, which is why the expectation slices cp byte by byte.
  KeywordScope scope(kOql, '"');
  std::string cp = Utf8ToCp1251("аб");
  EXPECT_EQ(ScanAll("x" + cp), "I(x) ?(" + cp.substr(0, 1) + ") ?(" + cp.substr(1, 1) + ")");
  // Inside a string they are kept.
  EXPECT_EQ(ScanAll("\"" + cp + "\""), "S(" + cp + ")");
}

// Greedy matching also splits "<<=" into "<" and "<=", "==>" into "==" and ">", and "..." into
// ".." and ".".
TEST(Scanner, SymbolsAreGreedy) {
  struct {
    const char* text;
    LexKind kind;
  } cases[] = {
      {"(", LexKind::kLParen},     {")", LexKind::kRParen},      {"[", LexKind::kLBracket},
      {"]", LexKind::kRBracket},   {"{", LexKind::kLBrace},      {"}", LexKind::kRBrace},
      {",", LexKind::kComma},      {";", LexKind::kSemicolon},   {":", LexKind::kColon},
      {":=", LexKind::kAssign},    {"::=", LexKind::kDefine},    {".", LexKind::kDot},
      {"..", LexKind::kRange},     {"+", LexKind::kPlus},        {"-", LexKind::kMinus},
      {"*", LexKind::kStar},       {"**", LexKind::kPower},      {"/", LexKind::kSlash},
      {"=", LexKind::kEqual},      {"==", LexKind::kDoubleEqual}, {"=>", LexKind::kArrow},
      {"<", LexKind::kLess},       {"<=", LexKind::kLessEqual},  {"<>", LexKind::kNotEqual},
      {"/=", LexKind::kNotEqual},  {">", LexKind::kGreater},     {">=", LexKind::kGreaterEqual},
      {"!", LexKind::kExclam},     {"!=", LexKind::kExclamEqual}, {"^", LexKind::kCaret},
      {"?", LexKind::kQuestion},   {"|", LexKind::kBar},
  };
  for (const auto& c : cases) {
    TStringScaner sc;
    // No symbol can continue with the trailing x, so each case checks that the symbol ends exactly
    // where its text ends and that scanning goes on right after it.
    sc.SetText(std::string(c.text) + "x");
    // NextLexem reads the first lexeme when none is current; Advance then moves past it.
    sc.NextLexem();
    EXPECT_EQ(sc.lexem().kind, c.kind) << c.text;
    EXPECT_EQ(sc.lexem().text, c.text);
    // Symbols carry keyword index 0, while an identifier carries -1.
    EXPECT_EQ(sc.lexem().keyword, 0);
    sc.Advance();
    EXPECT_EQ(sc.lexem().text, "x") << "after " << c.text;
  }
  // Longest first, then what remains: "***" is "**" and "*".
  EXPECT_EQ(ScanAll("*** <<= ==> ..."), "** * < <= == > .. .");
}

TEST(Scanner, KeywordIndexAndTextCase) {
  KeywordScope scope(kOql, '"');
  TStringScaner sc;
  sc.SetText("Where wherE x");
  sc.NextLexem();
  EXPECT_EQ(sc.lexem().kind, LexKind::kKeyword);
  // Both spellings give the same table index, and the keyword's text comes back in upper case
  // whatever case the source used.
  EXPECT_EQ(sc.lexem().keyword, 14);
  EXPECT_EQ(sc.lexem().text, "WHERE");
  sc.Advance();
  EXPECT_EQ(sc.lexem().keyword, 14);
  sc.Advance();
  EXPECT_EQ(sc.lexem().kind, LexKind::kIdentifier);
  // A name that is no keyword has index -1 and keeps its own case; UpperText gives its upper-case
  // form.
  EXPECT_EQ(sc.lexem().keyword, -1);
  EXPECT_EQ(sc.UpperText(), "X");
}

TEST(Scanner, PositionsAreOneBasedOffsets) {
  TStringScaner sc;
  // Worked positions: a at 1, 12 at 5 after two spaces, .. at 7, 5 at 9. Then "\r\n" takes 10 and
  // 11, a space 12, the quoted x one lexeme at 13, a space 16, and y at 17. The \r\n pair counts
  // as one line break.
  sc.SetText("ab  12..5\r\n 'x' y");
  std::vector<int> positions;
  std::vector<int> lines;
  for (sc.NextLexem(); sc.lexem().kind != LexKind::kEndOfText; sc.Advance()) {
    positions.push_back(sc.lexem().position);
    lines.push_back(sc.lexem_line());
  }
  // ab, 12, .., 5, 'x', y
  EXPECT_EQ(positions, (std::vector<int>{1, 5, 7, 9, 13, 17}));
  EXPECT_EQ(lines, (std::vector<int>{1, 1, 1, 1, 2, 2}));
}

TEST(Scanner, LongTextsAreCut) {
  // Makes the apostrophe the quote for the scans below, which select no table of their own; the
  // setting is not put back here.
  SetQuoteChar('\'');
  std::string body(300, 'a');
  body[255] = 'B';  // the 256th character is dropped
  body[256] = '+';
  // Worked cut: the first 255 a's become the string, and the 256th character, B, is dropped.
  // Scanning goes on at '+', the 43 a's at indices 257 to 299 form a name, and the closing
  // apostrophe opens a string that the end of the text leaves empty.
  EXPECT_EQ(ScanAll("'" + body + "'"),
            "S(" + std::string(255, 'a') + ") + I(" + std::string(43, 'a') + ") S()");
  const std::string word(300, 'w');
  // A 300-character word keeps 255 characters. Unlike the string, its other 45 are skipped rather
  // than scanned again, so Z(1) follows directly.
  EXPECT_EQ(ScanAll(word + " 1"), "I(" + std::string(255, 'w') + ") Z(1)");
}

TEST(Scanner, UnclosedDateLiteralNeverReadsPastTheText) {
  // The literal takes what is left and the end of the text stays the end
  // (a read past the text would show under the address sanitizer).
  TStringScaner sc;
  sc.SetText("date'01.01.2000");
  sc.NextLexem();
  // The unclosed literal is one unknown lexeme holding the whole rest of the text.
  EXPECT_EQ(sc.lexem().kind, LexKind::kNone);
  EXPECT_EQ(sc.lexem().text, "date'01.01.2000");
  sc.Advance();
  EXPECT_EQ(sc.lexem().kind, LexKind::kEndOfText);
  sc.Advance();
  EXPECT_EQ(sc.lexem().kind, LexKind::kEndOfText);  // stays at the end
}

TEST(Scanner, PushBackIsLastInFirstOut) {
  TStringScaner sc;
  sc.SetText("a b c");
  sc.NextLexem();
  TLexem a = sc.lexem();
  sc.Advance();
  EXPECT_EQ(sc.lexem().text, "b");
  // PushBack without an argument returns the current lexeme to the stack and leaves none current.
  sc.PushBack();  // b
  EXPECT_FALSE(sc.has_lexem());
  // The given lexeme goes on top of b, so it comes out first.
  sc.PushBack(a);
  sc.NextLexem();
  EXPECT_EQ(sc.lexem().text, "a");
  sc.NextLexem();  // a lexeme is current: nothing moves
  EXPECT_EQ(sc.lexem().text, "a");
  sc.Advance();
  EXPECT_EQ(sc.lexem().text, "b");
  sc.Advance();
  EXPECT_EQ(sc.lexem().text, "c");
  // ClearLexem drops the current lexeme, so its position reads -1; the next NextLexem scans on
  // past c to the end.
  sc.ClearLexem();
  EXPECT_EQ(sc.lexem().position, -1);
  sc.NextLexem();
  EXPECT_EQ(sc.lexem().kind, LexKind::kEndOfText);
}

TEST(Scanner, RestartAndNewText) {
  TStringScaner sc;
  sc.SetText("x\ry");
  sc.NextLexem();
  // The next Advance hands out a pushed lexeme before any more text is scanned.
  sc.PushBack(TLexem{LexKind::kComma, 0, ",", 1});
  sc.Advance();
  EXPECT_EQ(sc.lexem().kind, LexKind::kComma);
  sc.Advance();
  EXPECT_EQ(sc.lexem().text, "y");
  EXPECT_EQ(sc.line(), 2);
  sc.PushBack(TLexem{LexKind::kComma, 0, ",", 1});
  // SetText empties the push-back stack and starts positions and lines again at 1.
  sc.SetText("z");
  sc.NextLexem();
  EXPECT_EQ(sc.lexem().text, "z");  // the stack was emptied
  EXPECT_EQ(sc.lexem().position, 1);
  EXPECT_EQ(sc.line(), 1);
}

TEST(Scanner, EndOfLineCallbackAndLineText) {
  TStringScaner sc;
  int calls = 0;
  sc.SetEndOfLineCallback([&] { ++calls; });
  sc.SetText("a\r\nb\nc\rdd e");
  for (sc.NextLexem(); sc.lexem().kind != LexKind::kEndOfText; sc.Advance()) {
  }
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(sc.line(), 4);
  EXPECT_EQ(sc.line_text(), "dd e");
}

TEST(Scanner, ReadQualifiedName) {
  TStringScaner sc;
  sc.SetText("X.a.b > 1");
  // ReadQualifiedName takes name, dot, name and so on, and leaves the first lexeme after the last
  // name current.
  EXPECT_EQ(sc.ReadQualifiedName(), (std::vector<std::string>{"X", "a", "b"}));
  EXPECT_EQ(sc.lexem().kind, LexKind::kGreater);

  sc.SetText("X > 1");
  EXPECT_EQ(sc.ReadQualifiedName(), (std::vector<std::string>{"X"}));
  // With a single name, the lexeme after it is not current; the next NextLexem gives it.
  EXPECT_FALSE(sc.has_lexem());
  sc.NextLexem();
  EXPECT_EQ(sc.lexem().kind, LexKind::kGreater);

  // A dot must be followed by a name, and a number may not start one; a number, a bracket or a
  // second dot each raise the same message.
  for (const char* bad : {"X.1", "X.(", "1", "X. ."}) {
    sc.SetText(bad);
    try {
      sc.ReadQualifiedName();
      ADD_FAILURE() << bad;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Invalid qualified name") << bad;
    }
  }
}

// Derives from std::runtime_error, so a std::runtime_error handler also catches it; the test tells
// the raisers apart by the exact type.
struct CustomScanError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

TEST(Scanner, ScanErrorClassIsReplaceable) {
  try {
    // Code 1 raises "Invalid lexem" in the default class, a std::runtime_error.
    RaiseScanError(1);
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid lexem");
  }
  // A raiser replaces the exception class; the message still follows the code.
  SetScanErrorRaiser([](const std::string& m) { throw CustomScanError(m); });
  EXPECT_THROW(RaiseScanError(2), CustomScanError);
  // nullptr restores the default raiser.
  SetScanErrorRaiser(nullptr);
  try {
    RaiseScanError(2);
  } catch (const CustomScanError&) {
    ADD_FAILURE() << "default class not restored";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Invalid qualified name");
  }
}

}  // namespace
}  // namespace zlt

#pragma once
// TExpProcessor parses one expression from a scanner into a tree
// (exp_nodes.h), checking operand kinds as it builds it.
//
// Grammar, by the element each lexeme makes:
//   operand    literal (integer, real, string, date'..', datetime'..',
//              TRUE, FALSE), identifier (a variable of the current
//              resolver, else a function: name "(" arg { "," arg } ")",
//              no brackets when it has no parameters), qualified name
//              a.b.c (the resolver's FindPath)
//   operator   ** / * + - = <> /= < > <= >= NOT AND OR (keywords: the words
//              of the active keyword table); unary + and - only at the
//              start, after "(" and after a comparison; NOT always unary
//   end        any other keyword, "," "]" ";" "!" "=>" ".." "|", the end
//              of the text; ":=" with kEndAtAssign, "=" with kEndAtEqual;
//              ")" that closes no "(" with kEndAtUnbalancedParen
// The lexeme that ended the expression is left current in the scanner.
//
// Names are resolved by CurrentResolver() (exp_nodes.h), which the caller
// pushes before parsing. Nesting (brackets and calls together) is bounded
// by kMaxExpressionNesting, tree height by kMaxExpressionHeight.

#include <memory>
#include <string>
#include <vector>

#include "query/exp_nodes.h"
#include "query/lexem.h"

namespace zlt {

class TScaner;

constexpr int kMaxExpressionNesting = 256;

class TExpProcessor {
 public:
  enum Flags : unsigned {
    kEndAtUnbalancedParen = 1,  // argument lists, nested queries
    kEndAtAssign = 2,           // ":=" ends the expression
    kEndAtEqual = 4,            // "=" ends the expression
  };

  TExpProcessor();
  ~TExpProcessor();
  TExpProcessor(const TExpProcessor&) = delete;
  TExpProcessor& operator=(const TExpProcessor&) = delete;

  // The tree of the expression starting at the scanner's next lexeme, or
  // null; then ErrorText() holds the message, one of:
  //   "Invalid expression", "Impossible lexem => \"<text>\"",
  //   "Invalid brackets number", "Type mismatch",
  //   "Invalid actual parameters list", "Not enough actual parameters",
  //   "Too many actual parameters", "Invalid qualified identifier",
  //   "Invalid qualified identifier => \"a.b.c\"",
  //   "Integer constant too large => \"<text>\"",
  //   "Invalid literal \"<text>\"", "Expression nested too deeply",
  //   "Undeclared identifier: <name>" + '\0' + "<name>|".
  // Errors thrown by the scanner or the resolver pass through.
  std::unique_ptr<TExpression> Parse(TScaner& scanner, unsigned flags = 0);

  const std::string& ErrorText() const { return error_; }

 private:
  struct Element;

  explicit TExpProcessor(int nesting);

  std::unique_ptr<TExpression> ParseExpression();
  std::unique_ptr<TExpression> ReadOperand(const TLexem& lx);
  std::unique_ptr<TExpression> ReadName(const TLexem& lx);
  std::unique_ptr<TExpression> ReadQualifiedName(const TLexem& lx);
  ExpArguments ReadArguments(size_t count);
  void PushOperator(Element op);
  void CloseBracket();
  std::unique_ptr<TExpression> BuildTree();
  void CheckNesting() const;

  TScaner* scanner_ = nullptr;
  unsigned flags_ = 0;
  int nesting_ = 0;  // levels of the enclosing argument lists and brackets
  int depth_ = 0;    // open brackets of this expression
  std::string error_;
  // Keyword indices in the active table, -1 when absent.
  int kw_and_ = -1, kw_or_ = -1, kw_not_ = -1, kw_true_ = -1, kw_false_ = -1;
  std::vector<Element> output_;
  std::vector<Element> operators_;
};

}  // namespace zlt

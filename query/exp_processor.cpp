/*
 * Parses one expression in a single operator-precedence pass. ParseExpression classifies each
 * lexeme as an operand, operator, bracket or end. It appends operands to output_ and routes
 * operators through operators_ with PushOperator and CloseBracket, so output_ ends up in postfix
 * order. BuildTree then folds that postfix into TOpResult nodes and checks kinds with
 * StaticResultKind. Function arguments are parsed by a nested TExpProcessor that inherits the
 * enclosing nesting level and stops at "," or at the unmatched ")". Parse catches every TExpError
 * raised on the way and keeps it as the error text.
 */
#include "query/exp_processor.h"

#include <optional>

#include "query/exp_errors.h"
#include "query/keywords.h"
#include "query/scanner.h"

namespace zlt {

// One entry of the output (postfix) or operator stack.
struct TExpProcessor::Element {
  // kOpen marks a "(" on the operator stack; it has no precedence, so PushOperator never pops past
  // it.
  enum Type { kOperand, kOperator, kOpen } type = kOperand;
  std::unique_ptr<TExpression> node;  // kOperand
  ExpOp op = ExpOp::kAdd;             // kOperator
  bool unary = false;                 // kOperator
};

namespace {

[[noreturn]] void Fail(const std::string& message) { throw TExpError(message); }

// Messages ending in "=>" name the lexeme that caused them.
[[noreturn]] void FailAt(const std::string& message, const TLexem& lx) {
  Fail(message + " \"" + lx.text + "\"");
}

void CheckHeight(const TExpression& node) {
  if (node.height() > kMaxExpressionHeight) Fail("Expression nested too deeply");
}

}  // namespace

TExpProcessor::TExpProcessor() = default;
TExpProcessor::TExpProcessor(int nesting) : nesting_(nesting) {}
TExpProcessor::~TExpProcessor() = default;

std::unique_ptr<TExpression> TExpProcessor::Parse(TScaner& scanner, unsigned flags) {
  scanner_ = &scanner;
  flags_ = flags;
  depth_ = 0;
  // State is reset on each call, so one processor can parse several expressions in turn.
  error_.clear();
  output_.clear();
  operators_.clear();
  // Indices are positions in the active keyword table, which can change between parses, so they
  // are looked up on every call.
  kw_and_ = KeywordIndex("AND");
  kw_or_ = KeywordIndex("OR");
  kw_not_ = KeywordIndex("NOT");
  kw_true_ = KeywordIndex("TRUE");
  kw_false_ = KeywordIndex("FALSE");
  std::unique_ptr<TExpression> root;
  try {
    root = ParseExpression();
  } catch (const TExpError& e) {
    // Only TExpError becomes an error text with a null result; other exceptions leave Parse.
    error_ = e.message();
  }
  // Drops any operand trees left half-built after an error.
  output_.clear();
  operators_.clear();
  return root;
}

void TExpProcessor::CheckNesting() const {
  // The enclosing levels and this expression's open brackets count together against one limit.
  if (nesting_ + depth_ > kMaxExpressionNesting) Fail("Expression nested too deeply");
}

std::unique_ptr<TExpression> TExpProcessor::ParseExpression() {
  // True whenever the next lexeme must start an operand; it decides whether + and - are unary and
  // whether an operator is out of place.
  bool expect_operand = true;
  bool unary_allowed = true;  // at the start, after "(" and after a comparison
  for (;;) {
    scanner_->NextLexem();
    const TLexem& lx = scanner_->lexem();

    std::optional<ExpOp> op;
    bool end = false;
    switch (lx.kind) {
      case LexKind::kKeyword:
        // TRUE and FALSE are neither operator nor end and fall through to ReadOperand; any other
        // keyword ends the expression and stays current for the caller.
        if (lx.keyword == kw_and_) op = ExpOp::kAnd;
        else if (lx.keyword == kw_or_) op = ExpOp::kOr;
        else if (lx.keyword == kw_not_) op = ExpOp::kNot;
        else if (lx.keyword != kw_true_ && lx.keyword != kw_false_) end = true;
        break;
      case LexKind::kStar: op = ExpOp::kMul; break;
      case LexKind::kPlus: op = ExpOp::kAdd; break;
      case LexKind::kMinus: op = ExpOp::kSub; break;
      case LexKind::kSlash: op = ExpOp::kDiv; break;
      case LexKind::kPower: op = ExpOp::kPow; break;
      case LexKind::kLess: op = ExpOp::kLt; break;
      case LexKind::kGreater: op = ExpOp::kGt; break;
      case LexKind::kNotEqual: op = ExpOp::kNe; break;
      case LexKind::kGreaterEqual: op = ExpOp::kGe; break;
      case LexKind::kLessEqual: op = ExpOp::kLe; break;
      case LexKind::kEqual:
        if (flags_ & kEndAtEqual) end = true;
        else op = ExpOp::kEq;
        break;
      // Without kEndAtAssign, ":=" is neither end nor operator, so it reaches ReadOperand and is
      // rejected as an impossible lexeme.
      case LexKind::kAssign: end = (flags_ & kEndAtAssign) != 0; break;
      case LexKind::kComma:
      case LexKind::kRBracket:
      case LexKind::kSemicolon:
      case LexKind::kExclam:
      case LexKind::kArrow:
      case LexKind::kRange:
      case LexKind::kBar:
      case LexKind::kEndOfText: end = true; break;
      default: break;
    }
    if (end) break;

    if (lx.kind == LexKind::kLParen) {
      ++depth_;
      CheckNesting();
      operators_.push_back(Element{Element::kOpen, nullptr, ExpOp::kAdd, false});
      scanner_->ClearLexem();
      expect_operand = unary_allowed = true;
      continue;
    }
    if (lx.kind == LexKind::kRParen) {
      if (depth_ == 0) {
        if (flags_ & kEndAtUnbalancedParen) {
          // The ")" is not cleared, so it stays current for the argument reader. Depth -1 also
          // lets the final unclosed-bracket check pass.
          depth_ = -1;  // the ")" belongs to the caller
          break;
        }
        Fail("Invalid brackets number");
      }
      if (expect_operand) Fail("Invalid expression");  // "()", "(1+)"
      CloseBracket();
      --depth_;
      scanner_->ClearLexem();
      // After ")" an operator is due, so a following + or - is binary.
      expect_operand = unary_allowed = false;
      continue;
    }
    if (op) {
      bool unary = *op == ExpOp::kNot;
      // NOT is accepted anywhere. A binary operator where an operand is due is allowed only as
      // unary + or - where unary_allowed holds: "1 = -2" parses, "1 * -2" fails.
      if (!unary && expect_operand) {
        if ((*op == ExpOp::kAdd || *op == ExpOp::kSub) && unary_allowed) unary = true;
        else Fail("Invalid expression");
      }
      PushOperator(Element{Element::kOperator, nullptr, *op, unary});
      scanner_->ClearLexem();
      expect_operand = true;
      // Unary + and - are allowed only right after a comparison; after an arithmetic or logical
      // operator or NOT they are errors.
      unary_allowed = IsComparison(*op);
      continue;
    }
    // Copied because lx refers into the scanner, whose current lexeme ReadOperand replaces.
    const TLexem current = lx;  // ReadOperand moves the scanner on
    output_.push_back(Element{Element::kOperand, ReadOperand(current), ExpOp::kAdd, false});
    // Two operands in a row are not caught here; "1 2" leaves two trees and BuildTree reports
    // "Invalid expression".
    expect_operand = unary_allowed = false;
  }

  // An unclosed "(" is an error here; a kEndAtUnbalancedParen stop has already set depth_ to -1.
  if (depth_ > 0) Fail("Invalid brackets number");
  // No "(" can remain on the stack here, so this flush moves only operators.
  while (!operators_.empty()) {
    output_.push_back(std::move(operators_.back()));
    operators_.pop_back();
  }
  return BuildTree();
}

std::unique_ptr<TExpression> TExpProcessor::ReadOperand(const TLexem& lx) {
  switch (lx.kind) {
    case LexKind::kIdentifier: return ReadName(lx);
    case LexKind::kQualifiedStart: return ReadQualifiedName(lx);
    default: break;
  }
  std::unique_ptr<TExpression> node;
  switch (lx.kind) {
    // Only TRUE and FALSE reach here as keywords; every other keyword ends the expression or is an
    // operator.
    case LexKind::kKeyword: node = std::make_unique<TLiteral>(ExpKind::kBoolean, lx.text); break;
    case LexKind::kInteger:
      try {
        node = TLiteral::FromInteger(lx.text);
      } catch (const TExpError& e) {
        // A message ending in "=>" gets the literal's text appended; other errors pass on
        // unchanged.
        if (e.message().ends_with("=>")) FailAt(e.message(), lx);
        throw;
      }
      break;
    case LexKind::kReal: node = std::make_unique<TLiteral>(ExpKind::kReal, lx.text); break;
    case LexKind::kString: node = std::make_unique<TLiteral>(ExpKind::kString, lx.text); break;
    case LexKind::kDate: node = std::make_unique<TLiteral>(ExpKind::kDate, lx.text); break;
    case LexKind::kDateTime: node = std::make_unique<TLiteral>(ExpKind::kDateTime, lx.text); break;
    default: FailAt("Impossible lexem =>", lx);
  }
  scanner_->ClearLexem();
  return node;
}

std::unique_ptr<TExpression> TExpProcessor::ReadName(const TLexem& lx) {
  TVarProcessor& resolver = CurrentResolver();
  const std::string name = lx.text;
  scanner_->ClearLexem();
  // Variables are looked up before functions, so a variable hides a function of the same name.
  if (TExpVariable* v = resolver.FindVariable(name))
    return std::make_unique<TVarRef>(v, resolver.VariableKind(*v));
  if (TExpFunction* f = resolver.FindFunction(name)) {
    const size_t count = resolver.FunctionParams(*f).size();
    // A function without parameters is called by its bare name, and no brackets are read.
    ExpArguments arguments = count > 0 ? ReadArguments(count) : ExpArguments{};
    auto call = std::make_unique<TFunCall>(f, resolver.FunctionKind(*f), std::move(arguments));
    CheckHeight(*call);
    return call;
  }
  // The NUL and "name|" let a caller take the name back out of the message.
  Fail("Undeclared identifier: " + name + std::string(1, '\0') + name + "|");
}

ExpArguments TExpProcessor::ReadArguments(size_t count) {
  scanner_->NextLexem();
  if (scanner_->lexem().kind != LexKind::kLParen) Fail("Not enough actual parameters");
  scanner_->ClearLexem();
  // An argument sits one level deeper than the call, including this expression's open brackets.
  const int nesting = nesting_ + depth_ + 1;
  if (nesting > kMaxExpressionNesting) Fail("Expression nested too deeply");
  ExpArguments arguments;
  for (size_t i = 0; i < count; ++i) {
    // Each argument gets its own processor, so its operator stack and bracket depth stay apart
    // from this one's.
    TExpProcessor argument_parser(nesting);
    std::unique_ptr<TExpression> argument = argument_parser.Parse(*scanner_, kEndAtUnbalancedParen);
    // The nested parser's complete message becomes this parser's error.
    if (!argument) Fail(argument_parser.ErrorText());
    arguments.push_back(std::move(argument));
    const bool last = i + 1 == count;
    // The argument parser leaves its ending "," or ")" current. With two parameters, "f(1)" fails
    // at ")" as not enough, and "f(1,2,3)" fails at the second "," as too many.
    switch (scanner_->lexem().kind) {
      case LexKind::kRParen:
        if (!last) Fail("Not enough actual parameters");
        break;
      case LexKind::kComma:
        if (last) Fail("Too many actual parameters");
        break;
      default: Fail("Invalid actual parameters list");
    }
    scanner_->ClearLexem();
  }
  return arguments;
}

std::unique_ptr<TExpression> TExpProcessor::ReadQualifiedName(const TLexem& lx) {
  std::vector<std::string> names{lx.text};
  std::string joined = lx.text;
  scanner_->ClearLexem();
  for (;;) {
    scanner_->NextLexem();
    // A kQualifiedStart part must be followed by "."; a plain identifier ends the path, and
    // another kQualifiedStart continues it.
    if (scanner_->lexem().kind != LexKind::kDot) Fail("Invalid qualified identifier");
    scanner_->Advance();
    const TLexem& part = scanner_->lexem();
    if (part.kind != LexKind::kIdentifier && part.kind != LexKind::kQualifiedStart)
      Fail("Invalid qualified identifier");
    const bool more = part.kind == LexKind::kQualifiedStart;
    names.push_back(part.text);
    joined += "." + part.text;
    scanner_->ClearLexem();
    if (!more) break;
  }
  TVarProcessor& resolver = CurrentResolver();
  TExpVariable* v = resolver.FindPath(names);
  // The whole path is resolved only after all parts are read, and it must name a variable.
  if (!v) Fail("Invalid qualified identifier => \"" + joined + "\"");
  return std::make_unique<TVarRef>(v, resolver.VariableKind(*v));
}

void TExpProcessor::PushOperator(Element op) {
  // Higher precedence leaves first; of equal precedence exactly one, which
  // makes equal operators left-associative.
  const int p = Precedence(op.op);
  auto top_precedence = [&]() -> int {
    if (operators_.empty() || operators_.back().type != Element::kOperator) return -1;
    return Precedence(operators_.back().op);
  };
  // Each push removes every stacked operator of greater or equal precedence, so above a "(" the
  // stack rises strictly and at most one equal operator can be on top. For "a-b+c" the "-" leaves
  // when "+" arrives, giving (a-b)+c.
  while (top_precedence() > p) {
    output_.push_back(std::move(operators_.back()));
    operators_.pop_back();
  }
  if (top_precedence() == p) {
    output_.push_back(std::move(operators_.back()));
    operators_.pop_back();
  }
  operators_.push_back(std::move(op));
}

void TExpProcessor::CloseBracket() {
  while (!operators_.empty() && operators_.back().type != Element::kOpen) {
    output_.push_back(std::move(operators_.back()));
    operators_.pop_back();
  }
  // Discards the matching "("; ParseExpression calls this only while depth_ shows one open.
  if (!operators_.empty()) operators_.pop_back();  // the "("
}

std::unique_ptr<TExpression> TExpProcessor::BuildTree() {
  std::vector<std::unique_ptr<TExpression>> stack;
  auto pop = [&] {
    std::unique_ptr<TExpression> node = std::move(stack.back());
    stack.pop_back();
    return node;
  };
  for (Element& e : output_) {
    if (e.type == Element::kOperand) {
      stack.push_back(std::move(e.node));
      continue;
    }
    // "1+2*3" arrives as 1 2 3 * + and becomes 1+(2*3); an operator with too few operands, as in a
    // trailing "1+", is "Invalid expression".
    if (stack.size() < (e.unary ? 1u : 2u)) Fail("Invalid expression");
    // The right operand was pushed last, so it is popped first.
    std::unique_ptr<TExpression> right = pop();
    std::unique_ptr<TExpression> left = e.unary ? nullptr : pop();
    const std::optional<ExpKind> left_kind =
        left ? std::optional<ExpKind>(left->StaticKind()) : std::nullopt;
    // Throws "Type mismatch" for kinds the operator rejects; Parse turns that into the error text.
    const ExpKind kind = StaticResultKind(e.op, left_kind, right->StaticKind());
    auto node = std::make_unique<TOpResult>(e.op, kind, std::move(left), std::move(right));
    CheckHeight(*node);
    stack.push_back(std::move(node));
  }
  // Anything but exactly one tree means operands left without operators, or no operand at all.
  if (stack.size() != 1) Fail("Invalid expression");
  return pop();
}

}  // namespace zlt

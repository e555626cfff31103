#pragma once
// Expression trees and the resolver that gives names their meaning.
//
// A tree is built by TExpProcessor (exp_processor.h) and owned by the
// caller; every node owns its operands. Names in a tree point to variable
// and function objects of the resolver that was current while parsing; that
// resolver (and its objects) must outlive the tree, and must be the current
// one (PushResolver) while the tree is evaluated.
//
// Trees are at most kMaxExpressionHeight nodes deep, so evaluation and
// destruction recurse a bounded number of times.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "query/exp_ops.h"
#include "query/qd_value.h"

namespace zlt {

constexpr int kMaxExpressionHeight = 1000;

class TExpression {
 public:
  virtual ~TExpression() = default;
  TExpression(const TExpression&) = delete;
  TExpression& operator=(const TExpression&) = delete;

  ExpKind StaticKind() const { return kind_; }
  // Levels of nodes from this one down to its deepest leaf (a leaf is 1).
  int height() const { return height_; }

  // The current value, or nothing when the operands allow none. May throw
  // TqdArithmeticError, and whatever the resolver throws.
  virtual std::optional<TqdValue> Evaluate() const = 0;

 protected:
  TExpression(ExpKind kind, int height) : kind_(kind), height_(height) {}

 private:
  ExpKind kind_;
  int height_;
};

// A constant; its value is computed from the text when it is made.
class TLiteral : public TExpression {
 public:
  // `kind` is one of:
  //   kBoolean   true when the text in upper case is "TRUE"
  //   kInteger   decimal digits, or "$" and hexadecimal digits (32 bits)
  //   kReal      decimal with "." and an optional exponent
  //   kString    the text unchanged
  //   kDate      dd.mm.yyyy or yyyy-mm-dd, an optional time after it;
  //              "" is 01.01.1900
  //   kDateTime  dd.mm.yyyy hh:mm[:ss] or yyyy-mm-dd hh:mm:ss (characters
  //              11 to 19 are the time); "" is 01.01.1900
  // Throws TExpError "Invalid literal \"<text>\"" when the text does not
  // convert.
  TLiteral(ExpKind kind, std::string text);

  // An integer lexeme's literal. Its kind is integer, except for 2147483647
  // and for a hexadecimal value that is below -2147483646 as a 32-bit
  // number: those are read as reals (so the hexadecimal ones fail as
  // "Invalid literal"). Throws TExpError "Integer constant too large =>"
  // for a value outside 32 bits.
  static std::unique_ptr<TLiteral> FromInteger(const std::string& text);

  const std::string& text() const { return text_; }
  const TqdValue& value() const { return value_; }
  std::optional<TqdValue> Evaluate() const override { return value_; }

 private:
  std::string text_;
  TqdValue value_;
};

// The opaque objects a resolver hands out for names. The resolver owns them.
class TExpVariable {
 public:
  virtual ~TExpVariable() = default;
};
class TExpFunction {
 public:
  virtual ~TExpFunction() = default;
};

using ExpArguments = std::vector<std::unique_ptr<TExpression>>;

// Resolves names while parsing and reads their values while evaluating. The
// query processors derive from it; every answer of this base is "nothing"
// (no such name, kind kUnknown, no value).
class TVarProcessor {
 public:
  virtual ~TVarProcessor() = default;
  // The variable for a plain name, or null.
  virtual TExpVariable* FindVariable(const std::string& name);
  // The variable for a qualified name {"X", "dEnd"}, or null.
  virtual TExpVariable* FindPath(const std::vector<std::string>& names);
  virtual ExpKind VariableKind(const TExpVariable& variable);
  // The function for a name, or null.
  virtual TExpFunction* FindFunction(const std::string& name);
  virtual ExpKind FunctionKind(const TExpFunction& function);
  // The kinds of the formal parameters; empty: the call takes no brackets.
  virtual std::vector<ExpKind> FunctionParams(const TExpFunction& function);
  virtual std::string VariableText(const TExpVariable& variable);
  // The variable's current value, or nothing.
  virtual std::optional<TqdValue> VariableValue(const TExpVariable& variable);
  // The function's value on these argument trees, or nothing.
  virtual std::optional<TqdValue> CallFunction(const TExpFunction& function, const ExpArguments& arguments);
};

// The current resolver of this thread: the last one pushed, or a base
// TVarProcessor when none is. The caller keeps ownership.
void PushResolver(TVarProcessor* resolver);
void PopResolver();
TVarProcessor& CurrentResolver();

// Pushes a resolver for a scope and pops it on exit, also on an exception.
class ResolverScope {
 public:
  explicit ResolverScope(TVarProcessor* resolver) { PushResolver(resolver); }
  ~ResolverScope() { PopResolver(); }
  ResolverScope(const ResolverScope&) = delete;
  ResolverScope& operator=(const ResolverScope&) = delete;
};

// A variable or attribute path; evaluates to the current resolver's
// VariableValue.
class TVarRef : public TExpression {
 public:
  TVarRef(TExpVariable* variable, ExpKind kind) : TExpression(kind, 1), variable_(variable) {}
  TExpVariable* variable() const { return variable_; }
  std::optional<TqdValue> Evaluate() const override;

 private:
  TExpVariable* variable_;
};

// A function call; evaluates to the current resolver's CallFunction.
class TFunCall : public TExpression {
 public:
  TFunCall(TExpFunction* function, ExpKind kind, ExpArguments arguments);
  TExpFunction* function() const { return function_; }
  const ExpArguments& arguments() const { return arguments_; }
  std::optional<TqdValue> Evaluate() const override;

 private:
  TExpFunction* function_;
  ExpArguments arguments_;
};

// An operator node; `left` is null for a unary operator. Operands are
// evaluated left, then right, always both (no short cut: an empty operand
// makes the result empty even beside OR TRUE).
class TOpResult : public TExpression {
 public:
  TOpResult(ExpOp op, ExpKind kind, std::unique_ptr<TExpression> left, std::unique_ptr<TExpression> right);
  ExpOp op() const { return op_; }
  const TExpression* left() const { return left_.get(); }
  const TExpression* right() const { return right_.get(); }
  std::optional<TqdValue> Evaluate() const override;

 private:
  ExpOp op_;
  std::unique_ptr<TExpression> left_;
  std::unique_ptr<TExpression> right_;
};

}  // namespace zlt

/*
 * Turns literal text into constant values, keeps a per-thread stack of resolvers, and evaluates
 * name, call and operator nodes. Literals convert once, in their constructor, and throw TExpError
 * on bad text. Variable and call nodes hold only the resolver's objects and ask whichever resolver
 * is current when they are evaluated. Operator nodes evaluate every operand they have before
 * applying the operator.
 */
#include "query/exp_nodes.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "base/cp1251.h"
#include "base/datetime.h"
#include "query/exp_errors.h"

namespace zlt {
namespace {

[[noreturn]] void InvalidLiteral(const std::string& text) {
  throw TExpError("Invalid literal \"" + text + "\"");
}

bool ParseReal(const std::string& text, double& out) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  // The whole text must convert: "1.5x" stops early and fails, and from_chars accepts no leading
  // '+' or whitespace.
  auto [ptr, ec] = std::from_chars(text.data(), end, out, std::chars_format::general);
  return ec == std::errc() && ptr == end;
}

// Dates are always read with "." between day, month and year and ":" in the
// time. "yyyy-mm-dd..." (a "-" as 5th and 8th character) is rearranged into
// "dd.mm.yyyy" followed by `tail_length` characters from the 11th on.
bool ParseDate(const std::string& text, size_t tail_length, TDateTime& out) {
  std::string t = text.empty() ? "01.01.1900" : text;
  if (t.size() >= 10 && t[4] == '-' && t[7] == '-') {
    // With tail_length 9, "yyyy-mm-dd hh:mm:ss" becomes "dd.mm.yyyy hh:mm:ss"; the tail starts at
    // index 10, with the space.
    std::string tail = t.size() > 10 ? t.substr(10, tail_length) : "";
    t = t.substr(8, 2) + "." + t.substr(5, 2) + "." + t.substr(0, 4) + tail;
  }
  return TryParseDateTime(t, out);
}

enum class IntegerText { kOk, kInvalid, kTooLarge };

// Decimal digits (at most 2147483647), or "$" and hexadecimal digits read
// as a 32-bit pattern ($FFFFFFFF is -1).
IntegerText ParseInteger(const std::string& text, int64_t& out) {
  const bool hex = text.starts_with('$');
  const std::string_view digits = hex ? std::string_view(text).substr(1) : std::string_view(text);
  if (digits.empty()) return IntegerText::kInvalid;
  uint64_t u = 0;
  const char* end = digits.data() + digits.size();
  auto [ptr, ec] = std::from_chars(digits.data(), end, u, hex ? 16 : 10);
  // A sign, an "0x" or any trailing character leaves ptr short of the end, so the text is invalid.
  if (ptr != end) return IntegerText::kInvalid;
  // A run of digits too long for 64 bits stops at the end and reports out of range, so it counts
  // as too large rather than invalid.
  if (ec == std::errc::result_out_of_range || u > (hex ? 0xFFFFFFFFull : 0x7FFFFFFFull))
    return IntegerText::kTooLarge;
  if (ec != std::errc()) return IntegerText::kInvalid;
  // Hexadecimal is reinterpreted as a signed 32-bit pattern: $80000000 gives -2147483648.
  out = hex ? int64_t(int32_t(uint32_t(u))) : int64_t(u);
  return IntegerText::kOk;
}

thread_local std::vector<TVarProcessor*> resolvers;

}  // namespace

TLiteral::TLiteral(ExpKind kind, std::string text) : TExpression(kind, 1), text_(std::move(text)) {
  switch (kind) {
    case ExpKind::kBoolean:
      value_ = TqdValue::Boolean(UpperCase(text_) == "TRUE");
      break;
    case ExpKind::kString:
      value_ = TqdValue::String(text_);
      break;
    case ExpKind::kReal: {
      double d = 0;
      if (!ParseReal(text_, d)) InvalidLiteral(text_);
      value_ = TqdValue::Real(d);
      break;
    }
    case ExpKind::kInteger: {
      int64_t v = 0;
      if (ParseInteger(text_, v) != IntegerText::kOk) InvalidLiteral(text_);
      value_ = TqdValue::Integer(v);
      break;
    }
    case ExpKind::kDate:
    case ExpKind::kDateTime: {
      TDateTime d = 0;
      // npos keeps everything after a yyyy-mm-dd date, while 9 keeps only the space and hh:mm:ss.
      if (!ParseDate(text_, kind == ExpKind::kDate ? std::string::npos : 9, d)) InvalidLiteral(text_);
      value_ = TqdValue::Date(d);
      break;
    }
    default:
      InvalidLiteral(text_);
  }
}

std::unique_ptr<TLiteral> TLiteral::FromInteger(const std::string& text) {
  int64_t v = 0;
  switch (ParseInteger(text, v)) {
    case IntegerText::kOk: break;
    case IntegerText::kTooLarge: throw TExpError("Integer constant too large =>");
    case IntegerText::kInvalid: InvalidLiteral(text);
  }
  // Only 2147483647, $80000000 and $80000001 reach kReal here. The constructor then reads the same
  // text as a real, which works for the decimal one and throws "Invalid literal" for a "$" one.
  const ExpKind kind = v == 2147483647 || v < -2147483646 ? ExpKind::kReal : ExpKind::kInteger;
  return std::make_unique<TLiteral>(kind, text);
}

TExpVariable* TVarProcessor::FindVariable(const std::string&) { return nullptr; }
TExpVariable* TVarProcessor::FindPath(const std::vector<std::string>&) { return nullptr; }
ExpKind TVarProcessor::VariableKind(const TExpVariable&) { return ExpKind::kUnknown; }
TExpFunction* TVarProcessor::FindFunction(const std::string&) { return nullptr; }
ExpKind TVarProcessor::FunctionKind(const TExpFunction&) { return ExpKind::kUnknown; }
std::vector<ExpKind> TVarProcessor::FunctionParams(const TExpFunction&) { return {}; }
std::string TVarProcessor::VariableText(const TExpVariable&) { return {}; }
std::optional<TqdValue> TVarProcessor::VariableValue(const TExpVariable&) { return std::nullopt; }
std::optional<TqdValue> TVarProcessor::CallFunction(const TExpFunction&, const ExpArguments&) {
  return std::nullopt;
}

void PushResolver(TVarProcessor* resolver) { resolvers.push_back(resolver); }

void PopResolver() {
  if (!resolvers.empty()) resolvers.pop_back();
}

TVarProcessor& CurrentResolver() {
  static TVarProcessor none;  // answers nothing; stateless, so shared safely
  // A pushed null counts as no resolver, so evaluation then yields nothing instead of
  // dereferencing null.
  return resolvers.empty() || !resolvers.back() ? none : *resolvers.back();
}

// The resolver is looked up at each evaluation, so the tree answers with whatever the resolver
// current at that moment returns.
std::optional<TqdValue> TVarRef::Evaluate() const { return CurrentResolver().VariableValue(*variable_); }

namespace {
// A call is one level above its tallest argument, so a call with no arguments has height 1.
int CallHeight(const ExpArguments& arguments) {
  int h = 0;
  for (const auto& a : arguments) h = std::max(h, a->height());
  return h + 1;
}
}  // namespace

TFunCall::TFunCall(TExpFunction* function, ExpKind kind, ExpArguments arguments)
    : TExpression(kind, CallHeight(arguments)), function_(function), arguments_(std::move(arguments)) {}

std::optional<TqdValue> TFunCall::Evaluate() const {
  // The argument trees are passed unevaluated; the resolver decides whether and in what order to
  // evaluate them.
  return CurrentResolver().CallFunction(*function_, arguments_);
}

TOpResult::TOpResult(ExpOp op, ExpKind kind, std::unique_ptr<TExpression> left,
                     std::unique_ptr<TExpression> right)
    : TExpression(kind, 1 + std::max(left ? left->height() : 0, right->height())),
      op_(op),
      left_(std::move(left)),
      right_(std::move(right)) {}

std::optional<TqdValue> TOpResult::Evaluate() const {
  std::optional<TqdValue> l;
  if (left_) l = left_->Evaluate();
  std::optional<TqdValue> r = right_->Evaluate();
  // The left operand can empty the result only when it exists, so a unary node checks just its
  // right side and passes a null left pointer.
  if ((left_ && !l) || !r) return std::nullopt;
  return ApplyOperator(op_, l ? &*l : nullptr, *r);
}

}  // namespace zlt

/*
 * Evaluates the expression language's operators at run time and supplies the parser's facts about
 * them: precedence, text and static result kind. ApplyOperator is the run-time entry point. It
 * maps an empty operand to an empty result and treats unary + and - as 0 + x and 0 - x. It reads a
 * string that faces a date as a date, then passes the pair to Arithmetic, Logical or Compare.
 * These helpers return nothing for pairings they do not cover and throw only on division by zero.
 * StaticResultKind throws "Type mismatch" for the pairings the parser rejects.
 */
#include "query/exp_ops.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "query/exp_errors.h"

namespace zlt {
namespace {

// Integer results whose absolute value reaches this become reals.
constexpr int64_t kIntegerLimit = 2147483647;
// Up to this exponent a real power is computed by repeated multiplication;
// beyond it by pow(), so that a huge exponent cannot stall the query.
constexpr int64_t kMaxMultiplications = 1024;

[[noreturn]] void TypeMismatch() { throw TExpError("Type mismatch"); }
[[noreturn]] void DivisionByZero() { throw TqdArithmeticError("Division by zero"); }

bool IsInt(const TqdValue& v) { return std::holds_alternative<int64_t>(v.value()); }
bool IsReal(const TqdValue& v) { return std::holds_alternative<double>(v.value()); }
bool IsNum(const TqdValue& v) { return IsInt(v) || IsReal(v); }
// Callers check IsNum first, since any value that is not an integer is read with AsReal; integers
// widen to double, so mixed pairs compute as reals.
double Num(const TqdValue& v) { return IsInt(v) ? double(v.AsInteger()) : v.AsReal(); }

TqdValue IntegerResult(int64_t r) {
  // Only values strictly inside ±2147483647 stay integers: 2147483646 does, while 2147483647 and
  // -2147483647 become reals.
  if (r > -kIntegerLimit && r < kIntegerLimit) return TqdValue::Integer(r);
  return TqdValue::Real(double(r));
}

// base ** exp for exp >= 0, or nothing when it leaves the int64 range.
std::optional<int64_t> IntPower(int64_t base, int64_t exp) {
  int64_t result = 1;
  while (exp > 0) {
    if ((exp & 1) && __builtin_mul_overflow(result, base, &result)) return std::nullopt;
    exp >>= 1;
    // The base is squared only while bits remain, so an unneeded final square cannot report a
    // false overflow.
    if (exp > 0 && __builtin_mul_overflow(base, base, &base)) return std::nullopt;
  }
  return result;
}

std::optional<TqdValue> Power(const TqdValue& a, const TqdValue& b) {
  if (IsInt(a) && IsInt(b)) {
    const int64_t base = a.AsInteger(), exp = b.AsInteger();
    // A positive integer base with a zero or negative exponent gives a real: 2**-1 is 0.5 and 5**0
    // is 1.0.
    if (base >= 1 && exp <= 0) return TqdValue::Real(std::pow(double(base), double(exp)));
    // For a base of zero or below, a negative exponent is not covered (0**-1 and -2**-1 give
    // nothing), and exponents 0 and 1 are answered directly.
    if (base < 1) {
      if (exp < 0) return std::nullopt;
      if (exp == 0) return TqdValue::Integer(1);
      if (exp == 1) return a;
    }
    std::optional<int64_t> p = IntPower(base, exp);
    // An exact power inside the limit stays an integer (-2**3 is -8). One past the limit or past
    // int64, such as 2**40, is recomputed with pow() as a real.
    if (p && *p > -kIntegerLimit && *p < kIntegerLimit) return TqdValue::Integer(*p);
    return TqdValue::Real(std::pow(double(base), double(exp)));
  }
  if (IsReal(a) && IsInt(b)) {
    const double base = a.AsReal();
    const int64_t n = b.AsInteger();
    // A zero exponent gives integer 1 even for a real base, so 2.5**0 is the integer 1.
    if (n == 0) return TqdValue::Integer(1);
    // A negative integer exponent is only accepted for a positive real base; 0.0**-1 and -1.5**-2
    // give nothing.
    if (n < 0) {
      if (base > 0) return TqdValue::Real(std::pow(base, double(n)));
      return std::nullopt;
    }
    if (n > kMaxMultiplications) return TqdValue::Real(std::pow(base, double(n)));
    double r = base;
    // Multiplies n-1 times from the base: 1.5**3 runs 1.5, 2.25, 3.375.
    for (int64_t i = 1; i < n; ++i) r *= base;
    return TqdValue::Real(r);
  }
  // A real exponent.
  const double base = Num(a), exp = Num(b);
  // Only a real exponent reaches here, with a base of either kind; a negative base then gives
  // nothing even for a whole exponent such as (-8)**2.0.
  if (base < 0) return std::nullopt;
  // A zero base throws for a negative exponent instead of yielding infinity; 0**0.5 is 0.0.
  if (base == 0 && exp < 0) DivisionByZero();
  return TqdValue::Real(std::pow(base, exp));
}

std::optional<TqdValue> Arithmetic(ExpOp op, const TqdValue& a, const TqdValue& b) {
  // Only "+" joins strings; a string with any other operator, or with a number, fails the numeric
  // check below and gives nothing.
  if (op == ExpOp::kAdd && a.Kind() == ExpKind::kString && b.Kind() == ExpKind::kString)
    return TqdValue::String(a.AsString() + b.AsString());
  if (!IsNum(a) || !IsNum(b)) return std::nullopt;
  if (op == ExpOp::kPow) return Power(a, b);
  if (op == ExpOp::kDiv) {
    if (IsInt(a) && IsInt(b)) {
      const int64_t x = a.AsInteger(), y = b.AsInteger();
      if (y == 0) DivisionByZero();
      // A divisor of -1 is taken before x % y, because the minimum int64 divided by -1 does not
      // fit an int64; that one case becomes the real 2^63.
      if (y == -1) {
        if (x == std::numeric_limits<int64_t>::min()) return TqdValue::Real(-double(x));
        return TqdValue::Integer(-x);
      }
      // Exact integer quotients stay integers (6/3 is 2); others become reals (7/2 is 3.5).
      if (x % y == 0) return TqdValue::Integer(x / y);
      return TqdValue::Real(double(x) / double(y));
    }
    // Once either side is real, any zero divisor throws: 1.5/0 and 3/0.0 both do.
    if (Num(b) == 0) DivisionByZero();
    return TqdValue::Real(Num(a) / Num(b));
  }
  if (IsInt(a) && IsInt(b)) {
    const int64_t x = a.AsInteger(), y = b.AsInteger();
    int64_t r = 0;
    // Only +, - and * get here; the builtins give the exact int64 result or report that it does
    // not fit.
    bool overflow = op == ExpOp::kAdd   ? __builtin_add_overflow(x, y, &r)
                    : op == ExpOp::kSub ? __builtin_sub_overflow(x, y, &r)
                                        : __builtin_mul_overflow(x, y, &r);
    // A result that fits int64 still passes IntegerResult, so 2000000000+2000000000 becomes the
    // real 4000000000; only an int64 overflow falls through to double arithmetic.
    if (!overflow) return IntegerResult(r);
  }
  const double x = Num(a), y = Num(b);
  switch (op) {
    case ExpOp::kAdd: return TqdValue::Real(x + y);
    case ExpOp::kSub: return TqdValue::Real(x - y);
    default: return TqdValue::Real(x * y);
  }
}

// -1, 0, 1, or nothing when the pair has no order.
std::optional<int> Order(const TqdValue& a, const TqdValue& b) {
  // One three-way compare for integers, doubles, dates and enumerations, using only operator <.
  auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
  // Two integers compare exactly, without the rounding that doubles bring above 2^53.
  if (IsInt(a) && IsInt(b)) return cmp(a.AsInteger(), b.AsInteger());
  if (IsNum(a) && IsNum(b)) {
    const double x = Num(a), y = Num(b);
    // NaN has no order; Compare turns that into false for every ordering operator.
    if (std::isnan(x) || std::isnan(y)) return std::nullopt;
    return cmp(x, y);
  }
  const ExpKind ka = a.Kind(), kb = b.Kind();
  if (ka == ExpKind::kDate && kb == ExpKind::kDate) return cmp(a.AsDate(), b.AsDate());
  if (ka == ExpKind::kEnumeration && kb == ExpKind::kEnumeration)
    return cmp(a.AsEnumeration(), b.AsEnumeration());
  // Strings, booleans and objects have no order here, so <, >, <= and >= on them give nothing.
  return std::nullopt;
}

std::optional<bool> Equal(const TqdValue& a, const TqdValue& b) {
  const ExpKind ka = a.Kind(), kb = b.Kind();
  if (ka == ExpKind::kBoolean && kb == ExpKind::kBoolean) return a.AsBoolean() == b.AsBoolean();
  if (ka == ExpKind::kString && kb == ExpKind::kString) return a.AsString() == b.AsString();
  const bool a_obj = ka == ExpKind::kObject || ka == ExpKind::kCollection;
  const bool b_obj = kb == ExpKind::kObject || kb == ExpKind::kCollection;
  if (a_obj && b_obj) {
    // Objects and collections match by identifier when either has one; the instances themselves
    // are compared only when both identifiers are null.
    if (a.ObjectOid() != kNullOid || b.ObjectOid() != kNullOid) return a.ObjectOid() == b.ObjectOid();
    return a.object() == b.object();
  }
  if (IsInt(a) && IsInt(b)) return a.AsInteger() == b.AsInteger();
  // A mixed integer and real pair is compared as doubles, so 2 = 2.0 is true and a NaN equals
  // nothing, itself included.
  if (IsNum(a) && IsNum(b)) return Num(a) == Num(b);
  // Dates and enumerations go through Order; other pairings, such as a string with a number, give
  // nothing.
  std::optional<int> order = Order(a, b);
  if (!order) return std::nullopt;
  return *order == 0;
}

std::optional<TqdValue> Compare(ExpOp op, const TqdValue& a, const TqdValue& b) {
  if (op == ExpOp::kEq || op == ExpOp::kNe) {
    std::optional<bool> eq = Equal(a, b);
    if (!eq) return std::nullopt;
    // "<>" is the negation of "=", so it gives nothing exactly when "=" does.
    return TqdValue::Boolean(op == ExpOp::kEq ? *eq : !*eq);
  }
  std::optional<int> order = Order(a, b);
  if (!order) {
    // NaN against a number: every ordering is false.
    if (IsNum(a) && IsNum(b)) return TqdValue::Boolean(false);
    return std::nullopt;
  }
  switch (op) {
    case ExpOp::kLt: return TqdValue::Boolean(*order < 0);
    case ExpOp::kGt: return TqdValue::Boolean(*order > 0);
    case ExpOp::kLe: return TqdValue::Boolean(*order <= 0);
    default: return TqdValue::Boolean(*order >= 0);
  }
}

std::optional<TqdValue> Logical(ExpOp op, const TqdValue& a, const TqdValue& b) {
  const ExpKind ka = a.Kind(), kb = b.Kind();
  if (ka == ExpKind::kBoolean && kb == ExpKind::kBoolean)
    return TqdValue::Boolean(op == ExpOp::kAnd ? a.AsBoolean() && b.AsBoolean()
                                               : a.AsBoolean() || b.AsBoolean());
  // On two integers AND and OR are bitwise: 6 AND 3 is 2, 6 OR 3 is 7.
  if (ka == ExpKind::kInteger && kb == ExpKind::kInteger)
    return TqdValue::Integer(op == ExpOp::kAnd ? a.AsInteger() & b.AsInteger()
                                               : a.AsInteger() | b.AsInteger());
  return std::nullopt;
}

// A string read as a date for comparison with a date: its first 10
// characters as dd.mm.yyyy; the empty string is day 0 (30.12.1899).
std::optional<TqdValue> StringAsDate(const std::string& s) {
  // The empty string counts as day 0 rather than as a parse failure.
  if (s.empty()) return TqdValue::Date(0);
  TDateTime d = 0;
  // Only the first 10 characters are parsed, so anything after them is ignored; a string that does
  // not parse leaves the operator without a result.
  if (!TryParseDateTime(s.substr(0, 10), d)) return std::nullopt;
  return TqdValue::Date(d);
}

}  // namespace

// Higher numbers bind tighter. Unary + and - take the precedence of their binary forms, so -2**2
// is -(2**2).
int Precedence(ExpOp op) {
  switch (op) {
    case ExpOp::kPow: return 10;
    case ExpOp::kDiv: return 9;
    case ExpOp::kMul: return 8;
    case ExpOp::kAdd:
    case ExpOp::kSub: return 7;
    case ExpOp::kNot: return 5;
    case ExpOp::kAnd: return 4;
    case ExpOp::kOr: return 3;
    // All six comparisons land here and share precedence 6.
    default: return 6;  // comparisons
  }
}

bool IsComparison(ExpOp op) {
  switch (op) {
    case ExpOp::kEq:
    case ExpOp::kNe:
    case ExpOp::kLt:
    case ExpOp::kGt:
    case ExpOp::kLe:
    case ExpOp::kGe: return true;
    default: return false;
  }
}

const char* ExpOpText(ExpOp op) {
  switch (op) {
    case ExpOp::kAdd: return "+";
    case ExpOp::kSub: return "-";
    case ExpOp::kMul: return "*";
    case ExpOp::kDiv: return "/";
    case ExpOp::kPow: return "**";
    case ExpOp::kEq: return "=";
    case ExpOp::kNe: return "<>";
    case ExpOp::kLt: return "<";
    case ExpOp::kGt: return ">";
    case ExpOp::kLe: return "<=";
    case ExpOp::kGe: return ">=";
    case ExpOp::kAnd: return "AND";
    case ExpOp::kOr: return "OR";
    case ExpOp::kNot: return "NOT";
  }
  return "?";
}

ExpKind StaticResultKind(ExpOp op, std::optional<ExpKind> left, ExpKind right) {
  // With no left operand only unary +, - and NOT are accepted; any other operator or an unsuitable
  // kind is a type mismatch.
  if (!left) {
    switch (op) {
      case ExpOp::kAdd:
      case ExpOp::kSub:
        if (IsNumericKind(right)) return right;
        break;
      case ExpOp::kNot:
        // NOT keeps its kind, matching ApplyOperator's logical negation of a boolean and bitwise
        // complement of an integer.
        if (right == ExpKind::kBoolean || right == ExpKind::kInteger) return right;
        break;
      default: break;
    }
    TypeMismatch();
  }
  const ExpKind l = *left, r = right;
  const bool numeric = IsNumericKind(l) && IsNumericKind(r);
  const bool both_int = l == ExpKind::kInteger && r == ExpKind::kInteger;
  const bool dates = IsDateKind(l) && IsDateKind(r);
  switch (op) {
    case ExpOp::kAdd:
      if (l == ExpKind::kString && r == ExpKind::kString) return ExpKind::kString;
      [[fallthrough]];
    case ExpOp::kSub:
    case ExpOp::kMul:
    case ExpOp::kPow:
      // The result is an integer only when both sides are integers: integer * real is real.
      if (numeric) return both_int ? ExpKind::kInteger : ExpKind::kReal;
      break;
    case ExpOp::kDiv:
      if (numeric) return ExpKind::kReal;
      break;
    case ExpOp::kEq:
    case ExpOp::kNe:
      // Equality also accepts two operands of the same kind other than the unknown and empty
      // kinds, so two strings, booleans or objects compare.
      if (numeric || dates || (l == r && l != ExpKind::kUnknown && l != ExpKind::kEmpty))
        return ExpKind::kBoolean;
      break;
    case ExpOp::kLt:
    case ExpOp::kGt:
    case ExpOp::kLe:
    case ExpOp::kGe:
      // Ordering is narrower than equality: two strings or two booleans are rejected.
      if (numeric || dates || (l == ExpKind::kEnumeration && r == ExpKind::kEnumeration))
        return ExpKind::kBoolean;
      break;
    case ExpOp::kAnd:
    case ExpOp::kOr:
      if (l == ExpKind::kBoolean && r == ExpKind::kBoolean) return ExpKind::kBoolean;
      if (both_int) return ExpKind::kInteger;
      break;
    case ExpOp::kNot: break;
  }
  TypeMismatch();
}

std::optional<TqdValue> ApplyOperator(ExpOp op, const TqdValue* left, const TqdValue& right) {
  // An empty operand on either side gives the empty value before any kind check, so empty + 'a' is
  // empty rather than nothing.
  if ((left && left->IsEmpty()) || right.IsEmpty()) return TqdValue();
  if (!left) {
    switch (op) {
      case ExpOp::kAdd:
      case ExpOp::kSub: {
        // Unary + and - reuse binary arithmetic with an integer 0 on the left, so -5 is computed
        // as 0 - 5 and follows the same limit rules.
        const TqdValue zero = TqdValue::Integer(0);
        return Arithmetic(op, zero, right);
      }
      case ExpOp::kNot:
        if (right.Kind() == ExpKind::kBoolean) return TqdValue::Boolean(!right.AsBoolean());
        // Integer NOT is the bitwise complement: NOT 0 is -1.
        if (right.Kind() == ExpKind::kInteger) return TqdValue::Integer(~right.AsInteger());
        return std::nullopt;
      default: return std::nullopt;
    }
  }
  const TqdValue* a = left;
  const TqdValue* b = &right;
  // Holds the parsed date for the rest of the call, because a or b may point into it during the
  // dispatch below.
  std::optional<TqdValue> converted;
  const ExpKind ka = a->Kind(), kb = b->Kind();
  // Only the exact date kind triggers conversion; a string facing any other kind is passed on
  // unchanged.
  if (ka == ExpKind::kDate && kb == ExpKind::kString) {
    if (!(converted = StringAsDate(b->AsString()))) return std::nullopt;
    b = &*converted;
  } else if (ka == ExpKind::kString && kb == ExpKind::kDate) {
    if (!(converted = StringAsDate(a->AsString()))) return std::nullopt;
    a = &*converted;
  }
  switch (op) {
    case ExpOp::kAdd:
    case ExpOp::kSub:
    case ExpOp::kMul:
    case ExpOp::kDiv:
    case ExpOp::kPow: return Arithmetic(op, *a, *b);
    case ExpOp::kAnd:
    case ExpOp::kOr: return Logical(op, *a, *b);
    case ExpOp::kNot: return std::nullopt;
    default: return Compare(op, *a, *b);
  }
}

}  // namespace zlt

#pragma once
// The operators of the expression language: precedence, the static kind
// rules checked while parsing, and the run-time rules.
//
// Precedence (higher binds tighter, all left-associative):
//   10 **   9 /   8 *   7 + -   6 = <> < > <= >=   5 NOT   4 AND   3 OR
// "*" binds less tightly than "/": a*b/c is a*(b/c), a/b*c is (a/b)*c.

#include <cstdint>
#include <optional>

#include "query/qd_value.h"

namespace zlt {

enum class ExpOp : uint8_t { kAdd, kSub, kMul, kDiv, kPow, kEq, kNe, kLt, kGt, kLe, kGe, kAnd, kOr, kNot };

int Precedence(ExpOp op);
bool IsComparison(ExpOp op);
// "+", "-", "*", "/", "**", "=", "<>", "<", ">", "<=", ">=", "AND", "OR", "NOT".
const char* ExpOpText(ExpOp op);

// The static kind of `op` applied to operands of these kinds (`left`
// absent for a unary operator), or TExpError "Type mismatch":
//   + - *   numeric, numeric -> integer when both are, else real;
//           "+" also string, string -> string; unary + -: numeric
//   /       numeric, numeric -> real
//   **      numeric, numeric -> integer when both are, else real
//   = <>    equal kinds, numeric pairs, date-like pairs -> boolean
//   < > <= >=  numeric, date-like or enumeration pairs -> boolean
//   AND OR  boolean pairs -> boolean; integer pairs -> integer (bitwise)
//   NOT     boolean or integer -> the same kind
ExpKind StaticResultKind(ExpOp op, std::optional<ExpKind> left, ExpKind right);

// Applies `op` at run time (`left` null for a unary operator; the absent
// left operand of unary + and - counts as integer 0). An empty operand
// gives an empty value; a string facing a date is read as a date first (its
// first 10 characters as dd.mm.yyyy, "" as 30.12.1899). Returns nothing for
// pairings the rules do not cover (and for a string that is no date).
//   + - *  integers: an integer when the exact result's absolute value is
//          below 2147483647, else a real; with a real: real; "+" joins strings
//   /      integers: the integer quotient when exact, else real
//   **     see the cases in the implementation
//   comparisons: numeric, date and enumeration pairs by value; = and <>
//          also boolean and string pairs (byte by byte) and objects (same
//          identifier; same instance for transient ones)
//   AND OR NOT: logical on booleans, bitwise on integers
// Throws TqdArithmeticError "Division by zero" for "/" by zero and for a
// zero base with a negative real exponent.
std::optional<TqdValue> ApplyOperator(ExpOp op, const TqdValue* left, const TqdValue& right);

}  // namespace zlt

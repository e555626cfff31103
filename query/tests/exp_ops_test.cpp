// The operator rules on their own: static kinds, and run-time results for
// value pairs that literals alone cannot produce (empty values, dates facing
// strings, 64-bit integers, objects).
#include "query/exp_ops.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "engine/d_object.h"
#include "query/exp_errors.h"

namespace zlt {
namespace {

// "<kind>:<text>", "empty", or "nothing".
std::string Show(const std::optional<TqdValue>& v) {
  // "nothing" means the operator is undefined for the pair; "empty" means a value was produced but
  // holds no content.
  if (!v) return "nothing";
  if (v->IsEmpty()) return "empty";
  return std::string(ExpKindName(v->Kind())) + ":" + v->ToText();
}

// Binary operators get the left operand by pointer; the unary tests below pass nullptr instead.
std::string Apply(ExpOp op, const TqdValue& a, const TqdValue& b) { return Show(ApplyOperator(op, &a, b)); }

TEST(ExpOps, RunTimeTable) {
  // An empty operand empties the result of every operator in the table, even OR with true.
  const TqdValue empty;
  const TqdValue day = TqdValue::Date(EncodeDate(2026, 12, 14));
  // 2 to the 40th power is 1099511627776, beyond 32 bits, so the 64-bit integer paths are
  // exercised.
  const TqdValue big = TqdValue::Integer(int64_t{1} << 40);
  const TqdValue max64 = TqdValue::Integer(std::numeric_limits<int64_t>::max());
  const TqdValue min64 = TqdValue::Integer(std::numeric_limits<int64_t>::min());
  // Dates compare with strings read as dates, but a date never equals a real, even its own number.
  // Strings compare only for equality and by letter case, and booleans and strings have no
  // ordering. Integer 2 equals real 2.0. Each arithmetic result leaving the 64-bit range turns
  // real: max64+max64 is about 1.84E+19, and min64-1 and min64/-1 overflow too. big/-1 stays
  // integer. big AND max64 is big, because max64 has every bit below the sign set.
  struct {
    ExpOp op;
    TqdValue a, b;
    const char* result;
  } cases[] = {
      {ExpOp::kEq, empty, TqdValue::Integer(1), "empty"},
      {ExpOp::kOr, empty, TqdValue::Boolean(true), "empty"},
      {ExpOp::kAdd, TqdValue::Integer(1), empty, "empty"},
      // A string facing a date is read as one: its first 10 characters.
      {ExpOp::kEq, day, TqdValue::String("14.12.2026 and more"), "boolean:true"},
      {ExpOp::kLt, TqdValue::String("13.12.2026"), day, "boolean:true"},
      {ExpOp::kGt, TqdValue::Date(0.5), TqdValue::String(""), "boolean:true"},
      {ExpOp::kEq, day, TqdValue::String("soon"), "nothing"},
      {ExpOp::kEq, TqdValue::String("14.12.2026"), TqdValue::String("14.12.2026"), "boolean:true"},
      {ExpOp::kLt, TqdValue::String("a"), TqdValue::String("b"), "nothing"},
      {ExpOp::kEq, TqdValue::String("a"), TqdValue::String("A"), "boolean:false"},
      {ExpOp::kNe, TqdValue::Boolean(true), TqdValue::Boolean(false), "boolean:true"},
      {ExpOp::kLt, TqdValue::Boolean(false), TqdValue::Boolean(true), "nothing"},
      {ExpOp::kEq, TqdValue::Integer(2), TqdValue::Real(2.0), "boolean:true"},
      {ExpOp::kEq, day, TqdValue::Real(day.AsDate()), "nothing"},
      {ExpOp::kLe, TqdValue::Enumeration(2), TqdValue::Enumeration(3), "boolean:true"},
      {ExpOp::kEq, TqdValue::Reference(5), TqdValue::Reference(5), "boolean:true"},
      {ExpOp::kNe, TqdValue::Reference(5), TqdValue::Reference(6), "boolean:true"},
      {ExpOp::kAdd, day, TqdValue::Integer(1), "nothing"},
      {ExpOp::kAdd, TqdValue::String("a"), TqdValue::Integer(1), "nothing"},
      // 64-bit integers from attributes.
      {ExpOp::kAdd, big, TqdValue::Integer(0), "real:1099511627776"},
      {ExpOp::kAdd, max64, max64, "real:1.84467440737096E+19"},
      {ExpOp::kSub, min64, TqdValue::Integer(1), "real:-9.22337203685478E+18"},
      {ExpOp::kDiv, min64, TqdValue::Integer(-1), "real:9.22337203685478E+18"},
      {ExpOp::kDiv, big, TqdValue::Integer(-1), "integer:-1099511627776"},
      {ExpOp::kAnd, big, max64, "integer:1099511627776"},
      {ExpOp::kAnd, TqdValue::Integer(1), TqdValue::Boolean(true), "nothing"},
  };
  // On failure the message shows the operator and both operand texts.
  for (const auto& c : cases)
    EXPECT_EQ(Apply(c.op, c.a, c.b), c.result) << ExpOpText(c.op) << " " << c.a.ToText() << ", " << c.b.ToText();
}

// Transient objects are equal only when they are the same instance, even though neither is stored.
TEST(ExpOps, TransientObjectsCompareByInstance) {
  auto one = std::make_shared<d_Object>();
  auto two = std::make_shared<d_Object>();
  EXPECT_EQ(Apply(ExpOp::kEq, TqdValue::Object(one), TqdValue::Object(one)), "boolean:true");
  EXPECT_EQ(Apply(ExpOp::kEq, TqdValue::Object(one), TqdValue::Object(two)), "boolean:false");
  // Once it has an identifier, the object compares by it, so it equals Reference(5).
  two->SetOid(5);
  EXPECT_EQ(Apply(ExpOp::kEq, TqdValue::Object(two), TqdValue::Reference(5)), "boolean:true");
}

TEST(ExpOps, UnaryOperators) {
  // Minus negates integers and reals. NOT on an integer is a bitwise complement, so NOT 0 gives
  // -1, with all bits set. NOT of an empty value stays empty, and neither operator accepts
  // strings.
  EXPECT_EQ(Show(ApplyOperator(ExpOp::kSub, nullptr, TqdValue::Integer(5))), "integer:-5");
  EXPECT_EQ(Show(ApplyOperator(ExpOp::kSub, nullptr, TqdValue::Real(0.5))), "real:-0.5");
  EXPECT_EQ(Show(ApplyOperator(ExpOp::kAdd, nullptr, TqdValue::String("x"))), "nothing");
  EXPECT_EQ(Show(ApplyOperator(ExpOp::kNot, nullptr, TqdValue::Integer(0))), "integer:-1");
  EXPECT_EQ(Show(ApplyOperator(ExpOp::kNot, nullptr, TqdValue())), "empty");
  EXPECT_EQ(Show(ApplyOperator(ExpOp::kNot, nullptr, TqdValue::String("x"))), "nothing");
}

TEST(ExpOps, StaticKinds) {
  using K = ExpKind;
  // A missing left kind asks for the unary rule. Integer division is statically real, while
  // integer powers stay integer. Date and date-time compare with each other. AND/OR accept two
  // booleans or two integers but not a mix. Unknown kinds never compare, and NOT rejects reals.
  struct {
    ExpOp op;
    std::optional<K> left;
    K right;
    std::optional<K> result;  // nothing: "Type mismatch"
  } cases[] = {
      {ExpOp::kAdd, K::kInteger, K::kInteger, K::kInteger},
      {ExpOp::kAdd, K::kInteger, K::kReal, K::kReal},
      {ExpOp::kAdd, K::kString, K::kString, K::kString},
      {ExpOp::kSub, K::kString, K::kString, std::nullopt},
      {ExpOp::kAdd, std::nullopt, K::kReal, K::kReal},
      {ExpOp::kSub, std::nullopt, K::kString, std::nullopt},
      {ExpOp::kDiv, K::kInteger, K::kInteger, K::kReal},
      {ExpOp::kPow, K::kInteger, K::kInteger, K::kInteger},
      {ExpOp::kPow, K::kReal, K::kInteger, K::kReal},
      {ExpOp::kEq, K::kBoolean, K::kBoolean, K::kBoolean},
      {ExpOp::kEq, K::kBoolean, K::kInteger, std::nullopt},
      {ExpOp::kEq, K::kDate, K::kDateTime, K::kBoolean},
      {ExpOp::kEq, K::kDate, K::kString, std::nullopt},
      {ExpOp::kEq, K::kObject, K::kObject, K::kBoolean},
      {ExpOp::kEq, K::kUnknown, K::kUnknown, std::nullopt},
      {ExpOp::kLt, K::kString, K::kString, std::nullopt},
      {ExpOp::kLt, K::kEnumeration, K::kEnumeration, K::kBoolean},
      {ExpOp::kGe, K::kDateTime, K::kDate, K::kBoolean},
      {ExpOp::kGe, K::kInteger, K::kDate, std::nullopt},
      {ExpOp::kAnd, K::kBoolean, K::kBoolean, K::kBoolean},
      {ExpOp::kOr, K::kInteger, K::kInteger, K::kInteger},
      {ExpOp::kAnd, K::kBoolean, K::kInteger, std::nullopt},
      {ExpOp::kNot, std::nullopt, K::kInteger, K::kInteger},
      {ExpOp::kNot, std::nullopt, K::kReal, std::nullopt},
  };
  for (const auto& c : cases) {
    std::optional<K> got;
    // When StaticResultKind throws, got keeps no value, which is what the mismatch rows expect.
    try {
      got = StaticResultKind(c.op, c.left, c.right);
    } catch (const TExpError& e) {
      EXPECT_EQ(e.message(), "Type mismatch");
    }
    EXPECT_EQ(got, c.result) << ExpOpText(c.op) << " " << (c.left ? ExpKindName(*c.left) : "-") << " "
                             << ExpKindName(c.right);
  }
}

}  // namespace
}  // namespace zlt

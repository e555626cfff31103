/*
 * Implements the query functions and the registry that finds them by name. Each Call evaluates its
 * arguments and yields nothing when any of them does. The value functions give an empty value for
 * an empty argument. The four aggregates share one walk in ToqlAggregateFun::Call that fills
 * Totals, and each subclass only turns Totals into its result. Transient collections are walked
 * over their elements in memory; stored ones are read OID by OID into at most three reused value
 * objects.
 */
#include "query/oql_functions.h"

#include "base/cp1251.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "query/like_match.h"
#include "query/oql_cursor.h"
#include "query/oql_errors.h"
#include "query/v_collection.h"

namespace zlt {

using namespace qdbfmt;
namespace {

// The collection an argument carries, or null.
std::shared_ptr<d_Collection> CollectionArgument(const TExpression& argument, std::optional<TqdValue>& value) {
  value = argument.Evaluate();
  // A missing value, a value with no object, or an object that is not a collection gives null, so
  // the caller yields nothing.
  if (!value || !value->object()) return nullptr;
  return std::dynamic_pointer_cast<d_Collection>(value->object());
}

bool IsNumericType(int type) { return type == kTypeInteger || type == kTypeDouble || type == kTypeInt64; }

}  // namespace

std::optional<TqdValue> ToqlCountFun::Call(const ExpArguments& arguments) {
  std::optional<TqdValue> value;
  std::shared_ptr<d_Collection> c = CollectionArgument(*arguments.at(0), value);
  if (!c) return std::nullopt;
  return TqdValue::Integer(c->Count());
}

std::optional<TqdValue> ToqlLikeFun::Call(const ExpArguments& arguments) {
  std::optional<TqdValue> value = arguments.at(0)->Evaluate();
  std::optional<TqdValue> pattern = arguments.at(1)->Evaluate();
  if (!value || !pattern) return std::nullopt;
  // Emptiness is checked before kind, so an empty argument gives an empty value, never false.
  if (value->IsEmpty() || pattern->IsEmpty()) return TqdValue();
  // Strings are matched where they are; other kinds through their text.
  const bool texts = value->Kind() == ExpKind::kString && pattern->Kind() == ExpKind::kString;
  if (texts) return TqdValue::Boolean(Like(value->AsString(), pattern->AsString()));
  return TqdValue::Boolean(Like(value->ToText(), pattern->ToText()));
}

std::optional<TqdValue> ToqlDADDRFun::Call(const ExpArguments& arguments) {
  std::optional<TqdValue> a = arguments.at(0)->Evaluate();
  std::optional<TqdValue> b = arguments.at(1)->Evaluate();
  if (!a || !b) return std::nullopt;
  if (a->IsEmpty() || b->IsEmpty()) return TqdValue();
  // Arguments that are not integers make the call yield nothing rather than raise an error.
  if (a->Kind() != ExpKind::kInteger || b->Kind() != ExpKind::kInteger) return std::nullopt;
  // Each part keeps only its low 16 bits: a = 0x12345 and b = 3 give 3 * 65536 + 0x2345 = 205637.
  const uint64_t low = uint64_t(a->AsInteger()) & 0xFFFF;
  const uint64_t high = uint64_t(b->AsInteger()) & 0xFFFF;
  return TqdValue::Integer(int64_t(high * 65536 + low));
}

std::optional<TqdValue> ToqlAggregateFun::Call(const ExpArguments& arguments) {
  std::optional<TqdValue> value;
  std::shared_ptr<d_Collection> c = CollectionArgument(*arguments.at(0), value);
  if (!c) return std::nullopt;

  Totals t;
  auto add = [&](const Variant& v) {
    // Integers are summed as doubles, but an integer minimum or maximum is also kept as an int64,
    // so MIN and MAX can return it exactly.
    const bool integer = v.Is(Variant::Kind::kInteger);
    if (!integer && !v.Is(Variant::Kind::kNumber)) NotNumeric();
    const double d = integer ? double(v.AsInteger()) : v.AsNumber();
    t.sum += d;
    // The first element sets both ends. A tie keeps the earlier element, so for 2 followed by 2.0,
    // MIN stays the integer 2.
    if (t.count == 0 || d < t.min) {
      t.min = d;
      t.min_is_integer = integer;
      if (integer) t.min_integer = v.AsInteger();
    }
    if (t.count == 0 || d > t.max) {
      t.max = d;
      t.max_is_integer = integer;
      if (integer) t.max_integer = v.AsInteger();
    }
    ++t.count;
  };

  if (auto* transient = dynamic_cast<v_d_Collection*>(c.get())) {
    for (const auto& e : transient->elements()) {
      auto* v = dynamic_cast<d_Value*>(e.get());
      // A d_DateTime is a d_Double, yet it is refused here just like any element that is not a
      // value.
      if (!v || dynamic_cast<d_DateTime*>(v)) NotNumeric();
      add(v->GetValue());
    }
    return Result(t);
  }
  const std::vector<Oid> oids = c->ElementOids();
  // With an element class, or with no element type, typed is 0 and the type is asked for per OID.
  const int typed = c->element_class() == 0 ? c->element_type() : 0;
  std::unique_ptr<d_Object> readers[3];  // d_Integer, d_Double, d_Int64, made on first use
  for (Oid oid : oids) {
    const int type = typed != 0 ? typed : db_.ElementType(oid);
    if (!IsNumericType(type)) NotNumeric();
    // Only numeric types get this far, so slot 2 holds Int64. Each reader is made once and
    // reloaded for every OID.
    std::unique_ptr<d_Object>& reader = readers[type == kTypeInteger ? 0 : type == kTypeDouble ? 1 : 2];
    if (!reader) reader = NewElementObject(db_, type);
    reader->SetOid(oid);
    reader->Load();
    add(static_cast<d_Value&>(*reader).GetValue());
  }
  return Result(t);
}

void ToqlAggregateFun::NotNumeric() const {
  throw TOQLError("this function is applicable only to a set of the numerical values --> " + name());
}

TqdValue ToqlAvgFun::Result(const Totals& t) const {
  if (t.count == 0) return TqdValue();  // no mean: an empty value
  return TqdValue::Real(t.sum / t.count);
}

TqdValue ToqlSumFun::Result(const Totals& t) const { return TqdValue::Real(t.sum); }

TqdValue ToqlMinFun::Result(const Totals& t) const {
  // An empty list gets a fixed result, since Totals' min and max are only set from elements.
  if (t.count == 0) return TqdValue::Integer(2147483647);
  return t.min_is_integer ? TqdValue::Integer(t.min_integer) : TqdValue::Real(t.min);
}

TqdValue ToqlMaxFun::Result(const Totals& t) const {
  if (t.count == 0) return TqdValue::Integer(-2147483647);
  return t.max_is_integer ? TqdValue::Integer(t.max_integer) : TqdValue::Real(t.max);
}

ToqlFunctions::ToqlFunctions(d_Database& db) {
  functions_.push_back(std::make_unique<ToqlCountFun>(db));
  functions_.push_back(std::make_unique<ToqlLikeFun>(db));
  functions_.push_back(std::make_unique<ToqlDADDRFun>(db));
  functions_.push_back(std::make_unique<ToqlAvgFun>(db));
  functions_.push_back(std::make_unique<ToqlSumFun>(db));
  functions_.push_back(std::make_unique<ToqlMinFun>(db));
  functions_.push_back(std::make_unique<ToqlMaxFun>(db));
}

ToqlFunction* ToqlFunctions::Find(const std::string& name) const {
  // Stored names are upper case, so upper-casing the requested name makes the look-up ignore
  // letter case.
  const std::string upper = UpperCase(name);
  for (const auto& f : functions_)
    if (f->name() == upper) return f.get();
  return nullptr;
}

}  // namespace zlt

#include "query/oql_statement.h"

#include <utility>

#include "engine/d_database.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "query/oql_statement_internal.h"
#include "query/v_collection.h"

namespace zlt {

using namespace qdbfmt;

namespace oql_internal {
namespace {

// A new value object of class T holding `value`.
template <typename T, typename V>
std::shared_ptr<d_Object> Holding(d_Database& db, const V& value) {
  auto o = std::make_shared<T>(&db);
  o->set_value(value);
  return o;
}

// A transient value object holding an attribute's value, for a result that
// names a scalar attribute; null for an empty value.
std::shared_ptr<d_Object> ValueObject(d_Database& db, const TqdValue& v) {
  switch (v.Kind()) {
    case ExpKind::kInteger: {
      const int64_t i = v.AsInteger();
      if (i >= INT32_MIN && i <= INT32_MAX) return Holding<d_Integer>(db, int32_t(i));
      return Holding<d_Int64>(db, i);
    }
    case ExpKind::kReal: return Holding<d_Double>(db, v.AsReal());
    case ExpKind::kBoolean: return Holding<d_Boolean>(db, v.AsBoolean());
    case ExpKind::kString: return Holding<d_String>(db, v.AsString());
    case ExpKind::kDate: return Holding<d_DateTime>(db, v.AsDate());
    default: return nullptr;
  }
}

// The element description of the value objects ValueObject makes.
TElemDesc ValueDesc(ExpKind kind) {
  TElemDesc d;
  switch (kind) {
    case ExpKind::kInteger: d.type = kTypeInteger; break;
    case ExpKind::kReal: d.type = kTypeDouble; break;
    case ExpKind::kBoolean: d.type = kTypeBoolean; break;
    case ExpKind::kString: d.type = kTypeString; break;
    case ExpKind::kDate:
    case ExpKind::kDateTime: d.type = kTypeDouble; break;
    default: break;
  }
  d.value_kind = kind;
  return d;
}

}  // namespace

// What a step leads to, as the description of a result element.
TElemDesc ReachedDesc(const TAttrStep& step) {
  if (step.IsHop()) return step.reached;
  if (step.IsList()) return step.reached;
  if (!step.attr) return step.kind == ExpKind::kObject ? step.reached : ValueDesc(step.kind);
  return ValueDesc(step.kind);
}

}  // namespace oql_internal

using namespace oql_internal;

namespace {

bool IsTrue(const std::optional<TqdValue>& v) { return v && v->Kind() == ExpKind::kBoolean && v->AsBoolean(); }
bool IsFalse(const std::optional<TqdValue>& v) { return v && v->Kind() == ExpKind::kBoolean && !v->AsBoolean(); }

}  // namespace

// ---------------------------------------------------------------- TSelStatement: evaluation

std::shared_ptr<v_d_Collection> TSelStatement::Evaluate() {
  collection_ = std::make_shared<v_d_Collection>(&db_);
  collection_->set_element_desc(result_.desc);
  seen_.clear();
  ResolverScope scope(resolver_.get());
  WalkItems();
  std::shared_ptr<v_d_Collection> result = std::move(collection_);
  collection_.reset();
  return result;
}

void TSelStatement::EvaluateInto(const RowSink& sink) {
  sink_ = &sink;
  try {
    Evaluate();
  } catch (...) {
    sink_ = nullptr;
    throw;
  }
  sink_ = nullptr;
}

// The nested loops over the items without quantifier, kept on a counter
// instead of the stack; each combination of their elements goes to
// Innermost.
void TSelStatement::WalkItems() {
  size_t plain = vars_.size();
  if (plain > 0 && vars_.back()->quantifier() != TQuantifier::kNone) --plain;
  if (plain == 0) return;
  size_t level = 0;
  vars_[0]->Open();
  for (;;) {
    if (!vars_[level]->cursor().Next()) {
      if (level == 0) break;
      --level;
      continue;
    }
    if (level + 1 < plain) {
      ++level;
      vars_[level]->Open();
      continue;
    }
    Innermost();
  }
}

void TSelStatement::Innermost() {
  TSelVar* q = vars_.back()->quantifier() != TQuantifier::kNone ? vars_.back().get() : nullptr;
  if (!q) {
    if (!condition_ || IsTrue(condition_->Evaluate())) AddResult();
    return;
  }
  q->Open();
  if (q->quantifier() == TQuantifier::kExists) {
    while (q->cursor().Next())
      if (IsTrue(condition_->Evaluate())) {
        AddResult();
        return;
      }
    return;
  }
  while (q->cursor().Next())
    if (IsFalse(condition_->Evaluate())) return;
  AddResult();
}

void TSelStatement::AddResult() {
  if (!result_.list) return AddElementResult(result_.elements.front());
  auto s = std::make_shared<v_d_Struct>(&db_);
  for (TResElement& e : result_.elements) s->AddField(e.name, ResultValue(e));
  if (distinct_ && IsDuplicate(*s)) return;
  Emit(std::move(s));
}

void TSelStatement::AddElementResult(TResElement& e) {
  if (sink_ && !e.path && !distinct_) {
    // Streamed: the element itself, not a detached copy of it.
    if (d_Object* current = e.var->cursor().Current()) (*sink_)(*current);
    return;
  }
  if (!e.path && distinct_) {
    // A stored element seen before is passed over before it is loaded.
    d_Object* current = e.var->cursor().Current();
    if (current && current->oid() != kNullOid && seen_.count(current->oid())) return;
  }
  std::shared_ptr<d_Object> obj = ResultObject(e);
  if (!obj || (distinct_ && IsDuplicate(*obj))) return;
  Emit(std::move(obj));
}

// A result goes to the sink while EvaluateInto runs, else into the result
// collection.
void TSelStatement::Emit(std::shared_ptr<d_Object> result) {
  if (sink_) {
    (*sink_)(*result);
    return;
  }
  collection_->Append(std::move(result));
}

// The element a one-element result adds: the variable's current element
// (detached from a reusable object), or what the attributes lead to.
std::shared_ptr<d_Object> TSelStatement::ResultObject(TResElement& e) {
  d_Object* current = e.var->cursor().Current();
  if (!current) return nullptr;
  if (!e.path) {
    if (e.var->cursor().CurrentIsReusable()) return DetachedInstance(db_, *current);
    if (const auto& shared = e.var->cursor().CurrentShared()) return shared;
    return DetachedInstance(db_, *current);
  }
  const TAttrStep& last = e.path->steps().back();
  d_Object* obj = e.path->Follow(*current, e.path->steps().size() - 1);
  if (!obj) return nullptr;
  if (!last.attr) {
    TqdValue v = ReadStep(db_, *obj, last);
    if (v.object()) return v.object();
    return ValueObject(db_, v);
  }
  if (last.IsHop() || last.IsList()) return LoadedInstance(db_, StepOid(*obj, last));
  return ValueObject(db_, ReadStep(db_, *obj, last));
}

// A field of a list result: the element's value, objects carried as loaded
// instances.
TqdValue TSelStatement::ResultValue(TResElement& e) {
  d_Object* current = e.var->cursor().Current();
  if (!current) return TqdValue();
  if (!e.path) {
    if (std::optional<TqdValue> v = e.var->Value(); v && !v->object()) return *v;
    std::shared_ptr<d_Object> obj = ResultObject(e);
    return obj ? TqdValue::Object(std::move(obj)) : TqdValue();
  }
  const TAttrStep& last = e.path->steps().back();
  d_Object* obj = e.path->Follow(*current, e.path->steps().size() - 1);
  if (!obj) return TqdValue();
  if (last.attr && (last.IsHop() || last.IsList())) {
    std::shared_ptr<d_Object> target = LoadedInstance(db_, StepOid(*obj, last));
    return target ? TqdValue::Object(std::move(target)) : TqdValue();
  }
  return ReadStep(db_, *obj, last);
}

bool TSelStatement::IsDuplicate(const d_Object& candidate) {
  if (candidate.oid() != kNullOid) return !seen_.insert(candidate.oid()).second;
  for (const auto& e : collection_->elements())
    if (e->oid() == kNullOid && (e.get() == &candidate || e->CompareWithValue(candidate))) return true;
  return false;
}

}  // namespace zlt

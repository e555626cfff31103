/*
 * Opens the cursor of each FROM variable over its source each time the enclosing loop reaches that
 * variable. The sources are a nested statement's result, the context collection, an attribute of
 * the context record, another variable's current element, or a stored root, possibly followed
 * along an attribute path. A source marked independent is read once and then reopened from its
 * cached collection or OID list; a dependent one is read again on every Open. TWhereVar reads a
 * dotted path from a variable's current element for the WHERE condition, and TSelAttrProcessor
 * answers the expression parser's lookups and forwards its value reads and calls.
 */
#include "query/oql_variables.h"

#include <utility>

#include "base/datetime.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "engine/user_object.h"
#include "query/oql_query_context.h"
#include "query/oql_statement.h"
#include "query/oql_statement_internal.h"
#include "query/v_collection.h"

namespace zlt {

using namespace qdbfmt;
using namespace oql_internal;

namespace {

// A borrowed object as a shared_ptr that owns nothing (no allocation).
template <typename T>
std::shared_ptr<T> Borrowed(T* obj) {
  // The aliasing constructor with an empty owner yields a use count of 0 and never deletes
  // anything, so the caller must keep obj alive.
  return std::shared_ptr<T>(std::shared_ptr<T>(), obj);
}

// The element OIDs of the stored list `oid`.
std::shared_ptr<const std::vector<Oid>> StoredListOids(d_Database& db, Oid oid) {
  d_List list(&db);
  list.SetOid(oid);
  list.Load();
  return std::make_shared<const std::vector<Oid>>(list.ElementOids());
}

// The element OIDs of the list the path's last attribute holds on the
// object reached from `start`; empty when `start`, a reference on the way
// or the list attribute is null. Raises TOQLError kListExpected when the
// attribute holds something other than a list.
std::shared_ptr<const std::vector<Oid>> ListAtPathEnd(d_Database& db, TPathWalker& path, d_Object* start) {
  // Follows every step but the last, then reads the OID that the last step holds.
  d_Object* obj = start ? path.Follow(*start, path.steps().size() - 1) : nullptr;
  const Oid oid = obj ? StepOid(*obj, path.steps().back()) : kNullOid;
  if (oid == kNullOid) return std::make_shared<const std::vector<Oid>>();  // a list never created holds nothing
  // A non-null OID whose element is not a list raises an error.
  if (db.ElementType(oid) != kTypeList) Fail(kListExpected);
  return StoredListOids(db, oid);
}

}  // namespace

// ---------------------------------------------------------------- TSelVar

TSelVar::TSelVar(TQueryContext& context, std::string name)
    : ctx_(context), name_(std::move(name)), cursor_(context.db()) {}

TSelVar::~TSelVar() = default;

// A date object with no date set gives an empty value, and a scalar value object gives its value.
// Any other object is borrowed, so it is valid only while the cursor keeps that element.
std::optional<TqdValue> TSelVar::Value() {
  d_Object* e = cursor_.Current();
  if (!e) return std::nullopt;
  if (auto* date = dynamic_cast<d_Date*>(e)) {
    TDateTime d = 0;
    if (!date->GetDate(d)) return TqdValue();
    return TqdValue::Date(d);
  }
  if (auto* v = dynamic_cast<d_Value*>(e)) return TqdValue(v->GetValue());
  return TqdValue::Object(Borrowed(e));
}

void TSelVar::Open() {
  // A cached source is reopened without being read again.
  if (cached_) {
    if (cached_shared_) cursor_.OpenShared(cached_shared_);
    else cursor_.OpenOids(cached_oids_, elems_);
    return;
  }
  switch (source_) {
    case Source::kStatement: {
      std::shared_ptr<v_d_Collection> r = statement_->Evaluate();
      cursor_.OpenShared(r);
      // A dependent statement is evaluated again on every Open, because its result varies with the
      // enclosing variable's current element.
      if (independent_) {
        cached_shared_ = r;
        cached_ = true;
      }
      return;
    }
    case Source::kThis: {
      d_Collection& c = *ctx_.collection();
      // The context owns the collection: an in-memory one is walked in place, and any other kind
      // has its OIDs copied once.
      if (auto* v = dynamic_cast<v_d_Collection*>(&c)) {
        cached_shared_ = Borrowed<const v_d_Collection>(v);
        cursor_.OpenShared(cached_shared_);
      } else {
        cached_oids_ = std::make_shared<const std::vector<Oid>>(c.ElementOids());
        cursor_.OpenOids(cached_oids_, elems_);
      }
      cached_ = true;
      return;
    }
    case Source::kContextAttr: return OpenStored(&ctx_.ContextRecord());
    // A variable with no current element yields an empty list in OpenStored.
    case Source::kVariable: return OpenStored(from_var_->cursor().Current());
    case Source::kRoot: {
      if (!path_) return OpenStored(nullptr);
      // The root record is loaded on the first Open and reused afterwards.
      if (!root_record_) {
        root_record_ = std::make_unique<s_user_d_Object>(&ctx_.db());
        root_record_->SetOid(root_);
        root_record_->Load();
      }
      return OpenStored(root_record_.get());
    }
  }
}

// Opens the list reached from `start` through the path (kRoot without a
// path: the root itself; kVariable without one: the current element).
void TSelVar::OpenStored(d_Object* start) {
  std::shared_ptr<const std::vector<Oid>> oids;
  if (path_) {
    oids = ListAtPathEnd(ctx_.db(), *path_, start);
  } else if (source_ == Source::kRoot) {
    oids = StoredListOids(ctx_.db(), root_);
  } else if (!start) {
    oids = std::make_shared<const std::vector<Oid>>();
  } else if (auto* v = dynamic_cast<v_d_Collection*>(start)) {
    // The enclosing walk keeps the element alive while this one runs.
    cursor_.OpenShared(Borrowed<const v_d_Collection>(v));
    return;
  } else if (auto* c = dynamic_cast<d_Collection*>(start)) {
    oids = std::make_shared<const std::vector<Oid>>(c->ElementOids());
  } else {
    Fail(kListExpected);
  }
  cursor_.OpenOids(oids, elems_);
  // Only independent sources keep their OIDs; the in-memory branch returns before this point and
  // is never cached.
  if (independent_) {
    cached_oids_ = std::move(oids);
    cached_ = true;
  }
}

// ---------------------------------------------------------------- TWhereVar

TWhereVar::TWhereVar(d_Database& db, TSelVar& var, std::vector<std::string> names, std::vector<TAttrStep> steps)
    : var_(var), names_(std::move(names)), path_(db, std::move(steps)) {
  // The names are joined with dots, so {"p","addr","city"} becomes "p.addr.city"; the value kind
  // is that of the last step.
  for (const std::string& n : names_) text_ += (text_.empty() ? "" : ".") + n;
  kind_ = path_.steps().back().kind;
}

std::optional<TqdValue> TWhereVar::Value() {
  d_Object* e = var_.cursor().Current();
  if (!e) return std::nullopt;
  return path_.Value(*e);
}

// ---------------------------------------------------------------- TSelAttrProcessor

TSelAttrProcessor::TSelAttrProcessor(TSelStatement& statement, d_Database& db)
    : statement_(statement), db_(db), functions_(db) {}

TSelAttrProcessor::~TSelAttrProcessor() = default;

TExpVariable* TSelAttrProcessor::FindVariable(const std::string& name) { return statement_.FindOwnVariable(name); }

TExpVariable* TSelAttrProcessor::FindPath(const std::vector<std::string>& names) {
  // A single name is a plain variable, which FindVariable handles; paths are memoized by their
  // names, so the same text yields a single TWhereVar.
  if (names.size() < 2) return nullptr;
  for (const auto& p : paths_)
    if (p->names() == names) return p.get();
  TSelVar* var = statement_.FindOwnVariable(names[0]);
  if (!var) return nullptr;
  std::vector<TAttrStep> steps;
  TElemDesc desc = var->elems();
  for (size_t i = 1; i < names.size(); ++i) {
    steps.push_back(ResolveStep(db_, desc, names[i]));
    desc = AttributesAfter(steps.back());
  }
  paths_.push_back(std::make_unique<TWhereVar>(db_, *var, names, std::move(steps)));
  return paths_.back().get();
}

ExpKind TSelAttrProcessor::VariableKind(const TExpVariable& variable) {
  // The variables this processor hands to the parser are TSelVar and TWhereVar, which are read
  // here as ToqlVariable.
  return static_cast<const ToqlVariable&>(variable).Kind();
}

TExpFunction* TSelAttrProcessor::FindFunction(const std::string& name) { return functions_.Find(name); }

ExpKind TSelAttrProcessor::FunctionKind(const TExpFunction& function) {
  return static_cast<const ToqlFunction&>(function).kind();
}

std::vector<ExpKind> TSelAttrProcessor::FunctionParams(const TExpFunction& function) {
  return static_cast<const ToqlFunction&>(function).params();
}

std::string TSelAttrProcessor::VariableText(const TExpVariable& variable) {
  return static_cast<const ToqlVariable&>(variable).Name();
}

std::optional<TqdValue> TSelAttrProcessor::VariableValue(const TExpVariable& variable) {
  return const_cast<ToqlVariable&>(static_cast<const ToqlVariable&>(variable)).Value();
}

std::optional<TqdValue> TSelAttrProcessor::CallFunction(const TExpFunction& function, const ExpArguments& arguments) {
  return const_cast<ToqlFunction&>(static_cast<const ToqlFunction&>(function)).Call(arguments);
}

}  // namespace zlt

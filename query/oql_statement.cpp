/*
 * Parses one OQL SELECT statement from a scanner and evaluates it against the database. Parsing
 * reads the result definition, the from-items and an optional WHERE condition. Each from-item
 * becomes a TSelVar, resolved against the query context: the context collection, the context
 * object, or the database roots. CheckResult then turns the result elements into path walkers.
 * Evaluate opens the variables as nested loops on a level counter. Innermost applies the condition
 * and any EXISTS or FOR ALL quantifier, and AddResult appends each row to the result collection or
 * hands it to a sink, with DISTINCT checked by oid or by value.
 */
#include "query/oql_statement.h"

#include <utility>

#include "base/cp1251.h"
#include "base/datetime.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/d_value.h"
#include "engine/file_format.h"
#include "engine/schema.h"
#include "engine/user_object.h"
#include "query/exp_processor.h"
#include "query/keywords.h"
#include "query/oql_errors.h"
#include "query/scanner.h"
#include "query/v_collection.h"

namespace zlt {

using namespace qdbfmt;
namespace {

// Both raise TOQLError; FailAt appends the offending lexeme's text after " --> ".
[[noreturn]] void Fail(const std::string& message) { throw TOQLError(message); }
[[noreturn]] void FailAt(const std::string& message, const TLexem& lx) { throw TOQLError(message + " --> " + lx.text); }

const char kListExpected[] = "Object of the class \"d_List\" expected";

// A plain identifier or the first part of a dotted name; the scanner gives "a" in "a.b" the kind
// kQualifiedStart.
bool IsName(const TLexem& lx) { return lx.kind == LexKind::kIdentifier || lx.kind == LexKind::kQualifiedStart; }

// A missing or non-boolean value counts as neither true nor false. So an undefined condition adds
// no plain or EXISTS result, and it does not end a FOR ALL walk either.
bool IsTrue(const std::optional<TqdValue>& v) { return v && v->Kind() == ExpKind::kBoolean && v->AsBoolean(); }
bool IsFalse(const std::optional<TqdValue>& v) { return v && v->Kind() == ExpKind::kBoolean && !v->AsBoolean(); }

// A borrowed object as a shared_ptr that owns nothing (no allocation).
template <typename T>
std::shared_ptr<T> Borrowed(T* obj) {
  // The aliasing constructor with an empty owner gives a pointer that never deletes `obj`, so the
  // caller must keep the object alive for as long as the pointer is used.
  return std::shared_ptr<T>(std::shared_ptr<T>(), obj);
}

// A transient value object holding an attribute's value, for a result that
// names a scalar attribute; null for an empty value.
std::shared_ptr<d_Object> ValueObject(d_Database& db, const TqdValue& v) {
  // Integers that fit in 32 bits become d_Integer and the rest become d_Int64: 5 gives a
  // d_Integer, 3000000000 a d_Int64. Any kind not listed, kDateTime among them, gives null.
  switch (v.Kind()) {
    case ExpKind::kInteger: {
      const int64_t i = v.AsInteger();
      if (i >= INT32_MIN && i <= INT32_MAX) {
        auto o = std::make_shared<d_Integer>(&db);
        o->set_value(int32_t(i));
        return o;
      }
      auto o = std::make_shared<d_Int64>(&db);
      o->set_value(i);
      return o;
    }
    case ExpKind::kReal: {
      auto o = std::make_shared<d_Double>(&db);
      o->set_value(v.AsReal());
      return o;
    }
    case ExpKind::kBoolean: {
      auto o = std::make_shared<d_Boolean>(&db);
      o->set_value(v.AsBoolean());
      return o;
    }
    case ExpKind::kString: {
      auto o = std::make_shared<d_String>(&db);
      o->set_value(v.AsString());
      return o;
    }
    case ExpKind::kDate: {
      auto o = std::make_shared<d_DateTime>(&db);
      o->set_value(v.AsDate());
      return o;
    }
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
  // value_kind is kept even when no storage type matched, so the kind stays known for the other
  // kinds.
  d.value_kind = kind;
  return d;
}

// What a step leads to, as the description of a result element.
TElemDesc ReachedDesc(const TAttrStep& step) {
  // A hop or a list leads to the described target. A step without an attribute leads to an object
  // description only when its kind is object; any other step leads to a value description of its
  // kind.
  if (step.IsHop()) return step.reached;
  if (step.IsList()) return step.reached;
  if (!step.attr) return step.kind == ExpKind::kObject ? step.reached : ValueDesc(step.kind);
  return ValueDesc(step.kind);
}

// What a scalar or a list leads to: nothing further names can follow.
TElemDesc NoAttributes() {
  TElemDesc d;
  // A type of -1 is neither object nor list, so MayHaveAttributes-style checks and ResolveStep see
  // nothing to follow.
  d.type = -1;
  return d;
}

// The elements of a root list: the schema's variable for the root when it
// names one class, else the typing of the stored header.
TElemDesc RootListElements(d_Database& db, const std::string& name, Oid oid) {
  const TqdbProject& project = db.Project();
  for (const TqdbVar& v : project.variables()) {
    // Takes the first project variable whose root name matches, whose normalized code equals 19
    // and whose direct type is set.
    if (v.root_name != name || NormalizeTypeCode(v.code) != 19 || v.direct_type == 0) continue;
    TElemDesc d;
    d.type = v.direct_type;
    if (v.direct_type == kTypeObject) {
      const std::vector<TqdbClass>& classes = project.classes();
      // A class number is the 1-based index of the class whose def_oid equals the variable's
      // param. The last match wins, and no match leaves cls at its default.
      for (size_t i = 0; i < classes.size(); ++i)
        if (classes[i].def_oid == v.param) d.cls = int(i + 1);
    }
    return d;
  }
  // With no matching schema variable, the stored list is loaded and its own header typing is used.
  d_List list(&db);
  list.SetOid(oid);
  list.Load();
  return CollectionElements(list);
}

}  // namespace

// ---------------------------------------------------------------- TOqlKeywords

TOqlKeywords TOqlKeywords::Lookup() {
  // The indices are looked up once per query. A keyword that is not found gets an index that
  // IsKeyword rejects (it requires index >= 0), so it never matches.
  TOqlKeywords k;
  k.select = KeywordIndex("SELECT");
  k.from = KeywordIndex("FROM");
  k.where = KeywordIndex("WHERE");
  k.as = KeywordIndex("AS");
  k.in = KeywordIndex("IN");
  k.for_ = KeywordIndex("FOR");
  k.all = KeywordIndex("ALL");
  k.exists = KeywordIndex("EXISTS");
  k.distinct = KeywordIndex("DISTINCT");
  k.this_ = KeywordIndex("THIS");
  return k;
}

// ---------------------------------------------------------------- TQueryContext

TQueryContext::TQueryContext(d_Database& db, const TOqlKeywords& keywords, d_Object* context)
    : db_(db), keywords_(keywords) {
  // With no context, neither a collection nor an object is set, and ResolvePath resolves first
  // names against the database roots.
  if (!context) return;
  // A collection context takes precedence, and object_ then stays null.
  if (auto* c = dynamic_cast<d_Collection*>(context)) {
    collection_ = c;
    return;
  }
  object_ = context;
  int cls = context->ClassNumber();
  // An instance that reports class 0 but whose stored oid is typed as an object takes its class
  // from the database.
  if (cls == 0 && context->oid() != kNullOid && db.ElementType(context->oid()) == kTypeObject)
    cls = db.ElementClass(context->oid());
  object_desc_.type = kTypeObject;
  // An unknown class number becomes 0. That turns off attribute lookup in ResolvePath and makes
  // ContextRecord return the instance itself.
  object_desc_.cls = db.Project().Class(cls) ? cls : 0;
}

TQueryContext::~TQueryContext() = default;

d_Object& TQueryContext::ContextRecord() {
  // A transient object, or one of unknown class, is read as it is in memory.
  if (object_->oid() == kNullOid || object_desc_.cls == 0) return *object_;
  // The stored record is loaded on the first call only and is reused by every later Open of a
  // kContextAttr variable.
  if (!record_) {
    // The record as stored, whatever the instance holds in memory.
    record_ = std::make_unique<s_user_d_Object>(&db_);
    record_->BindToClass(kTypeObject, object_desc_.cls);
    record_->SetOid(object_->oid());
    record_->Load();
  }
  return *record_;
}

// ---------------------------------------------------------------- TSelVar

TSelVar::TSelVar(TQueryContext& context, std::string name)
    : ctx_(context), name_(std::move(name)), cursor_(context.db()) {}

TSelVar::~TSelVar() = default;

std::optional<TqdValue> TSelVar::Value() {
  // No current element means undefined (nullopt). A d_Date without a date gives an empty value. A
  // d_Value gives its value. Any other object is borrowed and is valid only while the cursor stays
  // on it.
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
  // An independent variable replays its first reading instead of evaluating or loading again.
  if (cached_) {
    if (cached_shared_) cursor_.OpenShared(cached_shared_);
    else cursor_.OpenOids(cached_oids_, elems_);
    return;
  }
  switch (source_) {
    case Source::kStatement: {
      // A nested statement runs again on every Open unless it is independent of the enclosing
      // statement, in which case its first result is kept.
      std::shared_ptr<v_d_Collection> r = statement_->Evaluate();
      cursor_.OpenShared(r);
      if (independent_) {
        cached_shared_ = r;
        cached_ = true;
      }
      return;
    }
    case Source::kThis: {
      d_Collection& c = *ctx_.collection();
      // A virtual collection is borrowed without copying; any other collection is snapshotted as
      // oids. Either way the context collection is read only once.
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
    // from_var_ was declared earlier, either in this statement or in the enclosing one, so its
    // cursor already stands on an element when this Open runs at a deeper level.
    case Source::kVariable: return OpenStored(from_var_->cursor().Current());
    case Source::kRoot: {
      // Without a path, OpenStored loads the root list itself.
      if (!path_) return OpenStored(nullptr);
      // The root object is loaded once and reused for every later Open.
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
  d_Database& db = ctx_.db();
  auto empty = std::make_shared<const std::vector<Oid>>();
  std::shared_ptr<const std::vector<Oid>> oids;
  if (!path_) {
    if (source_ == Source::kRoot) {
      d_List list(&db);
      list.SetOid(root_);
      list.Load();
      // The root list's elements as stored at this Open.
      oids = std::make_shared<const std::vector<Oid>>(list.ElementOids());
    } else if (!start) {
      oids = empty;
    } else if (auto* v = dynamic_cast<v_d_Collection*>(start)) {
      // The enclosing walk keeps the element alive while this one runs.
      cursor_.OpenShared(Borrowed<const v_d_Collection>(v));
      return;
    } else if (auto* c = dynamic_cast<d_Collection*>(start)) {
      oids = std::make_shared<const std::vector<Oid>>(c->ElementOids());
    } else {
      // A start that is neither a virtual nor a stored collection cannot be walked.
      Fail(kListExpected);
    }
  } else {
    // Follows every step but the last from `start`, then reads the oid stored in the last step's
    // attribute. A missing object along the way gives the null oid.
    d_Object* obj = start ? path_->Follow(*start, path_->steps().size() - 1) : nullptr;
    const Oid oid = obj ? StepOid(*obj, path_->steps().back()) : kNullOid;
    if (oid == kNullOid) {
      oids = empty;  // a list never created holds nothing
    } else {
      // A stored oid of any other type than list is refused, not read as an empty list.
      if (db.ElementType(oid) != kTypeList) Fail(kListExpected);
      d_List list(&db);
      list.SetOid(oid);
      list.Load();
      oids = std::make_shared<const std::vector<Oid>>(list.ElementOids());
    }
  }
  cursor_.OpenOids(oids, elems_);
  // Only an independent variable keeps its oids, because its list cannot change while the query
  // runs.
  if (independent_) {
    cached_oids_ = std::move(oids);
    cached_ = true;
  }
}

// ---------------------------------------------------------------- TWhereVar

TWhereVar::TWhereVar(d_Database& db, TSelVar& var, std::vector<std::string> names, std::vector<TAttrStep> steps)
    : var_(var), names_(std::move(names)), path_(db, std::move(steps)) {
  // Joins the names with dots, so {"p", "name"} gives "p.name".
  for (const std::string& n : names_) text_ += (text_.empty() ? "" : ".") + n;
  // steps is never empty, since FindPath builds a TWhereVar only for two names or more.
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
  // A single name is a variable and is resolved by FindVariable instead.
  if (names.size() < 2) return nullptr;
  // Each distinct name sequence gets one TWhereVar, so a path written twice in the condition
  // shares one walker.
  for (const auto& p : paths_)
    if (p->names() == names) return p.get();
  // Only this statement's variables start a path here; a dotted name that starts with an enclosing
  // statement's variable gets null.
  TSelVar* var = statement_.FindOwnVariable(names[0]);
  if (!var) return nullptr;
  std::vector<TAttrStep> steps;
  TElemDesc desc = var->elems();
  for (size_t i = 1; i < names.size(); ++i) {
    steps.push_back(ResolveStep(db_, desc, names[i]));
    // Only a hop leads further. After a scalar or a list, the next name is resolved against a
    // description with no attributes.
    desc = steps.back().IsHop() ? steps.back().reached : NoAttributes();
  }
  paths_.push_back(std::make_unique<TWhereVar>(db_, *var, names, std::move(steps)));
  return paths_.back().get();
}

ExpKind TSelAttrProcessor::VariableKind(const TExpVariable& variable) {
  // The cast assumes that every variable this resolver hands out is a ToqlVariable.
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
  // Reading a value moves no cursor, but Value is non-const, so the constness given by the
  // expression interface is cast away.
  return const_cast<ToqlVariable&>(static_cast<const ToqlVariable&>(variable)).Value();
}

std::optional<TqdValue> TSelAttrProcessor::CallFunction(const TExpFunction& function, const ExpArguments& arguments) {
  return const_cast<ToqlFunction&>(static_cast<const ToqlFunction&>(function)).Call(arguments);
}

// ---------------------------------------------------------------- TSelStatement: parsing

TSelStatement::TSelStatement(TQueryContext& context, TSelStatement* parent, int depth)
    : ctx_(context),
      db_(context.db()),
      parent_(parent),
      depth_(depth),
      resolver_(std::make_unique<TSelAttrProcessor>(*this, context.db())) {}

TSelStatement::~TSelStatement() = default;

bool TSelStatement::IsKeyword(const TScaner& sc, int index) const {
  // A negative index stands for a keyword that was never found, and it matches nothing.
  return index >= 0 && sc.lexem().kind == LexKind::kKeyword && sc.lexem().keyword == index;
}

TSelVar* TSelStatement::FindOwnVariable(const std::string& name) const {
  for (const auto& v : vars_)
    if (v->Name() == name) return v.get();
  return nullptr;
}

void TSelStatement::ParseQuery(TScaner& sc) {
  ParseStatement(sc);
  // After the statement and its optional ";", only the end of the text may follow.
  if (sc.lexem().kind != LexKind::kEndOfText) FailAt("Unexpected text after the statement", sc.lexem());
}

void TSelStatement::ParseStatement(TScaner& sc) {
  const TOqlKeywords& kw = ctx_.keywords();
  sc.NextLexem();
  if (!IsKeyword(sc, kw.select)) Fail("Invalid SELECT statement");
  sc.Advance();
  if (IsKeyword(sc, kw.distinct)) {
    // DISTINCT applies to the whole result and is checked in AddResult.
    distinct_ = true;
    sc.Advance();
  }
  const TSymResObject sym = ParseResult(sc);
  if (!IsKeyword(sc, kw.from)) Fail("The keyword FROM expected");
  sc.Advance();
  ParseFromItem(sc, TQuantifier::kNone);
  // The list ends only at a keyword or ";" (the items may go without commas).
  for (;;) {
    const LexKind k = sc.lexem().kind;
    if (k == LexKind::kKeyword || k == LexKind::kSemicolon) break;
    if (k == LexKind::kComma) sc.Advance();
    ParseFromItem(sc, TQuantifier::kNone);
  }
  // WHERE is optional; without it condition_ stays null and every row is added.
  if (IsKeyword(sc, kw.where)) ParseCondition(sc);
  if (sc.lexem().kind == LexKind::kSemicolon) sc.Advance();
  // The result is checked last because it names variables that only the FROM items declare.
  CheckResult(sym);
}

TSymResObject TSelStatement::ParseResult(TScaner& sc) {
  TSymResObject sym;
  const TLexem& lx = sc.lexem();
  // A bare name gives a one-element result. A "(" gives a list result, in which each row becomes a
  // struct.
  if (IsName(lx)) {
    sym.elements.push_back(ParseResultElement(sc));
    return sym;
  }
  if (lx.kind != LexKind::kLParen) Fail("Invalid selected object");
  sym.list = true;
  sc.Advance();
  sym.elements.push_back(ParseResultElement(sc));
  for (;;) {
    const TLexem& next = sc.lexem();
    if (next.kind == LexKind::kRParen) break;
    // Commas between list elements are optional: a name may directly follow the previous element.
    if (next.kind == LexKind::kComma) {
      sc.Advance();
    } else if (!IsName(next)) {
      FailAt("\")\" expected", next);
    }
    sym.elements.push_back(ParseResultElement(sc));
  }
  sc.Advance();
  return sym;
}

TSymResElement TSelStatement::ParseResultElement(TScaner& sc) {
  TSymResElement e;
  if (!IsName(sc.lexem())) FailAt("Identifier expected", sc.lexem());
  // An identifier followed by ":" is an alias. For example, "n: p.name" gives the alias n, the
  // variable p and the attributes {name}. A dotted start cannot be an alias.
  if (sc.lexem().kind == LexKind::kIdentifier) {
    std::string first = sc.lexem().text;
    sc.Advance();
    if (sc.lexem().kind != LexKind::kColon) {
      e.variable = std::move(first);
      return e;
    }
    e.alias = std::move(first);
    sc.Advance();
    if (!IsName(sc.lexem())) FailAt("Identifier expected", sc.lexem());
  }
  e.variable = sc.lexem().text;
  bool more = sc.lexem().kind == LexKind::kQualifiedStart;
  sc.Advance();
  while (more) {
    sc.Advance();  // the "." a qualified-name start is followed by
    if (!IsName(sc.lexem())) FailAt("Identifier expected", sc.lexem());
    e.attributes.push_back(sc.lexem().text);
    more = sc.lexem().kind == LexKind::kQualifiedStart;
    sc.Advance();
  }
  return e;
}

std::vector<std::string> TSelStatement::ParsePathNames(TScaner& sc) {
  // "a.b.c" gives {"a", "b", "c"}, and the lexeme after "c" becomes current.
  std::vector<std::string> names{sc.lexem().text};
  bool more = sc.lexem().kind == LexKind::kQualifiedStart;
  sc.Advance();
  while (more) {
    sc.Advance();  // the "."
    if (!IsName(sc.lexem())) FailAt("Invalid FROM item", sc.lexem());
    names.push_back(sc.lexem().text);
    more = sc.lexem().kind == LexKind::kQualifiedStart;
    sc.Advance();
  }
  return names;
}

std::string TSelStatement::ParseVariableName(TScaner& sc) {
  if (sc.lexem().kind != LexKind::kIdentifier) FailAt("Identifier expected", sc.lexem());
  std::string name = sc.lexem().text;
  sc.Advance();
  return name;
}

std::unique_ptr<TSelStatement> TSelStatement::ParseNested(TScaner& sc) {
  // The "(" is current.
  if (depth_ + 1 > kMaxStatementNesting) Fail("Statements nested too deeply");
  sc.Advance();
  // The nested statement shares the query context and has this statement as its parent for
  // variable lookup.
  auto nested = std::make_unique<TSelStatement>(ctx_, this, depth_ + 1);
  nested->ParseStatement(sc);
  if (sc.lexem().kind != LexKind::kRParen) FailAt("\")\" expected", sc.lexem());
  sc.Advance();
  return nested;
}

void TSelStatement::ParseFromItem(TScaner& sc, TQuantifier quantifier) {
  const TOqlKeywords& kw = ctx_.keywords();
  sc.NextLexem();
  // The lexeme is copied because Advance replaces the current one.
  const TLexem lx = sc.lexem();
  std::string name;
  std::unique_ptr<TSelStatement> nested;
  std::vector<std::string> path;
  if (lx.kind == LexKind::kLParen) {
    nested = ParseNested(sc);
    // A nested statement is named with ". x" or "AS x".
    if (sc.lexem().kind != LexKind::kDot && !IsKeyword(sc, kw.as)) FailAt("\".\" expected", sc.lexem());
    sc.Advance();
    name = ParseVariableName(sc);
  } else if (lx.kind == LexKind::kIdentifier) {
    std::string first = lx.text;
    sc.Advance();
    // "x IN path" or "x IN (SELECT ...)".
    if (IsKeyword(sc, kw.in)) {
      name = std::move(first);
      sc.Advance();
      if (sc.lexem().kind == LexKind::kLParen) nested = ParseNested(sc);
      else if (IsName(sc.lexem())) path = ParsePathNames(sc);
      else FailAt("Invalid FROM item", sc.lexem());
    } else if (IsKeyword(sc, kw.as)) {
      // "name AS x": x ranges over the one-name path.
      sc.Advance();
      name = ParseVariableName(sc);
      path.push_back(std::move(first));
    } else {
      FailAt("Invalid FROM item", sc.lexem());  // a path of one name and no variable
    }
  } else if (lx.kind == LexKind::kQualifiedStart) {
    path = ParsePathNames(sc);
    if (IsKeyword(sc, kw.as)) {
      sc.Advance();
      name = ParseVariableName(sc);
    } else {
      // Without AS, the last name is the variable and the rest is the path, so "r.x" declares x
      // over r.
      name = path.back();
      path.pop_back();
    }
  } else if (IsKeyword(sc, kw.in)) {
    // IN with no variable name before it.
    FailAt("Identifier expected", lx);
  } else {
    FailAt("Invalid FROM item", lx);
  }

  auto var = std::make_unique<TSelVar>(ctx_, name);
  var->quantifier_ = quantifier;
  if (nested) {
    var->source_ = TSelVar::Source::kStatement;
    var->elems_ = nested->result_desc();
    // A nested statement that reads none of this statement's variables cannot change during the
    // query, so its result may be cached.
    var->independent_ = !nested->uses_enclosing();
    var->statement_ = std::move(nested);
  } else {
    ResolvePath(*var, std::move(path));
  }
  // Checked only after resolving, so a path cannot name the variable it declares. Only own
  // variables are compared, so an enclosing variable's name may be reused.
  if (FindOwnVariable(name)) Fail("Variable redeclared --> " + name);
  vars_.push_back(std::move(var));
}

void TSelStatement::ResolvePath(TSelVar& var, std::vector<std::string> names) {
  const std::string& first = names.front();
  std::vector<TAttrStep> steps;
  TElemDesc desc;  // what the first name is, when it is an object
  // Searches own variables first, then only the direct parent. Using the parent's variable marks
  // this statement so that the enclosing one re-evaluates it on every Open.
  auto declared = [&]() -> TSelVar* {
    if (TSelVar* v = FindOwnVariable(first)) return v;
    if (parent_) {
      if (TSelVar* v = parent_->FindOwnVariable(first)) {
        uses_enclosing_ = true;
        return v;
      }
    }
    return nullptr;
  };
  auto from_variable = [&](TSelVar* v) {
    var.source_ = TSelVar::Source::kVariable;
    var.from_var_ = v;
    desc = v->elems();
  };

  // In a collection context, a first name is either THIS or a declared variable; roots are not
  // consulted.
  if (ctx_.collection()) {
    // THIS is matched without regard to case.
    if (UpperCase(first) == "THIS") {
      var.source_ = TSelVar::Source::kThis;
      var.independent_ = true;
      if (names.size() > 1) Fail("Attr does not exist");  // a collection has no attributes
      var.elems_ = CollectionElements(*ctx_.collection());
      return;
    }
    TSelVar* v = declared();
    if (!v) Fail("Undeclared identifier --> " + first);
    from_variable(v);
  } else if (ctx_.object()) {
    const TElemDesc& cd = ctx_.object_desc();
    // In an object context, an attribute of the context class takes precedence over a variable of
    // the same name.
    if (cd.cls != 0 && db_.Project().AttrByName(cd.cls, first) != 0) {
      var.source_ = TSelVar::Source::kContextAttr;
      var.independent_ = true;
      steps.push_back(ResolveStep(db_, cd, first));
    } else if (TSelVar* v = declared()) {
      from_variable(v);
    } else {
      Fail("Undeclared identifier --> " + first);
    }
  } else {
    // Without a context, a root name takes precedence over a variable of the same name.
    const Oid root = db_.LookupRoot(first);
    if (root != kNullOid) {
      var.source_ = TSelVar::Source::kRoot;
      var.root_ = root;
      var.independent_ = true;
      const int type = db_.ElementType(root);
      if (type == kTypeList) {
        desc.type = kTypeList;
        if (names.size() == 1) {
          // A root list alone: its elements are described from the schema variable or from the
          // stored header.
          var.elems_ = RootListElements(db_, first, root);
          return;
        }
      } else if (type == kTypeObject) {
        desc.type = kTypeObject;
        const int cls = db_.ElementClass(root);
        desc.cls = db_.Project().Class(cls) ? cls : 0;
      }
    } else if (TSelVar* v = declared()) {
      from_variable(v);
    } else {
      Fail("Undeclared identifier --> " + first);
    }
  }

  // The further names: attributes of the class reached so far.
  for (size_t i = 1; i < names.size(); ++i) {
    // Each name is resolved against what the previous step reached; the first is resolved against
    // the start's description.
    if (!steps.empty()) desc = steps.back().IsHop() ? steps.back().reached : NoAttributes();
    steps.push_back(ResolveStep(db_, desc, names[i]));
  }
  // A start with no further names must itself be a list, as a root list handled above or a
  // variable ranging over lists. Nothing is known of that list's elements.
  if (steps.empty()) {
    // A variable alone: its elements must be lists.
    if (desc.type != kTypeList) Fail(std::string(kListExpected) + " --> " + first);
    var.elems_ = TElemDesc{};
    return;
  }
  // However long the path, its last step must be a list attribute, whose element description the
  // variable takes.
  if (!steps.back().IsList()) Fail(std::string(kListExpected) + " --> " + names.back());
  var.elems_ = steps.back().list_elems;
  var.path_ = std::make_unique<TPathWalker>(db_, std::move(steps));
}

void TSelStatement::ParseCondition(TScaner& sc) {
  const TOqlKeywords& kw = ctx_.keywords();
  // Skips the WHERE keyword.
  sc.Advance();
  TQuantifier quantifier = TQuantifier::kNone;
  if (IsKeyword(sc, kw.exists)) {
    quantifier = TQuantifier::kExists;
    sc.Advance();
  } else if (IsKeyword(sc, kw.for_)) {
    sc.Advance();
    if (!IsKeyword(sc, kw.all)) FailAt("\"FOR ALL\" expected", sc.lexem());
    quantifier = TQuantifier::kForAll;
    sc.Advance();
  }
  // A quantified item is declared as the last variable, which Evaluate and Innermost rely on. With
  // one WHERE per statement, there is at most one.
  if (quantifier != TQuantifier::kNone) {
    ParseFromItem(sc, quantifier);
    if (sc.lexem().kind != LexKind::kColon) FailAt("\":\" expected", sc.lexem());
    sc.Advance();
  }
  // The resolver stays in scope while the condition is parsed, so its names resolve against this
  // statement's variables and paths.
  ResolverScope scope(resolver_.get());
  TExpProcessor parser;
  // Parsing stops at an unbalanced ")", which leaves a nested statement's closing parenthesis for
  // ParseNested.
  condition_ = parser.Parse(sc, TExpProcessor::kEndAtUnbalancedParen | TExpProcessor::kEndAtAssign);
  if (!condition_) Fail("Invalid WHERE item --> " + parser.ErrorText());
  // A condition that is not statically boolean is refused at parse time, not at each row.
  if (condition_->StaticKind() != ExpKind::kBoolean) Fail("Boolean expression expected in WHERE item");
}

void TSelStatement::CheckResult(const TSymResObject& sym) {
  result_.list = sym.list;
  for (const TSymResElement& s : sym.elements) {
    TResElement e;
    // Result elements name only this statement's variables, never the parent's.
    e.var = FindOwnVariable(s.variable);
    if (!e.var) Fail("Undeclared identifier --> " + s.variable);
    e.desc = e.var->elems();
    if (!s.attributes.empty()) {
      if (!e.desc.MayHaveAttributes()) Fail("Invalid result definition");
      std::vector<TAttrStep> steps;
      for (const std::string& a : s.attributes) {
        // Every attribute before the last must be a hop to an object.
        if (!steps.empty() && !steps.back().IsHop()) Fail("Invalid result definition");
        steps.push_back(ResolveStep(db_, steps.empty() ? e.desc : steps.back().reached, a));
      }
      e.desc = ReachedDesc(steps.back());
      e.path = std::make_unique<TPathWalker>(db_, std::move(steps));
    }
    // The field name is the alias, else the last attribute, else empty: "p.name" gives "name" and
    // "p" gives "".
    e.name = !s.alias.empty() ? s.alias : s.attributes.empty() ? std::string() : s.attributes.back();
    result_.elements.push_back(std::move(e));
  }
  if (!result_.list) {
    result_.desc = result_.elements.front().desc;
    return;
  }
  auto fields = std::make_shared<TStructDesc>();
  for (const TResElement& e : result_.elements) {
    // A repeated non-empty field name is refused; empty names may repeat.
    if (!e.name.empty() && fields->FieldNumber(e.name) != 0) Fail("Structure Attr redeclared --> " + e.name);
    fields->fields.push_back(TStructField{e.name, e.desc.Kind(), e.desc});
  }
  result_.desc = TElemDesc{};
  result_.desc.fields = std::move(fields);
}

// ---------------------------------------------------------------- TSelStatement: evaluation

std::shared_ptr<v_d_Collection> TSelStatement::Evaluate() {
  // Each run makes a fresh collection and clears seen_, so DISTINCT applies within one run only.
  collection_ = std::make_shared<v_d_Collection>(&db_);
  collection_->set_element_desc(result_.desc);
  seen_.clear();
  ResolverScope scope(resolver_.get());

  // The nested loops over the items without quantifier, kept on a counter
  // instead of the stack.
  size_t plain = vars_.size();
  // A quantified last variable is left out of the loops and walked inside Innermost. With the
  // items a and b, level 0 steps through a; for each element of a, b is reopened at level 1; each
  // element of b reaches Innermost; when b runs out, control returns to level 0.
  if (plain > 0 && vars_.back()->quantifier() != TQuantifier::kNone) --plain;
  if (plain > 0) {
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
  // The collection is moved out so the statement keeps no reference to the result.
  std::shared_ptr<v_d_Collection> result = std::move(collection_);
  collection_.reset();
  return result;
}

void TSelStatement::EvaluateInto(const RowSink& sink) {
  // sink_ is cleared on both the normal and the throwing path, so a later Evaluate collects again.
  sink_ = &sink;
  try {
    Evaluate();
  } catch (...) {
    sink_ = nullptr;
    throw;
  }
  sink_ = nullptr;
}

void TSelStatement::Innermost() {
  TSelVar* q = vars_.back()->quantifier() != TQuantifier::kNone ? vars_.back().get() : nullptr;
  if (!q) {
    // Without a quantifier, each combination of the plain variables is one row.
    if (!condition_ || IsTrue(condition_->Evaluate())) AddResult();
    return;
  }
  q->Open();
  // EXISTS adds the row once, at the first true condition; an empty list adds nothing.
  if (q->quantifier() == TQuantifier::kExists) {
    while (q->cursor().Next())
      if (IsTrue(condition_->Evaluate())) {
        AddResult();
        return;
      }
    return;
  }
  // FOR ALL stops at the first false condition, while undefined values do not stop it. An empty
  // list adds the row.
  while (q->cursor().Next())
    if (IsFalse(condition_->Evaluate())) return;
  AddResult();
}

void TSelStatement::AddResult() {
  if (!result_.list) {
    TResElement& e = result_.elements.front();
    // Streaming hands out the cursor's element directly, with no copy.
    if (sink_ && !e.path && !distinct_) {
      // Streamed: the element itself, not a detached copy of it.
      if (d_Object* current = e.var->cursor().Current()) (*sink_)(*current);
      return;
    }
    if (!e.path && distinct_) {
      // A stored element seen before is passed over before it is loaded.
      d_Object* current = e.var->cursor().Current();
      // A stored element already seen is skipped before ResultObject loads or copies it;
      // IsDuplicate records new oids.
      if (current && current->oid() != kNullOid && seen_.count(current->oid())) return;
    }
    std::shared_ptr<d_Object> obj = ResultObject(e);
    // A missing result, such as an undefined path, adds nothing.
    if (!obj || (distinct_ && IsDuplicate(*obj))) return;
    if (sink_) {
      (*sink_)(*obj);
      return;
    }
    collection_->Append(std::move(obj));
    return;
  }
  auto s = std::make_shared<v_d_Struct>(&db_);
  // Each field gets the element's value, or an empty value when it is missing.
  for (TResElement& e : result_.elements) s->AddField(e.name, ResultValue(e));
  if (distinct_ && IsDuplicate(*s)) return;
  if (sink_) {
    (*sink_)(*s);
    return;
  }
  collection_->Append(std::move(s));
}

// The element a one-element result adds: the variable's current element
// (detached from a reusable object), or what the attributes lead to.
std::shared_ptr<d_Object> TSelStatement::ResultObject(TResElement& e) {
  d_Object* current = e.var->cursor().Current();
  if (!current) return nullptr;
  if (!e.path) {
    // A reusable cursor object is overwritten by the next step, so it is copied. A shared element
    // is handed on as it is, and any other element is copied.
    if (e.var->cursor().CurrentIsReusable()) return DetachedInstance(db_, *current);
    if (const auto& shared = e.var->cursor().CurrentShared()) return shared;
    return DetachedInstance(db_, *current);
  }
  const TAttrStep& last = e.path->steps().back();
  d_Object* obj = e.path->Follow(*current, e.path->steps().size() - 1);
  if (!obj) return nullptr;
  // A step without an attribute is read as a value; an object value is returned directly and a
  // scalar is wrapped.
  if (!last.attr) {
    TqdValue v = ReadStep(db_, *obj, last);
    if (v.object()) return v.object();
    return ValueObject(db_, v);
  }
  // An object or list attribute gives the referenced object, loaded by its oid.
  if (last.IsHop() || last.IsList()) return LoadedInstance(db_, StepOid(*obj, last));
  return ValueObject(db_, ReadStep(db_, *obj, last));
}

// A field of a list result: the element's value, objects carried as loaded
// instances.
TqdValue TSelStatement::ResultValue(TResElement& e) {
  d_Object* current = e.var->cursor().Current();
  if (!current) return TqdValue();
  if (!e.path) {
    // A scalar element is returned as its value; objects go through ResultObject.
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
  // Stored results compare by oid: insert reports false when the oid was already added.
  if (candidate.oid() != kNullOid) return !seen_.insert(candidate.oid()).second;
  // Transient results compare by value against the transient elements already collected, or by
  // identity.
  for (const auto& e : collection_->elements())
    if (e->oid() == kNullOid && (e.get() == &candidate || e->CompareWithValue(candidate))) return true;
  return false;
}

}  // namespace zlt

/*
 * Parses one SELECT statement from the scanner and checks it against the query context and the
 * schema. ParseStatement drives the grammar "SELECT [DISTINCT] result FROM items [WHERE
 * [quantifier item :] condition] [;]". DeclareVariable turns each from-item into a TSelVar, and
 * ResolvePath picks where that variable's list comes from: the context collection, an attribute of
 * the context object, a declared variable or a stored root. Parenthesized statements are parsed
 * recursively, with this statement as parent, so they may start paths at its variables. The result
 * elements are checked last, by CheckResult, once every variable is declared.
 */
#include "query/oql_statement.h"

#include <utility>

#include "base/cp1251.h"
#include "engine/attr_type.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/file_format.h"
#include "engine/schema.h"
#include "query/exp_processor.h"
#include "query/oql_statement_internal.h"
#include "query/scanner.h"

namespace zlt {

using namespace qdbfmt;
using namespace oql_internal;

namespace {

// A qualified-name start is the first name of a dotted path, so either kind may begin a result
// element or a path.
bool IsName(const TLexem& lx) { return lx.kind == LexKind::kIdentifier || lx.kind == LexKind::kQualifiedStart; }

// The elements of a root list: the schema's variable for the root when it
// names one class, else the typing of the stored header.
TElemDesc RootListElements(d_Database& db, const std::string& name, Oid oid) {
  // The first schema variable for this root with a list type code and a nonzero direct type
  // decides the typing.
  const TqdbProject& project = db.Project();
  for (const TqdbVar& v : project.variables()) {
    if (v.root_name != name || NormalizeTypeCode(v.code) != kAttrList || v.direct_type == 0) continue;
    TElemDesc d;
    d.type = v.direct_type;
    // The class number is the 1-based index of the class whose def_oid equals the variable's
    // param; the loop does not stop, so the last match wins, and with no match cls keeps its
    // default.
    if (v.direct_type == kTypeObject) {
      const std::vector<TqdbClass>& classes = project.classes();
      for (size_t i = 0; i < classes.size(); ++i)
        if (classes[i].def_oid == v.param) d.cls = int(i + 1);
    }
    return d;
  }
  // No schema variable matched, so the stored list is loaded and its own header gives the element
  // typing.
  d_List list(&db);
  list.SetOid(oid);
  list.Load();
  return CollectionElements(list);
}

}  // namespace

// ---------------------------------------------------------------- TSelStatement: parsing

TSelStatement::TSelStatement(TQueryContext& context, TSelStatement* parent, int depth)
    : ctx_(context),
      db_(context.db()),
      parent_(parent),
      depth_(depth),
      resolver_(std::make_unique<TSelAttrProcessor>(*this, context.db())) {}

TSelStatement::~TSelStatement() = default;

bool TSelStatement::IsKeyword(const TScaner& sc, int index) const {
  // A negative index never matches any keyword.
  return index >= 0 && sc.lexem().kind == LexKind::kKeyword && sc.lexem().keyword == index;
}

TSelVar* TSelStatement::FindOwnVariable(const std::string& name) const {
  // Only this statement's own variables; FindDeclared also looks one level up.
  for (const auto& v : vars_)
    if (v->Name() == name) return v.get();
  return nullptr;
}

void TSelStatement::ParseQuery(TScaner& sc) {
  ParseStatement(sc);
  // Anything after the statement and its optional ";" is an error.
  if (sc.lexem().kind != LexKind::kEndOfText) FailAt("Unexpected text after the statement", sc.lexem());
}

void TSelStatement::ParseStatement(TScaner& sc) {
  const TOqlKeywords& kw = ctx_.keywords();
  sc.NextLexem();
  if (!IsKeyword(sc, kw.select)) Fail("Invalid SELECT statement");
  sc.Advance();
  if (IsKeyword(sc, kw.distinct)) {
    distinct_ = true;
    sc.Advance();
  }
  const TSymResObject sym = ParseResult(sc);
  if (!IsKeyword(sc, kw.from)) Fail("The keyword FROM expected");
  sc.Advance();
  // The first from-item is required; the loop below reads any further ones.
  DeclareVariable(ParseFromItem(sc), TQuantifier::kNone);
  // The list ends only at a keyword or ";" (the items may go without commas).
  for (;;) {
    const LexKind k = sc.lexem().kind;
    if (k == LexKind::kKeyword || k == LexKind::kSemicolon) break;
    // The comma is optional, and the loop continues past it with the next item.
    if (k == LexKind::kComma) sc.Advance();
    DeclareVariable(ParseFromItem(sc), TQuantifier::kNone);
  }
  // ParseCondition moves past WHERE itself.
  if (IsKeyword(sc, kw.where)) ParseCondition(sc);
  if (sc.lexem().kind == LexKind::kSemicolon) sc.Advance();
  // Checked last so that result elements may name any FROM variable, as well as the variable a
  // WHERE quantifier declares.
  CheckResult(sym);
}

TSymResObject TSelStatement::ParseResult(TScaner& sc) {
  TSymResObject sym;
  const TLexem& lx = sc.lexem();
  // A bare name gives a one-element result; "(" starts a list result whose elements become the
  // fields of a structure.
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
    if (next.kind == LexKind::kComma) {
      sc.Advance();
    } else if (!IsName(next)) {
      FailAt("\")\" expected", next);
    }
    sym.elements.push_back(ParseResultElement(sc));
  }
  // Moves past the ")".
  sc.Advance();
  return sym;
}

// Forms: "v", "v.a.b" and "alias: v.a.b". For example "n: p.name" gives alias n, variable p and
// attributes [name]. Only a plain identifier is checked for a following ":", so a dotted path
// cannot be an alias.
TSymResElement TSelStatement::ParseResultElement(TScaner& sc) {
  TSymResElement e;
  if (!IsName(sc.lexem())) FailAt("Identifier expected", sc.lexem());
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
  // Each name lexeme tells whether a "." follows it, and the loop runs while the last name read
  // was such a start.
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
  // The first name is not checked here, because callers check IsName before calling.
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
  // The nested statement gets this one as parent, so FindDeclared can find this statement's
  // variables, one level up only.
  auto nested = std::make_unique<TSelStatement>(ctx_, this, depth_ + 1);
  nested->ParseStatement(sc);
  // The nested statement's parse must stop with its closing ")" current.
  if (sc.lexem().kind != LexKind::kRParen) FailAt("\")\" expected", sc.lexem());
  sc.Advance();
  return nested;
}

// One from-item as written (the grammar's from-item forms); the variable
// name is always set, the nested statement or the path names what it
// ranges over.
TSymFromItem TSelStatement::ParseFromItem(TScaner& sc) {
  const TOqlKeywords& kw = ctx_.keywords();
  sc.NextLexem();
  const TLexem lx = sc.lexem();
  TSymFromItem item;
  if (lx.kind == LexKind::kLParen) {
    // "(" statement ")" "." variable | "(" statement ")" AS variable
    item.nested = ParseNested(sc);
    // Either "." or AS is accepted, and the single Advance skips whichever one it is.
    if (sc.lexem().kind != LexKind::kDot && !IsKeyword(sc, kw.as)) FailAt("\".\" expected", sc.lexem());
    sc.Advance();
    item.name = ParseVariableName(sc);
  } else if (lx.kind == LexKind::kIdentifier) {
    // variable IN path | variable IN "(" statement ")" | name AS variable
    std::string first = lx.text;
    sc.Advance();
    if (IsKeyword(sc, kw.in)) {
      item.name = std::move(first);
      sc.Advance();
      if (sc.lexem().kind == LexKind::kLParen) item.nested = ParseNested(sc);
      else if (IsName(sc.lexem())) item.path = ParsePathNames(sc);
      else FailAt("Invalid FROM item", sc.lexem());
    } else if (IsKeyword(sc, kw.as)) {
      sc.Advance();
      item.name = ParseVariableName(sc);
      item.path.push_back(std::move(first));
    } else {
      FailAt("Invalid FROM item", sc.lexem());  // a path of one name and no variable
    }
  } else if (lx.kind == LexKind::kQualifiedStart) {
    // path "." variable | path AS variable
    item.path = ParsePathNames(sc);
    if (IsKeyword(sc, kw.as)) {
      sc.Advance();
      item.name = ParseVariableName(sc);
    } else {
      // Without AS, the last dotted name is the variable: "a.b.c" ranges c over the list at a.b.
      item.name = item.path.back();
      item.path.pop_back();
    }
  } else if (IsKeyword(sc, kw.in)) {
    // IN as the first lexeme means the variable name before it is missing.
    FailAt("Identifier expected", lx);
  } else {
    FailAt("Invalid FROM item", lx);
  }
  return item;
}

void TSelStatement::ParseCondition(TScaner& sc) {
  const TOqlKeywords& kw = ctx_.keywords();
  // Moves past WHERE.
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
  // A quantified variable is declared before the condition so that the condition can name it; a
  // ":" ends its from-item.
  if (quantifier != TQuantifier::kNone) {
    DeclareVariable(ParseFromItem(sc), quantifier);
    if (sc.lexem().kind != LexKind::kColon) FailAt("\":\" expected", sc.lexem());
    sc.Advance();
  }
  // The scope makes names in the condition resolve through this statement's TSelAttrProcessor. The
  // condition ends at an unbalanced ")", so inside a nested statement it stops before that
  // statement's closing parenthesis.
  ResolverScope scope(resolver_.get());
  TExpProcessor parser;
  condition_ = parser.Parse(sc, TExpProcessor::kEndAtUnbalancedParen | TExpProcessor::kEndAtAssign);
  if (!condition_) Fail("Invalid WHERE item --> " + parser.ErrorText());
  // The condition's type must be Boolean at parse time.
  if (condition_->StaticKind() != ExpKind::kBoolean) Fail("Boolean expression expected in WHERE item");
}

// ---------------------------------------------------------------- TSelStatement: checking
// What was parsed, against the context and the schema.

void TSelStatement::DeclareVariable(TSymFromItem item, TQuantifier quantifier) {
  auto var = std::make_unique<TSelVar>(ctx_, item.name);
  var->quantifier_ = quantifier;
  // A nested statement that names no enclosing variable yields the same result on every run, so
  // Open may cache it.
  if (item.nested) {
    var->source_ = TSelVar::Source::kStatement;
    var->elems_ = item.nested->result_desc();
    var->independent_ = !item.nested->uses_enclosing();
    var->statement_ = std::move(item.nested);
  } else {
    ResolvePath(*var, std::move(item.path));
  }
  // Checked after resolution and before the push, so the new variable's own path never resolves to
  // itself.
  if (FindOwnVariable(item.name)) Fail("Variable redeclared --> " + item.name);
  vars_.push_back(std::move(var));
}

// The first name of a from-item's path decides where the walk starts (by
// the kind of context, as the grammar in oql_processor.h says); the
// further names are attributes (ResolveAttributes).
void TSelStatement::ResolvePath(TSelVar& var, std::vector<std::string> names) {
  const std::string& first = names.front();
  std::vector<TAttrStep> steps;  // the context attribute's step, when the path starts with one
  TElemDesc desc;                // what the first name is, when it is an object
  // With a context collection, THIS (in any letter case) names the collection, and any other first
  // name must be a declared variable.
  if (ctx_.collection()) {
    if (UpperCase(first) == "THIS") {
      var.source_ = TSelVar::Source::kThis;
      var.independent_ = true;
      if (names.size() > 1) Fail("Attr does not exist");  // a collection has no attributes
      var.elems_ = CollectionElements(*ctx_.collection());
      return;
    }
    StartAtDeclared(var, first, desc);
  } else if (ctx_.object()) {
    const TElemDesc& cd = ctx_.object_desc();
    // An attribute of the context object's class takes precedence over a declared variable of the
    // same name.
    if (cd.cls != 0 && db_.Project().AttrByName(cd.cls, first) != 0) {
      var.source_ = TSelVar::Source::kContextAttr;
      var.independent_ = true;
      steps.push_back(ResolveStep(db_, cd, first));
    } else {
      StartAtDeclared(var, first, desc);
    }
  } else {
    // Without a context, a stored root name takes precedence over a declared variable.
    const Oid root = db_.LookupRoot(first);
    if (root == kNullOid) {
      StartAtDeclared(var, first, desc);
    } else {
      StartAtRoot(var, root, desc);
      // A list root named alone is the list the variable ranges over, typed by RootListElements.
      if (desc.type == kTypeList && names.size() == 1) {
        var.elems_ = RootListElements(db_, first, root);  // the root list itself
        return;
      }
    }
  }
  // The steps are empty here except for a context attribute.
  ResolveAttributes(var, names, std::move(steps), desc);
}

TSelVar* TSelStatement::FindDeclared(const std::string& name) {
  if (TSelVar* v = FindOwnVariable(name)) return v;
  if (parent_) {
    if (TSelVar* v = parent_->FindOwnVariable(name)) {
      // This marks the nested statement as dependent, so the enclosing variable does not cache its
      // result (see DeclareVariable).
      uses_enclosing_ = true;
      return v;
    }
  }
  return nullptr;
}

void TSelStatement::StartAtDeclared(TSelVar& var, const std::string& name, TElemDesc& desc) {
  TSelVar* v = FindDeclared(name);
  if (!v) Fail("Undeclared identifier --> " + name);
  var.source_ = TSelVar::Source::kVariable;
  var.from_var_ = v;
  desc = v->elems();
}

void TSelStatement::StartAtRoot(TSelVar& var, Oid root, TElemDesc& desc) {
  var.source_ = TSelVar::Source::kRoot;
  var.root_ = root;
  var.independent_ = true;
  // For other element types desc is left unchanged, so a lone name then fails the list check in
  // ResolveAttributes; a class number unknown to the project becomes 0.
  const int type = db_.ElementType(root);
  if (type == kTypeList) {
    desc.type = kTypeList;
  } else if (type == kTypeObject) {
    desc.type = kTypeObject;
    const int cls = db_.ElementClass(root);
    desc.cls = db_.Project().Class(cls) ? cls : 0;
  }
}

void TSelStatement::ResolveAttributes(TSelVar& var, const std::vector<std::string>& names,
                                      std::vector<TAttrStep> steps, TElemDesc desc) {
  // Each further name resolves against what the previous step reaches. A scalar or list step in
  // the middle yields type -1, so the next name cannot resolve against it.
  for (size_t i = 1; i < names.size(); ++i) {
    if (!steps.empty()) desc = AttributesAfter(steps.back());
    steps.push_back(ResolveStep(db_, desc, names[i]));
  }
  // With no steps, the first name alone must hold lists, and the element typing is left empty.
  if (steps.empty()) {
    // A variable alone: its elements must be lists.
    if (desc.type != kTypeList) Fail(std::string(kListExpected) + " --> " + names.front());
    var.elems_ = TElemDesc{};
    return;
  }
  // The last step must reach a list; its element typing types the variable, and the walker is kept
  // for Open.
  if (!steps.back().IsList()) Fail(std::string(kListExpected) + " --> " + names.back());
  var.elems_ = steps.back().list_elems;
  var.path_ = std::make_unique<TPathWalker>(db_, std::move(steps));
}

void TSelStatement::CheckResult(const TSymResObject& sym) {
  result_.list = sym.list;
  for (const TSymResElement& s : sym.elements) result_.elements.push_back(CheckResultElement(s));
  if (!result_.list) {
    result_.desc = result_.elements.front().desc;
    return;
  }
  auto fields = std::make_shared<TStructDesc>();
  for (const TResElement& e : result_.elements) {
    // Only named fields are checked for duplicates, so several unnamed fields may coexist; a
    // FieldNumber of 0 means the name is not present.
    if (!e.name.empty() && fields->FieldNumber(e.name) != 0) Fail("Structure Attr redeclared --> " + e.name);
    fields->fields.push_back(TStructField{e.name, e.desc.Kind(), e.desc});
  }
  result_.desc = TElemDesc{};
  result_.desc.fields = std::move(fields);
}

TResElement TSelStatement::CheckResultElement(const TSymResElement& s) {
  TResElement e;
  // Result elements may name only this statement's own variables, not the enclosing statement's.
  e.var = FindOwnVariable(s.variable);
  if (!e.var) Fail("Undeclared identifier --> " + s.variable);
  e.desc = e.var->elems();
  if (!s.attributes.empty()) {
    if (!e.desc.MayHaveAttributes()) Fail("Invalid result definition");
    std::vector<TAttrStep> steps;
    for (const std::string& a : s.attributes) {
      // Every step but the last must be a hop: in "p.addr.city", addr has to be a reference or an
      // embedded object.
      if (!steps.empty() && !steps.back().IsHop()) Fail("Invalid result definition");
      steps.push_back(ResolveStep(db_, steps.empty() ? e.desc : steps.back().reached, a));
    }
    e.desc = ReachedDesc(steps.back());
    e.path = std::make_unique<TPathWalker>(db_, std::move(steps));
  }
  // The field name is the alias, else the last attribute, else empty.
  e.name = !s.alias.empty() ? s.alias : s.attributes.empty() ? std::string() : s.attributes.back();
  return e;
}

}  // namespace zlt

/*
 * Parses and runs a SELECT statement in one pass. For each body, Statement reads lexemes from its
 * scanner and picks the quantifier, the optional class, and a source: a FROM path, a bracketed
 * nested body, or the context. The WHERE condition is parsed with a TsqlAttrProcessor bound to
 * that class and pushed as the current resolver. The same resolver then serves each evaluation
 * while the source's identifiers are filtered by class and condition. SelectOids loads the schema
 * description once per processor and keeps the SQL keyword table active for the call; Select turns
 * the identifiers into objects.
 */
#include "query/sql_processor.h"

#include <bitset>

#include "base/cp1251.h"
#include "engine/attr_type.h"
#include "engine/d_database.h"
#include "engine/d_list.h"
#include "engine/file_format.h"
#include "engine/schema.h"
#include "engine/schema_attr.h"
#include "engine/user_object.h"
#include "query/exp_processor.h"
#include "query/keywords.h"
#include "query/scanner.h"
#include "query/sql_attr_processor.h"

namespace zlt {

namespace {

using qdbfmt::kTypeList;
using qdbfmt::kTypeObject;

// What a body selects from: one stored object, or the identifiers of a
// list's elements together with the class the list is typed with.
struct Source {
  // When true, oids holds exactly one object, which Body returns as the result and which may not
  // carry a WHERE condition.
  bool single = false;
  std::vector<Oid> oids;
  // Stays 0 unless the list's elements are typed as application objects. Body uses it only when no
  // class is named and the list is empty.
  int typed_class = 0;
};

// The identifiers a body kept and the class it settled on (0 when unknown). A nested body's class
// becomes the outer source's typed_class, and the outermost one becomes last_class.
struct Selection {
  std::vector<Oid> oids;
  int cls = 0;
};

// Attributes whose record slot holds the OID of an object: references,
// lists and embedded structures.
bool IsReferenceCode(int code) {
  // Normalizing first lets every variant code of a reference kind count, so a FROM path can step
  // through it.
  const int c = NormalizeTypeCode(code);
  return IsRefCode(c) || c == kAttrList || c == kAttrStruct;
}

// One run of one statement over one scanner.
class Statement {
 public:
  Statement(d_Database& db, const TqdbProject& project, const d_Object* context, int default_quantifier)
      : db_(db), project_(project), context_(context), default_quantifier_(default_quantifier) {}

  // The first lexeme must be SELECT and the whole text must be used up after the body. Trailing
  // text such as a second statement fails with the same message.
  Selection Run(const std::string& text) {
    scanner_.SetText(text);
    if (!IsWord(Peek(), "SELECT")) throw TSqlError("Invalid SELECT statement");
    scanner_.ClearLexem();
    Selection result = Body(0);
    if (Peek().kind != LexKind::kEndOfText) throw TSqlError("Invalid SELECT statement");
    return result;
  }

 private:
  // The code relies on repeated Peek calls returning the same lexeme until ClearLexem consumes it.
  // For example, Body tests one lexeme for ALL and then for ANY.
  const TLexem& Peek() {
    scanner_.NextLexem();
    return scanner_.lexem();
  }

  // Keywords are matched on the upper-cased word, whatever the active table.
  static bool IsWord(const TLexem& lx, const char* word) {
    return (lx.kind == LexKind::kKeyword || lx.kind == LexKind::kIdentifier) && UpperCase(lx.text) == word;
  }

  // The class number of an element: its stored class for an application
  // object, 0 for anything else.
  int ClassOf(Oid oid) { return db_.ElementType(oid) == kTypeObject ? db_.ElementClass(oid) : 0; }

  // depth counts bracket levels, so with kMaxSqlNesting at 32 the 33rd nested "(" raises the
  // error.
  Selection Body(int depth) {
    if (depth > kMaxSqlNesting) throw TSqlError("Nested SELECT too deep");
    int quantifier = default_quantifier_;
    if (IsWord(Peek(), "ALL")) {
      quantifier = TqdbSQLprocessor::kAllMatches;
      scanner_.ClearLexem();
    } else if (IsWord(Peek(), "ANY")) {
      quantifier = TqdbSQLprocessor::kFirstMatch;
      scanner_.ClearLexem();
    }

    int cls = 0;
    bool named = false;
    if (Peek().kind == LexKind::kIdentifier) {
      cls = project_.ClassByName(Peek().text);
      if (cls == 0) throw TSqlError("Invalid selecting class");
      named = true;
      scanner_.ClearLexem();
    }

    Source source;
    if (IsWord(Peek(), "FROM")) {
      scanner_.ClearLexem();
      source = Item(depth);
    } else {
      // Any lexeme other than the end of text, WHERE or a closing ")" inside brackets is consumed
      // as if it were FROM, and the context becomes the source. In "SELECT tPer WHERE n=1", WHERE
      // stays and the context is used.
      const TLexem& lx = Peek();
      const bool stands_for_from = lx.kind != LexKind::kEndOfText && !IsWord(lx, "WHERE") &&
                                   !(depth > 0 && lx.kind == LexKind::kRParen);
      if (stands_for_from) scanner_.ClearLexem();
      source = ContextSource();
    }

    // A single source or a non-empty list gives its first element's class; an element that is no
    // application object gives 0. Only an empty list falls back to the class the list is typed
    // with.
    if (!named) {
      if (source.single || !source.oids.empty())
        cls = ClassOf(source.oids.front());
      else
        cls = source.typed_class;
    }

    // The resolver must be bound and current before WHERE is parsed so that names resolve to this
    // class's attributes. The scope keeps it current through the evaluation loop below and
    // releases it on return or throw.
    TsqlAttrProcessor resolver(db_, project_);
    resolver.SetClass(cls);
    ResolverScope scope(&resolver);
    std::unique_ptr<TExpression> condition;
    if (IsWord(Peek(), "WHERE")) {
      scanner_.ClearLexem();
      TExpProcessor parser;
      // Inside brackets the condition must stop at the ")" that closes this body, leaving it for
      // Item to check.
      const unsigned flags = depth > 0 ? unsigned(TExpProcessor::kEndAtUnbalancedParen) : 0u;
      condition = parser.Parse(scanner_, flags);
      if (!condition) throw TSqlError(parser.ErrorText());
    }

    Selection result;
    result.cls = cls;
    if (source.single) {
      // The condition was parsed, so its errors have already been reported, but a single object
      // never accepts one.
      if (condition) throw TSqlError("Invalid SELECT statement");
      result.oids = source.oids;
      return result;
    }
    // Class 0 admits only elements whose class is 0, that is, elements that are not application
    // objects. A named or derived class admits itself and the classes in its allowed set.
    std::bitset<256> allowed;
    if (cls == 0)
      allowed.set(0);
    else
      allowed = project_.AllowedClassSet(cls);
    for (Oid oid : source.oids) {
      const int type = db_.ElementType(oid);
      if (type == qdbfmt::kTypeDeleted || type == qdbfmt::kTypeInvalid) continue;
      const int element_class = type == kTypeObject ? db_.ElementClass(oid) : 0;
      // Class numbers outside 0..255 cannot be tested against the 256-bit set, so such elements
      // are skipped like foreign classes.
      if (element_class < 0 || element_class > 255 || !allowed.test(size_t(element_class))) continue;
      if (condition) {
        resolver.LoadObject(oid);
        std::optional<TqdValue> v = condition->Evaluate();
        // Nothing, an empty value, a non-boolean result or false all drop the element. A condition
        // such as "6 AND 3" gives an integer and never selects.
        if (!v || v->Kind() != ExpKind::kBoolean || !v->AsBoolean()) continue;
      }
      result.oids.push_back(oid);
      // With first match, the loop stops after the first kept element, so the result has at most
      // one identifier.
      if (quantifier == TqdbSQLprocessor::kFirstMatch) break;
    }
    return result;
  }

  // A collection context supplies its elements. Any other context must be a stored object
  // (non-null identifier) and becomes a single source.
  Source ContextSource() {
    if (!context_) throw TSqlError("Invalid FROM item");
    Source s;
    if (const auto* list = dynamic_cast<const d_Collection*>(context_)) {
      s.oids = list->ElementOids();
      if (list->element_type() == kTypeObject) s.typed_class = list->element_class();
      return s;
    }
    if (context_->oid() == kNullOid) throw TSqlError("Invalid FROM item");
    s.single = true;
    s.oids.push_back(context_->oid());
    return s;
  }

  // A bracketed body becomes a list source typed with the nested class. When the outer body names
  // no class and the nested result is empty, the outer body still inherits that class.
  Source Item(int depth) {
    if (Peek().kind == LexKind::kLParen) {
      scanner_.ClearLexem();
      Selection nested = Body(depth + 1);
      if (Peek().kind != LexKind::kRParen) throw TSqlError("Invalid nested SELECT");
      scanner_.ClearLexem();
      Source s;
      s.oids = std::move(nested.oids);
      s.typed_class = nested.cls;
      return s;
    }
    std::vector<std::string> names = Names();
    Oid at;
    // With a context, the first name is an attribute of the context object, so the context must be
    // a stored non-collection object. Without a context, the first name is a database root.
    if (context_) {
      if (dynamic_cast<const d_Collection*>(context_) || context_->oid() == kNullOid)
        throw TSqlError("Invalid FROM item");
      at = Step(context_->oid(), names.front());
    } else {
      at = db_.LookupRoot(names.front());
    }
    // A null identifier along the path stops the walk early and ends in the error below.
    for (size_t i = 1; i < names.size() && at != kNullOid; ++i) at = Step(at, names[i]);
    if (at == kNullOid) throw TSqlError("Invalid FROM item");
    Source s;
    // Only a list or an application object can end a path. A list is loaded through d_List to read
    // its element identifiers and element class.
    switch (db_.ElementType(at)) {
      case kTypeList: {
        d_List list(&db_);
        list.SetOid(at);
        list.Load();
        s.oids = list.ElementOids();
        if (list.element_type() == kTypeObject) s.typed_class = list.element_class();
        return s;
      }
      case kTypeObject:
        s.single = true;
        s.oids.push_back(at);
        return s;
      default: throw TSqlError("Invalid FROM item");
    }
  }

  // name {"." name}
  std::vector<std::string> Names() {
    // For "a.b.c" the scanner gives two qualified-name starts, each followed by a dot, and then a
    // plain identifier, so the result is three names.
    std::vector<std::string> names;
    for (;;) {
      const TLexem& lx = Peek();
      if (lx.kind != LexKind::kIdentifier && lx.kind != LexKind::kQualifiedStart)
        throw TSqlError("Identifier expected");
      const bool more = lx.kind == LexKind::kQualifiedStart;
      names.push_back(lx.text);
      scanner_.ClearLexem();
      if (!more) return names;
      // A qualified-name start is always followed by its ".".
      if (Peek().kind != LexKind::kDot) throw TSqlError("Identifier expected");
      scanner_.ClearLexem();
    }
  }

  // The object that the attribute `name` of the stored object `oid` leads
  // to; null when it holds none.
  Oid Step(Oid oid, const std::string& name) {
    // Only application objects have attributes to follow. Attribute numbers from AttrByName count
    // from 1, hence the check against attrs.size() and the n - 1 index.
    if (db_.ElementType(oid) != kTypeObject) throw TSqlError("Invalid FROM item");
    const int cls = db_.ElementClass(oid);
    const TqdbClass* c = project_.Class(cls);
    const int n = c ? project_.AttrByName(cls, name) : 0;
    if (n < 1 || size_t(n) > c->attrs.size()) throw TSqlError("Invalid FROM item");
    const TqdbAttr& attr = c->attrs[size_t(n - 1)];
    if (!IsReferenceCode(attr.code)) throw TSqlError("Invalid FROM item");
    // A negative record size from the schema gives an empty buffer. A failed read is reported as
    // an invalid FROM item, not as an engine error.
    std::vector<uint8_t> record(size_t(std::max(c->record_size, 0)), 0);
    if (!db_.ReadElement(oid, record.data(), record.size(), cls, kTypeObject)) throw TSqlError("Invalid FROM item");
    return Oid(ReadAttribute(db_, attr, record.data(), record.size()).AsInteger());
  }

  d_Database& db_;
  const TqdbProject& project_;
  const d_Object* context_;
  int default_quantifier_;
  TStringScaner scanner_{0};
};

}  // namespace

TqdbSQLprocessor::TqdbSQLprocessor(d_Database& db) : db_(db) {}

TqdbSQLprocessor::~TqdbSQLprocessor() = default;

std::vector<Oid> TqdbSQLprocessor::SelectOids(const d_Object* context, const std::string& text) {
  // The schema description is loaded on the first call and reused for later statements of this
  // processor.
  if (!project_) project_ = TqdbProject::Load(db_);
  // The keyword table and quote character come back also after an error.
  KeywordScope keywords("QDBSQL", '\'');
  Statement statement(db_, *project_, context, default_quantifier_);
  Selection result = statement.Run(text);
  // Run throws before this line on any error, so last_class_ keeps the class of the last
  // successful statement.
  last_class_ = result.cls;
  return std::move(result.oids);
}

std::vector<std::unique_ptr<d_Object>> TqdbSQLprocessor::Select(const d_Object* context, const std::string& text) {
  std::vector<std::unique_ptr<d_Object>> objects;
  for (Oid oid : SelectOids(context, text)) {
    // The database's factory is tried first. When it makes nothing, a generic object is bound to
    // the identifier and loaded from storage.
    std::unique_ptr<d_Object> obj = db_.MakeObject(oid);
    if (!obj) {
      auto generic = std::make_unique<s_user_d_Object>(&db_);
      generic->SetOid(oid);
      generic->Load();
      obj = std::move(generic);
    }
    objects.push_back(std::move(obj));
  }
  return objects;
}

}  // namespace zlt

#pragma once
// One parsed OQL SELECT statement (TSelStatement) with its query variables
// (TSelVar), the attribute paths of its condition (TWhereVar), its result
// definition and its resolver (TSelAttrProcessor). The grammar and the
// messages are listed in oql_processor.h.
//
// Evaluation runs the from-items as nested loops in declaration order
// (iteratively, so the number of items costs no stack): every item after
// the first is reopened for each combination of the ones before it, except
// that an item whose collection cannot change during the query (a list
// reached from the context object or a root, the context collection, a
// nested statement that uses no variable of its enclosing statement) is
// read once and walked again. A quantified item (EXISTS or FOR ALL, always
// the last) is walked at the innermost level and adds at most one result.
//
// Ownership: a statement owns its variables, nested statements, paths,
// condition and resolver; the result collection it makes is shared with the
// caller. Everything points into the database's cached schema description,
// so the schema must not be reloaded while a statement lives.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/oid.h"
#include "query/exp_nodes.h"
#include "query/lexem.h"
#include "query/oql_cursor.h"
#include "query/oql_elem_desc.h"
#include "query/oql_functions.h"
#include "query/oql_path.h"

namespace zlt {

class TScaner;
class TSelStatement;
class d_Collection;
class d_Database;
class d_Object;
class s_user_d_Object;
class v_d_Collection;

// Nested statements deeper than this are refused ("Statements nested too
// deeply"), which bounds the recursion of parsing and evaluation.
constexpr int kMaxStatementNesting = 32;

// The indices of the OQL words in the active keyword table for the query
// being run; -1 for a word the table lacks (THIS always: it scans as an
// identifier).
struct TOqlKeywords {
  int select = -1, from = -1, where = -1, as = -1, in = -1, for_ = -1, all = -1, exists = -1, distinct = -1,
      this_ = -1;
  // Looked up in the active table.
  static TOqlKeywords Lookup();
};

// What every statement of one query shares: the database, the keywords and
// the context the query was started on.
class TQueryContext {
 public:
  // `context` may be null; a d_Collection makes a collection context.
  TQueryContext(d_Database& db, const TOqlKeywords& keywords, d_Object* context);
  ~TQueryContext();

  d_Database& db() const { return db_; }
  const TOqlKeywords& keywords() const { return keywords_; }
  d_Object* object() const { return object_; }          // a stored-object context
  d_Collection* collection() const { return collection_; }  // a collection context
  // The class of a stored-object context ({9, class}; class 0 when none).
  const TElemDesc& object_desc() const { return object_desc_; }
  // The context object as stored: its record read once through the schema
  // (a transient context object stands for itself).
  d_Object& ContextRecord();

 private:
  d_Database& db_;
  TOqlKeywords keywords_;
  d_Object* object_ = nullptr;
  d_Collection* collection_ = nullptr;
  TElemDesc object_desc_;
  std::unique_ptr<s_user_d_Object> record_;
};

enum class TQuantifier { kNone, kExists, kForAll };

// The variable objects the statement's resolver hands to the expression
// parser.
class ToqlVariable : public TExpVariable {
 public:
  virtual const std::string& Name() const = 0;
  virtual ExpKind Kind() const = 0;
  // The current value, or nothing.
  virtual std::optional<TqdValue> Value() = 0;
};

// One query variable: the path it ranges over, the element class, the
// collection being walked and the current element.
class TSelVar : public ToqlVariable {
 public:
  enum class Source {
    kContextAttr,  // an attribute of the context object, then `path`
    kVariable,     // an earlier variable (this or the enclosing statement), then `path`
    kStatement,    // a nested statement
    kRoot,         // a named root of the database, then `path`
    kThis,         // the context collection
  };

  TSelVar(TQueryContext& context, std::string name);
  ~TSelVar() override;

  const std::string& Name() const override { return name_; }
  ExpKind Kind() const override { return elems_.Kind(); }
  // The current element: a value element gives its value, any other
  // element a value carrying it.
  std::optional<TqdValue> Value() override;

  const TElemDesc& elems() const { return elems_; }
  TQuantifier quantifier() const { return quantifier_; }
  TElemCursor& cursor() { return cursor_; }

  // Opens the collection the path names for walking (see the header).
  // Raises TOQLError "Object of the class \"d_List\" expected" when the
  // path reaches something else, "Undeclared identifier" when an element
  // lacks an attribute of the path.
  void Open();

 private:
  friend class TSelStatement;

  void OpenStored(d_Object* start);

  TQueryContext& ctx_;
  std::string name_;
  Source source_ = Source::kContextAttr;
  TSelVar* from_var_ = nullptr;                 // kVariable
  std::unique_ptr<TSelStatement> statement_;    // kStatement
  Oid root_ = kNullOid;                         // kRoot
  std::unique_ptr<TPathWalker> path_;           // the attributes after the first name
  std::unique_ptr<s_user_d_Object> root_record_;  // kRoot with a path: the root's record
  TElemDesc elems_;
  TQuantifier quantifier_ = TQuantifier::kNone;
  bool independent_ = false;  // the collection cannot change during the query
  bool cached_ = false;
  std::shared_ptr<const std::vector<Oid>> cached_oids_;
  std::shared_ptr<const v_d_Collection> cached_shared_;
  TElemCursor cursor_;
};

// A path of the condition ("X.dEnd"): the variable and the attributes
// along it, resolved once; the same names give the same TWhereVar.
class TWhereVar : public ToqlVariable {
 public:
  TWhereVar(d_Database& db, TSelVar& var, std::vector<std::string> names, std::vector<TAttrStep> steps);
  const std::string& Name() const override { return text_; }
  ExpKind Kind() const override { return kind_; }
  // Nothing when the variable has no current element or anything on the
  // way cannot be read.
  std::optional<TqdValue> Value() override;
  const std::vector<std::string>& names() const { return names_; }

 private:
  TSelVar& var_;
  std::vector<std::string> names_;
  std::string text_;  // "X.dEnd"
  TPathWalker path_;
  ExpKind kind_;
};

// The resolver of one statement: plain names are its own variables,
// qualified names paths from them, functions those of oql_functions.h.
class TSelAttrProcessor : public TVarProcessor {
 public:
  TSelAttrProcessor(TSelStatement& statement, d_Database& db);
  ~TSelAttrProcessor() override;

  TExpVariable* FindVariable(const std::string& name) override;
  // Raises TOQLError "Attr does not exist" or "Undeclared identifier -->
  // <name>" for a path from a variable of this statement that cannot be
  // resolved; null when the first name is no such variable.
  TExpVariable* FindPath(const std::vector<std::string>& names) override;
  ExpKind VariableKind(const TExpVariable& variable) override;
  TExpFunction* FindFunction(const std::string& name) override;
  ExpKind FunctionKind(const TExpFunction& function) override;
  std::vector<ExpKind> FunctionParams(const TExpFunction& function) override;
  std::string VariableText(const TExpVariable& variable) override;
  std::optional<TqdValue> VariableValue(const TExpVariable& variable) override;
  std::optional<TqdValue> CallFunction(const TExpFunction& function, const ExpArguments& arguments) override;

 private:
  TSelStatement& statement_;
  d_Database& db_;
  std::vector<std::unique_ptr<TWhereVar>> paths_;
  ToqlFunctions functions_;
};

// The result definition as written: one element, or a bracketed list.
struct TSymResElement {
  std::string alias;  // empty: none
  std::string variable;
  std::vector<std::string> attributes;
};
struct TSymResObject {
  bool list = false;
  std::vector<TSymResElement> elements;
};

// The checked result definition.
struct TResElement {
  TSelVar* var = nullptr;
  std::string name;                   // the field name in a list result
  std::unique_ptr<TPathWalker> path;  // null without attributes
  TElemDesc desc;                     // what the element is
};
struct TResObject {
  bool list = false;
  std::vector<TResElement> elements;
  TElemDesc desc;  // of the result collection's elements
};

class TSelStatement {
 public:
  // `parent` is the enclosing statement of a nested one; `depth` its level
  // (0 for the statement the query text is).
  TSelStatement(TQueryContext& context, TSelStatement* parent, int depth);
  ~TSelStatement();
  TSelStatement(const TSelStatement&) = delete;
  TSelStatement& operator=(const TSelStatement&) = delete;

  // Parses the whole query text: the statement, an optional ";", then the
  // end of the text. Raises TOQLError.
  void ParseQuery(TScaner& scanner);
  // Runs the statement: a new result collection. Raises TOQLError, and
  // what the condition raises (TqdArithmeticError for a division by zero).
  std::shared_ptr<v_d_Collection> Evaluate();
  // Runs the statement handing each result to `sink` as it is found; the
  // result collection stays empty. A one-element result without DISTINCT
  // hands out the element the variable stands on (valid during the call
  // only), any other result the object Evaluate would have collected.
  using RowSink = std::function<void(d_Object&)>;
  void EvaluateInto(const RowSink& sink);

  const TElemDesc& result_desc() const { return result_.desc; }
  bool distinct() const { return distinct_; }
  // A variable declared in this statement, by its exact name; null when none.
  TSelVar* FindOwnVariable(const std::string& name) const;
  // Whether a from-item names a variable of the enclosing statement.
  bool uses_enclosing() const { return uses_enclosing_; }

 private:
  // Parsing; each leaves the lexeme after what it read current.
  void ParseStatement(TScaner& sc);
  TSymResObject ParseResult(TScaner& sc);
  TSymResElement ParseResultElement(TScaner& sc);
  void ParseFromItem(TScaner& sc, TQuantifier quantifier);
  std::unique_ptr<TSelStatement> ParseNested(TScaner& sc);
  std::vector<std::string> ParsePathNames(TScaner& sc);
  std::string ParseVariableName(TScaner& sc);
  void ResolvePath(TSelVar& var, std::vector<std::string> names);
  void ParseCondition(TScaner& sc);
  void CheckResult(const TSymResObject& sym);
  bool IsKeyword(const TScaner& sc, int index) const;

  // Evaluation.
  void Innermost();
  void AddResult();
  std::shared_ptr<d_Object> ResultObject(TResElement& e);
  TqdValue ResultValue(TResElement& e);
  bool IsDuplicate(const d_Object& candidate);

  TQueryContext& ctx_;
  d_Database& db_;
  TSelStatement* parent_;
  int depth_;
  bool distinct_ = false;
  bool uses_enclosing_ = false;
  std::vector<std::unique_ptr<TSelVar>> vars_;  // declaration order; a quantified one is last
  TResObject result_;
  std::unique_ptr<TSelAttrProcessor> resolver_;
  std::unique_ptr<TExpression> condition_;  // null without WHERE
  // While evaluating.
  std::shared_ptr<v_d_Collection> collection_;
  std::unordered_set<Oid> seen_;  // DISTINCT: stored results added so far
  const RowSink* sink_ = nullptr;  // set while EvaluateInto runs
};

}  // namespace zlt

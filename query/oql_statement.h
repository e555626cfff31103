#pragma once
// One parsed OQL SELECT statement (TSelStatement) with its result
// definition. Its query variables (TSelVar), the attribute paths of its
// condition (TWhereVar) and its resolver (TSelAttrProcessor) are in
// oql_variables.h, what all statements of a query share (TQueryContext,
// TOqlKeywords) in oql_query_context.h; this header includes both. The
// grammar and the messages are listed in oql_processor.h. The statement is
// implemented in oql_statement_parse.cpp and oql_statement_eval.cpp.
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
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/oid.h"
#include "query/exp_nodes.h"
#include "query/oql_elem_desc.h"
#include "query/oql_path.h"
#include "query/oql_query_context.h"
#include "query/oql_variables.h"

namespace zlt {

class TScaner;
class TSelStatement;
class d_Database;
class d_Object;
class v_d_Collection;

// Nested statements deeper than this are refused ("Statements nested too
// deeply"), which bounds the recursion of parsing and evaluation.
constexpr int kMaxStatementNesting = 32;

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

// A from-item as written: the variable and what it ranges over, a nested
// statement or a path (of at least one name).
struct TSymFromItem {
  std::string name;
  std::unique_ptr<TSelStatement> nested;
  std::vector<std::string> path;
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
  TSymFromItem ParseFromItem(TScaner& sc);
  std::unique_ptr<TSelStatement> ParseNested(TScaner& sc);
  std::vector<std::string> ParsePathNames(TScaner& sc);
  std::string ParseVariableName(TScaner& sc);
  void ParseCondition(TScaner& sc);
  bool IsKeyword(const TScaner& sc, int index) const;

  // Checking what was parsed against the schema and the context.
  // A variable for `item`; raises "Variable redeclared" after resolving.
  void DeclareVariable(TSymFromItem item, TQuantifier quantifier);
  void ResolvePath(TSelVar& var, std::vector<std::string> names);
  // A variable declared before: in this statement, else in the enclosing one.
  TSelVar* FindDeclared(const std::string& name);
  // The starts of a path: a declared variable (raises "Undeclared
  // identifier" when none) or a root; `desc` gets what the name is.
  void StartAtDeclared(TSelVar& var, const std::string& name, TElemDesc& desc);
  void StartAtRoot(TSelVar& var, Oid root, TElemDesc& desc);
  // The names after the first, from `steps` (the start's own) and `desc`
  // (what the start is); the path must end in a list.
  void ResolveAttributes(TSelVar& var, const std::vector<std::string>& names, std::vector<TAttrStep> steps,
                         TElemDesc desc);
  void CheckResult(const TSymResObject& sym);
  TResElement CheckResultElement(const TSymResElement& sym);

  // Evaluation.
  void WalkItems();
  void Innermost();
  void AddResult();
  void AddElementResult(TResElement& e);
  void Emit(std::shared_ptr<d_Object> result);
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

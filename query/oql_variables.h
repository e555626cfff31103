#pragma once
// The names an OQL statement's condition and result can use: its query
// variables (TSelVar, one per from-item), the attribute paths of its
// condition (TWhereVar), and the resolver that hands both, and the
// functions of oql_functions.h, to the expression parser
// (TSelAttrProcessor). How the statement walks its variables is described
// in oql_statement.h.
//
// Ownership: the statement owns its variables and its resolver; the
// resolver owns the paths it resolved. A variable borrows the query
// context and points into the database's cached schema description, so
// the schema must not be reloaded while a statement lives.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/oid.h"
#include "query/exp_nodes.h"
#include "query/oql_cursor.h"
#include "query/oql_elem_desc.h"
#include "query/oql_functions.h"
#include "query/oql_path.h"

namespace zlt {

class TQueryContext;
class TSelStatement;
class d_Database;
class d_Object;
class s_user_d_Object;
class v_d_Collection;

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

  // Opens the collection the path names for walking (see oql_statement.h).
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

}  // namespace zlt

#pragma once
// TqdbOQLprocessor runs OQL queries on one database. Other layers use the
// entry points of oql_query.h; this header describes the language.
//
// Grammar (keywords in any letter case, names case-sensitive, strings in
// double quotes):
//   statement  SELECT [DISTINCT] result FROM from-item {[","] from-item}
//              [WHERE condition] [";"]
//              The FROM list ends only at a keyword or ";", so a statement
//              without WHERE ends with ";". Nothing may follow the
//              statement but the end of the text.
//   result     element | "(" element {[","] element} ")"
//   element    [alias ":"] variable {"." attribute}
//   from-item  path "." variable | path AS variable | variable IN path
//              | variable IN "(" statement ")" | "(" statement ")" "." variable
//              | "(" statement ")" AS variable
//              (a nested statement may end with ";" before its ")")
//   path       name {"." name}. The first name is, with a collection as
//              context, THIS (any case: the context collection) or a
//              declared variable; with a stored object as context, an
//              attribute of its class, else a declared variable; with no
//              context, a named root of the database, else a declared
//              variable. Declared: earlier in this statement, else in the
//              directly enclosing one. Every further name is an attribute
//              of the class reached so far; the path ends in a list.
//   condition  [EXISTS from-item ":" | FOR ALL from-item ":"] expression
//              The expression (exp_processor.h; an unbalanced ")" or ":="
//              ends it) must be boolean. In it a plain name is a variable of
//              this statement (its current element) and "X.a.b" the path
//              from variable X. Functions: oql_functions.h.
//
// Evaluation (oql_statement.h): nested loops over the from-items in order;
// at the innermost level a result is added when the condition is true (or
// there is none). A quantified item adds one result: EXISTS at its first
// element whose condition is true, FOR ALL when no element's condition is
// false (one yielding nothing is passed over). A condition reading an
// attribute that cannot be read yields nothing, which selects nothing.
//
// Results: one element gives the variable's element (an element read
// through a reusable generic object is replaced by the database's loaded
// instance of it, or copied into a v_user_d_Object) or what the attributes
// lead to (references and lists as loaded objects, scalars as transient
// value objects); a list gives a v_d_Struct with one field per element,
// named by its alias, else its last attribute name, else "". DISTINCT skips
// an element whose OID is already in the result, or (transient) one that
// compares equal: structures field by field.
//
// Errors, all TOQLError (" --> " and the lexeme's text or the name where
// marked with -->):
//   "Invalid SELECT statement"                 the text does not start with SELECT
//   "Identifier expected --> lexeme"           alias, variable or attribute missing in
//                                              the result; variable missing after AS,
//                                              after a nested statement, before IN
//   "Invalid FROM item --> lexeme"             a from-item starting with neither a name
//                                              nor "(", a one-name path without
//                                              variable, neither path nor "(" after IN
//   "Invalid selected object"                  the result starts with neither name nor "("
//   "Attr does not exist"                      a path through something without a
//                                              class description
//   "The keyword FROM expected"
//   "\")\" expected --> lexeme"                list result or nested statement not closed
//   "Undeclared identifier --> name"           an unknown first name of a path, result
//                                              variable or attribute ("Undeclared
//                                              identifier" alone while walking)
//   "Object of the class \"d_List\" expected --> name"  a path not ending in a list
//                                              (without the name while walking)
//   "Invalid WHERE item --> <expression error>"
//   "Variable redeclared --> name"
//   "\".\" expected --> lexeme"                a nested statement followed by neither
//                                              "." nor AS
//   "Boolean expression expected in WHERE item"
//   "Invalid result definition"                attributes of a variable whose elements
//                                              are no objects, or after a scalar
//   "Structure Attr redeclared --> name"
//   "\":\" expected --> lexeme"
//   "\"FOR ALL\" expected --> lexeme"
//   "this function is applicable only to a set of the numerical values --> NAME"
//   "Unexpected text after the statement --> lexeme"
//   "Statements nested too deeply"             more than kMaxStatementNesting levels
// A "(" opening a list result is recognised by the "(" itself, so no
// "\"(\" expected" error can arise. Errors of the expression language at
// run time (TqdArithmeticError "Division by zero") and of the engine pass
// through unchanged; every error ends the query without a result.
//
// Concurrency: a query switches the process-wide keyword table and quote
// character (keywords.h) and restores both when it ends, also by an error;
// queries must therefore run one at a time, on the thread that owns the
// database.

#include <functional>
#include <memory>
#include <string>

#include "query/oql_statement.h"

namespace zlt {

class d_Database;
class d_Object;
class v_d_Collection;

class TqdbOQLprocessor {
 public:
  explicit TqdbOQLprocessor(d_Database& db) : db_(&db) {}

  d_Database& database() const { return *db_; }
  // The keyword indices of the query running (or of the last one).
  const TOqlKeywords& keywords() const { return keywords_; }

  // Parses `text` and evaluates it with `context` (an object, a collection,
  // or null for none): the new result collection. Raises the errors above.
  std::shared_ptr<v_d_Collection> Execute(const std::string& text, d_Object* context);
  // The same query, each result handed to `row` as it is found (see
  // TSelStatement::EvaluateInto) instead of collected.
  void ExecuteEach(const std::string& text, d_Object* context, const std::function<void(d_Object&)>& row);

 private:
  d_Database* db_;
  TOqlKeywords keywords_;
};

// The processor of a database: made by its first query and kept for the
// later ones. It holds nothing but the database's address between queries,
// so one kept for a database that has gone away is harmless to a new one
// made at the same address.
TqdbOQLprocessor& OQLProcessorOf(d_Database& db);

}  // namespace zlt

#pragma once
// TqdbSQLprocessor: the SQL-like selection language. A statement selects
// stored objects of one class from a list (or takes one object) and keeps
// those for which a condition over the class's attributes holds:
//
//   statement = "SELECT" body
//   body      = ["ALL" | "ANY"] [class] source ["WHERE" condition]
//   source    = "FROM" item | one lexeme standing for FROM (skipped; the
//               source is then the context)
//   item      = "(" body ")" | name {"." name}
//
// Keywords in any letter case, strings between apostrophes, class and
// attribute names exact. ALL keeps every match, ANY the first one; without
// either the processor's default quantifier decides. A path starts at an
// attribute of the context object (when a context is given) or at a named
// root, and each step follows a reference, list, embedded-object or
// structure attribute. When no class is named, the class is the one of the
// source's first element (for an empty list, the class the list is typed
// with); elements of other classes, neither that class nor derived from
// it, are skipped. A condition is an expression (exp_processor.h) over the
// attributes of that class (sql_attr_processor.h); an element is selected
// when it evaluates to boolean true. A source that is one object is the
// result, and may not carry a condition.
//
// The WHERE keyword, the end of the text and, inside brackets, ")" never
// stand for FROM: "SELECT tPer WHERE ..." takes the context.
//
// Errors: TSqlError (sql_errors.h) "Invalid SELECT statement", "Identifier
// expected", "Invalid FROM item", "Invalid selecting class", "Invalid
// nested SELECT", "Nested SELECT too deep" (more than kMaxSqlNesting
// bracket levels), or the parse error text of a condition. Engine errors
// of the reads and TqdArithmeticError of an evaluation pass through.
//
// Uses the process-wide keyword table and quote character (keywords.h)
// and the resolver stack while it runs: one query at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/oid.h"
#include "query/sql_errors.h"

namespace zlt {

class d_Database;
class d_Object;
class TqdbProject;

constexpr int kMaxSqlNesting = 32;

class TqdbSQLprocessor {
 public:
  enum Quantifier : int { kFirstMatch = 0, kAllMatches = 1 };

  explicit TqdbSQLprocessor(d_Database& db);
  ~TqdbSQLprocessor();
  TqdbSQLprocessor(const TqdbSQLprocessor&) = delete;
  TqdbSQLprocessor& operator=(const TqdbSQLprocessor&) = delete;

  int default_quantifier() const { return default_quantifier_; }
  void set_default_quantifier(int quantifier) { default_quantifier_ = quantifier ? kAllMatches : kFirstMatch; }
  // The class of the last statement that succeeded (0: none or unknown).
  int last_class() const { return last_class_; }

  // Runs `text`. The context is a list (any d_Collection: its elements), a
  // stored object, or null. Each selected object is made by the database's
  // factory, or is a generic s_user_d_Object (engine/user_object.h) when
  // the factory makes nothing for it; the caller owns the list.
  std::vector<std::unique_ptr<d_Object>> Select(const d_Object* context, const std::string& text);
  // The same, giving the identifiers of the selected objects only.
  std::vector<Oid> SelectOids(const d_Object* context, const std::string& text);

 private:
  d_Database& db_;
  std::unique_ptr<TqdbProject> project_;  // this processor's own description, read on first use
  int default_quantifier_ = kAllMatches;
  int last_class_ = 0;
};

}  // namespace zlt

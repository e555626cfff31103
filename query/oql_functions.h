#pragma once
// The functions an OQL condition may call (names in any letter case):
//
//   COUNT(list)         integer  number of elements
//   LIKE(value, pat)    boolean  Like (like_match.h) on the text forms of
//                                both; an empty argument gives an empty value
//   D_ADDR(a, b)        integer  (b & 0xFFFF) * 65536 + (a & 0xFFFF): an
//                                object address from its two 16-bit parts
//   AVG(list)           real     the mean; an empty list gives an empty
//                                value (so a condition using it selects
//                                nothing), never a division by zero
//   SUM(list)           real     the sum; 0 for an empty list
//   MIN(list)           the element's kind (integer or real); 2147483647
//                                for an empty list
//   MAX(list)           likewise; -2147483647 for an empty list
//
// A list argument is a path ending in a list attribute; its elements must
// be numeric value objects (d_Integer, d_Int64, d_Double) for AVG, SUM,
// MIN and MAX, else TOQLError "this function is applicable only to a set
// of the numerical values --> <NAME>". An argument that yields nothing, or
// no collection where one is expected, makes the call yield nothing.
//
// Statically the aggregates are real (their kind cannot depend on the
// argument while parsing); at run time MIN and MAX keep integers integer.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "query/exp_nodes.h"

namespace zlt {

class d_Database;

class ToqlFunction : public TExpFunction {
 public:
  ToqlFunction(d_Database& db, std::string name, ExpKind kind, std::vector<ExpKind> params)
      : db_(db), name_(std::move(name)), kind_(kind), params_(std::move(params)) {}
  const std::string& name() const { return name_; }  // upper case
  ExpKind kind() const { return kind_; }
  const std::vector<ExpKind>& params() const { return params_; }
  virtual std::optional<TqdValue> Call(const ExpArguments& arguments) = 0;

 protected:
  d_Database& db_;

 private:
  std::string name_;
  ExpKind kind_;
  std::vector<ExpKind> params_;
};

class ToqlCountFun : public ToqlFunction {
 public:
  explicit ToqlCountFun(d_Database& db) : ToqlFunction(db, "COUNT", ExpKind::kInteger, {ExpKind::kCollection}) {}
  std::optional<TqdValue> Call(const ExpArguments& arguments) override;
};

class ToqlLikeFun : public ToqlFunction {
 public:
  explicit ToqlLikeFun(d_Database& db)
      : ToqlFunction(db, "LIKE", ExpKind::kBoolean, {ExpKind::kString, ExpKind::kString}) {}
  std::optional<TqdValue> Call(const ExpArguments& arguments) override;
};

class ToqlDADDRFun : public ToqlFunction {
 public:
  explicit ToqlDADDRFun(d_Database& db)
      : ToqlFunction(db, "D_ADDR", ExpKind::kInteger, {ExpKind::kInteger, ExpKind::kInteger}) {}
  std::optional<TqdValue> Call(const ExpArguments& arguments) override;
};

// The four aggregates share their walk over the numeric elements.
class ToqlAggregateFun : public ToqlFunction {
 public:
  ToqlAggregateFun(d_Database& db, std::string name)
      : ToqlFunction(db, std::move(name), ExpKind::kReal, {ExpKind::kCollection}) {}
  std::optional<TqdValue> Call(const ExpArguments& arguments) override;

 protected:
  struct Totals {
    int count = 0;
    double sum = 0;
    bool min_is_integer = true, max_is_integer = true;
    double min = 0, max = 0;
    int64_t min_integer = 0, max_integer = 0;
  };
  virtual TqdValue Result(const Totals& totals) const = 0;

 private:
  [[noreturn]] void NotNumeric() const;
};

class ToqlAvgFun : public ToqlAggregateFun {
 public:
  explicit ToqlAvgFun(d_Database& db) : ToqlAggregateFun(db, "AVG") {}

 protected:
  TqdValue Result(const Totals& totals) const override;
};

class ToqlSumFun : public ToqlAggregateFun {
 public:
  explicit ToqlSumFun(d_Database& db) : ToqlAggregateFun(db, "SUM") {}

 protected:
  TqdValue Result(const Totals& totals) const override;
};

class ToqlMinFun : public ToqlAggregateFun {
 public:
  explicit ToqlMinFun(d_Database& db) : ToqlAggregateFun(db, "MIN") {}

 protected:
  TqdValue Result(const Totals& totals) const override;
};

class ToqlMaxFun : public ToqlAggregateFun {
 public:
  explicit ToqlMaxFun(d_Database& db) : ToqlAggregateFun(db, "MAX") {}

 protected:
  TqdValue Result(const Totals& totals) const override;
};

// One instance of each function, found by name in any letter case.
class ToqlFunctions {
 public:
  explicit ToqlFunctions(d_Database& db);
  ToqlFunction* Find(const std::string& name) const;

 private:
  std::vector<std::unique_ptr<ToqlFunction>> functions_;
};

}  // namespace zlt

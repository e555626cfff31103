#pragma once
// Helpers shared by the parts of the OQL statement: the variables
// (oql_variables.cpp), the parser (oql_statement_parse.cpp) and the
// evaluation (oql_statement_eval.cpp). Internal to those files: no other
// code includes this header.
//
// Contract: the messages here are the ones oql_processor.h lists, raised as
// TOQLError; the descriptions parsing gives a result element
// (ReachedDesc) describe exactly the objects evaluation makes for it.

#include <string>

#include "query/lexem.h"
#include "query/oql_elem_desc.h"
#include "query/oql_errors.h"
#include "query/oql_path.h"

namespace zlt::oql_internal {

[[noreturn]] inline void Fail(const std::string& message) { throw TOQLError(message); }
// `message` followed by " --> " and the lexeme's text.
[[noreturn]] inline void FailAt(const std::string& message, const TLexem& lx) {
  throw TOQLError(message + " --> " + lx.text);
}

inline constexpr char kListExpected[] = "Object of the class \"d_List\" expected";

// What the names after `step` resolve against: the class a reference or
// an embedded object leads to; after a scalar or a list nothing further
// names can follow (type -1).
inline TElemDesc AttributesAfter(const TAttrStep& step) {
  if (step.IsHop()) return step.reached;
  TElemDesc none;
  none.type = -1;
  return none;
}

// What a step leads to, as the description of a result element (defined
// beside the value objects it describes, in oql_statement_eval.cpp).
TElemDesc ReachedDesc(const TAttrStep& step);

}  // namespace zlt::oql_internal

#pragma once
// Errors of the OQL processor.

#include <stdexcept>
#include <string>

#include "engine/qdb_errors.h"

namespace zlt {

// A query that cannot be parsed or run. The message is one of the texts
// listed in oql_processor.h, most followed by " --> " and the offending
// lexeme or name. It may hold a NUL (an expression's "Undeclared identifier:
// " error carries one), so read it through message(); what() stops there.
class TOQLError : public std::runtime_error {
 public:
  explicit TOQLError(const std::string& message) : std::runtime_error(message), message_(message) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// A query expected to give at most one element gave more; the message is
// the query text.
class InvalidOQL : public odmgException {
 public:
  using odmgException::odmgException;
};

}  // namespace zlt

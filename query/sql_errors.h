#pragma once
// The error of the SQL selection language (sql_processor.h).

#include <stdexcept>
#include <string>

namespace zlt {

// Raised by TqdbSQLprocessor::Select with one of its fixed messages, or with
// the expression error text of a condition that failed to parse. That text
// may hold a NUL ("Undeclared identifier: <name>" NUL "<name>|"), so read it
// through message(); what() stops at the NUL.
class TSqlError : public std::runtime_error {
 public:
  explicit TSqlError(const std::string& message) : std::runtime_error(message), message_(message) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

}  // namespace zlt

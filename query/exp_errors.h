#pragma once
// Errors of the expression language.

#include <stdexcept>
#include <string>

namespace zlt {

// A parse error. TExpProcessor::Parse catches it and keeps its message as
// the error text; it escapes only from the literal constructors. The
// message may hold a NUL ("Undeclared identifier: "), so read it through
// message(); what() stops at the NUL.
class TExpError : public std::runtime_error {
 public:
  explicit TExpError(const std::string& message) : std::runtime_error(message), message_(message) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// A run-time arithmetic fault ("Division by zero"): it ends the evaluation
// and with it the whole query.
class TqdArithmeticError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace zlt

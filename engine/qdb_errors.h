#pragma once
// The engine's exception classes. Storage faults are `qdb_Error` carrying the
// error number; life-cycle and collection faults belong to the ODMG family
// rooted at `odmgException`; `TqdbException` covers save/copy failures and
// its descendants the read-only and external-object refusals.

#include <stdexcept>
#include <string>

namespace zlt {

class odmgException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The ODMG family: life-cycle, name and collection faults.
#define ZLT_ODMG_EXCEPTION(Name, Base) \
  class Name : public Base {           \
   public:                             \
    using Base::Base;                  \
  };
ZLT_ODMG_EXCEPTION(DatabaseClosed, odmgException)
ZLT_ODMG_EXCEPTION(TransactionInProgress, odmgException)
ZLT_ODMG_EXCEPTION(TransactionNotInprogress, odmgException)
ZLT_ODMG_EXCEPTION(DatabaseOpen, odmgException)
ZLT_ODMG_EXCEPTION(DatabaseNotFound, odmgException)
ZLT_ODMG_EXCEPTION(ObjectNameNotUnique, odmgException)
ZLT_ODMG_EXCEPTION(ObjectNameNotFound, odmgException)
ZLT_ODMG_EXCEPTION(CollectionError, odmgException)
ZLT_ODMG_EXCEPTION(InvalidCollectionType, CollectionError)
ZLT_ODMG_EXCEPTION(ElementNotFound, CollectionError)
ZLT_ODMG_EXCEPTION(NotMoreElements, CollectionError)
ZLT_ODMG_EXCEPTION(InvalidIndex, CollectionError)
#undef ZLT_ODMG_EXCEPTION

// Text forms: "<file>: qdb_Error <n> at (<x>,<y>)" for element faults and
// "Error number: <n>" for numbered engine errors. `number()` is the error
// number as stored for KernelLastError (numbers of 50 or less already raised
// by 50).
class qdb_Error : public std::runtime_error {
 public:
  qdb_Error(const std::string& message, int number) : std::runtime_error(message), number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

class qdbTriggerException : public qdb_Error {
 public:
  using qdb_Error::qdb_Error;
};

class TqdbException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TqdbExtObjException : public TqdbException {
 public:
  using TqdbException::TqdbException;
};

class TqdbAccessExc : public TqdbException {
 public:
  using TqdbException::TqdbException;
};

}  // namespace zlt

#include "engine/d_transaction.h"

#include <unistd.h>

#include <string>

#include "engine/d_database.h"
#include "engine/qdb_errors.h"

namespace zlt {

uint64_t CurrentThreadId() { return uint64_t(::gettid()); }

d_Transaction::d_Transaction(d_Database& db) : db_(&db), owner_thread_(CurrentThreadId()) {}

d_Transaction::~d_Transaction() {
  if (!db_) return;
  try {
    if (active_ && db_->IsOpen()) Finish(false);
  } catch (...) {
    // Nothing may escape a release; the kernel drops the levels at close.
  }
  db_->ForgetTransaction(this);
}

void d_Transaction::CheckThread() const {
  uint64_t id = CurrentThreadId();
  if (id != owner_thread_) throw odmgException("Illegal thread " + std::to_string(id));
}

d_Database& d_Transaction::ActiveDb() const {
  if (!active_ || !db_) throw TransactionNotInprogress("TransactionNotInProgress");
  return *db_;
}

void d_Transaction::Begin() {
  CheckThread();
  if (!db_ || !db_->IsOpen()) throw DatabaseClosed("DatabaseClosed");
  if (active_) throw TransactionInProgress("TransactionInProgress");
  db_->BeginLevel();
  active_ = true;
}

void d_Transaction::Commit() {
  CheckThread();
  ActiveDb();
  Finish(true);
}

void d_Transaction::Abort() {
  CheckThread();
  ActiveDb();
  Finish(false);
}

void d_Transaction::Finish(bool commit) {
  // Innermost first: every nested level, then the object's own. The object
  // counts as inactive even when the kernel refuses, because its levels are
  // then no longer what it opened.
  const int own_level = db_->Level() - nested_;
  try {
    for (; nested_ > 0; --nested_) commit ? db_->CommitLevel() : db_->AbortLevel();
    commit ? db_->CommitLevel() : db_->AbortLevel();
  } catch (...) {
    // A commit the file could not take (a full disk) leaves its level open
    // and the file as before it: the level is aborted, so the transaction
    // ends with nothing of it applied.
    if (commit) {
      try {
        while (own_level > 0 && db_->Level() >= own_level) db_->AbortLevel();
      } catch (...) {
      }
    }
    Deactivate();
    throw;
  }
  Deactivate();
}

void d_Transaction::Checkpoint() {
  CheckThread();
  throw odmgException("Operation \"checkpoint\" not realized");
}

void d_Transaction::Join() {
  CheckThread();
  throw odmgException("Operation \"join\" not realized");
}

void d_Transaction::Leave() {
  CheckThread();
  throw odmgException("Operation \"leave\" not realized");
}

int d_TransactionEx::BeginNested() {
  CheckThread();
  int level = ActiveDb().BeginLevel();
  ++nested_;
  return level;
}

void d_TransactionEx::FinishNested(bool commit) {
  CheckThread();
  // Nested levels exist only while the object is active and attached.
  if (nested_ <= 0) throw odmgException("Invalid transaction level");
  d_Database& db = ActiveDb();
  commit ? db.CommitLevel() : db.AbortLevel();
  --nested_;
}

void d_TransactionEx::CommitNested() { FinishNested(true); }

void d_TransactionEx::AbortNested() { FinishNested(false); }

}  // namespace zlt

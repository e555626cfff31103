#pragma once
// The ODMG transaction objects of a database. A d_Transaction runs one
// transaction level of its database (d_Database::BeginLevel and friends);
// a d_TransactionEx can open further levels inside it and closes them
// all when it commits or aborts.
//
// Ownership: d_Database::NewTransaction / NewNestedTransaction hand out a
// std::shared_ptr; the database keeps at most one transaction object and
// forgets it when the last shared_ptr goes away. An object released while
// active aborts its open levels first, so that an abandoned transaction
// leaves nothing behind. The ODMG close of the database commits an active
// object and detaches it; a detached object behaves as on a closed
// database.
//
// Thread binding: every operation first checks that the calling thread is
// the one that created the object, else odmgException "Illegal thread <id>"
// where <id> is the calling thread's kernel thread id (gettid) in decimal.

#include <cstdint>
#include <memory>

namespace zlt {

class d_Database;

// The kernel thread id (gettid) of the calling thread: stable for the
// thread's life and the number the error texts show.
uint64_t CurrentThreadId();

class d_Transaction {
 public:
  virtual ~d_Transaction();
  d_Transaction(const d_Transaction&) = delete;
  d_Transaction& operator=(const d_Transaction&) = delete;

  // DatabaseClosed "DatabaseClosed" without an open database;
  // TransactionInProgress "TransactionInProgress" when active. Begins a level.
  void Begin();
  // TransactionNotInprogress "TransactionNotInProgress" when inactive.
  // Commits (aborts) the object's level after its nested ones.
  void Commit();
  void Abort();
  // Not supported: odmgException "Operation \"checkpoint\" not realized"
  // (resp. "join", "leave").
  void Checkpoint();
  void Join();
  void Leave();

  bool active() const { return active_; }
  uint64_t owner_thread() const { return owner_thread_; }
  // The database, or null once detached (database closed through ODMG
  // close, or destroyed).
  d_Database* database() const { return db_; }

 protected:
  explicit d_Transaction(d_Database& db);
  // Raises "Illegal thread <id>" for any thread but the creator.
  void CheckThread() const;
  // TransactionNotInprogress unless active; the attached database.
  d_Database& ActiveDb() const;

  // Nested levels open inside the object's own level (d_TransactionEx
  // only; always 0 for a plain d_Transaction).
  int nested_ = 0;

 private:
  friend class d_Database;
  // Closes the nested levels, then the object's level.
  void Finish(bool commit);
  // Called by the database when its levels went away with the file.
  void Deactivate() {
    active_ = false;
    nested_ = 0;
  }
  void Detach() {
    Deactivate();
    db_ = nullptr;
  }

  d_Database* db_;
  uint64_t owner_thread_;
  bool active_ = false;
};

class d_TransactionEx : public d_Transaction {
 public:
  // Begins a level inside the active transaction (TransactionNotInprogress
  // "TransactionNotInProgress" when inactive); returns the new level.
  int BeginNested();
  // Close the innermost nested level; odmgException "Invalid transaction
  // level" when none is open (so also when inactive).
  void CommitNested();
  void AbortNested();
  int nested_count() const { return nested_; }

 private:
  friend class d_Database;
  explicit d_TransactionEx(d_Database& db) : d_Transaction(db) {}
  void FinishNested(bool commit);
};

}  // namespace zlt

// The ODMG transaction objects: one per database, bound to the creating
// thread, running the database's transaction levels; d_TransactionEx with
// nested levels closed by its own commit or abort.
#include "engine/d_transaction.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/d_database.h"
#include "engine/d_value.h"
#include "engine/qdb_errors.h"
#include "engine/tests/db_test_util.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_.File("t.qdb");
    ASSERT_TRUE(d_Database::CreateDatabaseFile(file_, 9, 1, ""));
    ASSERT_TRUE(db_.OpenFile(file_, ""));
    value_ = test::NewString(db_, "v0");
  }
  void Set(const std::string& v) {
    d_String s(&db_);
    s.SetOid(value_);
    s.SetValue(v);
    s.Store();
  }
  std::string Get() { return test::StringAt(db_, value_); }

  test::TempDir dir_;
  std::string file_;
  test::HookedDatabase db_;
  Oid value_ = kNullOid;
};

// Before Begin every operation is refused: commit, abort and nested begin report that no
// transaction is in progress, nested commit and abort report a level error, and checkpoint, join
// and leave are refused as not realized.
TEST_F(TransactionTest, StateErrors) {
  std::shared_ptr<d_TransactionEx> t = db_.NewNestedTransaction();
  ASSERT_TRUE(t);
  // Each row pairs an operation with the exact error text it must raise. The name in the row is
  // streamed into the failure message, so a failing row can be identified.
  const struct {
    const char* what;
    std::function<void()> op;
    std::string text;
  } inactive[] = {
      {"commit", [&] { t->Commit(); }, "TransactionNotInProgress"},
      {"abort", [&] { t->Abort(); }, "TransactionNotInProgress"},
      {"nested begin", [&] { t->BeginNested(); }, "TransactionNotInProgress"},
      {"nested commit", [&] { t->CommitNested(); }, "Invalid transaction level"},
      {"nested abort", [&] { t->AbortNested(); }, "Invalid transaction level"},
      {"checkpoint", [&] { t->Checkpoint(); }, "Operation \"checkpoint\" not realized"},
      {"join", [&] { t->Join(); }, "Operation \"join\" not realized"},
      {"leave", [&] { t->Leave(); }, "Operation \"leave\" not realized"},
  };
  for (const auto& c : inactive) EXPECT_EQ(test::ErrorMessage(c.op), c.text) << c.what;
  // The text alone does not fix the exception class, so one case also checks the type.
  EXPECT_THROW(t->Commit(), TransactionNotInprogress);
  // None of the refused calls opened a database level.
  EXPECT_EQ(db_.Level(), 0);

  t->Begin();
  EXPECT_TRUE(t->active());
  EXPECT_EQ(test::ErrorMessage([&] { t->Begin(); }), "TransactionInProgress");
  EXPECT_THROW(t->Begin(), TransactionInProgress);
  // Active, but still no nested level to close.
  EXPECT_EQ(test::ErrorMessage([&] { t->CommitNested(); }), "Invalid transaction level");
  // Begin opened level 1. A second Begin was refused without opening another level.
  EXPECT_EQ(db_.Level(), 1);
  t->Abort();
  EXPECT_FALSE(t->active());

  // After the file is closed, the object still exists, but Begin now fails with DatabaseClosed.
  db_.CloseFile(true);
  EXPECT_EQ(test::ErrorMessage([&] { t->Begin(); }), "DatabaseClosed");
  EXPECT_THROW(t->Begin(), DatabaseClosed);
}

TEST_F(TransactionTest, CommitAndAbortRunOneLevel) {
  std::shared_ptr<d_Transaction> t = db_.NewTransaction();
  t->Begin();
  Set("committed");
  EXPECT_EQ(db_.Level(), 1);
  t->Commit();
  EXPECT_EQ(db_.Level(), 0);
  t->Begin();  // reusable once finished
  Set("aborted");
  t->Abort();
  EXPECT_EQ(Get(), "committed");
  // calls logs each level operation on the hooked database as a letter (b, c or a) followed by the
  // level it acted on. So "b1c1b1a1" is two one-level transactions: the first committed, the
  // second aborted.
  EXPECT_EQ(db_.calls, "b1c1b1a1");
}

TEST_F(TransactionTest, ExCommitClosesItsNestedLevelsFirst) {
  std::shared_ptr<d_TransactionEx> t = db_.NewNestedTransaction();
  t->Begin();
  Set("level 1");
  EXPECT_EQ(t->BeginNested(), 2);
  Set("level 2");
  EXPECT_EQ(t->BeginNested(), 3);
  Set("level 3");
  // nested_count counts only the levels opened by BeginNested, not the outer one. That is why it
  // reads 2 while the database stands at level 3.
  EXPECT_EQ(t->nested_count(), 2);
  EXPECT_EQ(db_.Level(), 3);
  t->Commit();  // three levels in all
  EXPECT_EQ(db_.Level(), 0);
  EXPECT_EQ(t->nested_count(), 0);
  EXPECT_FALSE(t->active());
  // Commit closes the open nested levels innermost first, then its own level, so the value written
  // at level 3 survives.
  EXPECT_EQ(db_.calls, "b1b2b3c3c2c1");
  EXPECT_EQ(Get(), "level 3");
}

TEST_F(TransactionTest, ExAbortAndNestedCloses) {
  std::shared_ptr<d_TransactionEx> t = db_.NewNestedTransaction();
  t->Begin();
  Set("level 1");
  t->BeginNested();
  Set("level 2, aborted");
  // Aborting level 2 undoes only the write made there, so level 1's value is back.
  t->AbortNested();
  EXPECT_EQ(Get(), "level 1");
  t->BeginNested();
  Set("level 2, committed");
  t->CommitNested();
  EXPECT_EQ(t->nested_count(), 0);
  EXPECT_EQ(db_.Level(), 1);
  t->BeginNested();
  t->BeginNested();
  Set("deep");
  t->Abort();  // all three levels go
  EXPECT_EQ(db_.Level(), 0);
  EXPECT_EQ(Get(), "v0");
  // The log reads: b2 a2, then b2 c2, then the last two BeginNested calls open b2 b3, and Abort
  // closes a3 a2 a1. The value committed at level 2 is lost with level 1, which is why Get sees
  // "v0".
  EXPECT_EQ(db_.calls, "b1b2a2b2c2b2b3a3a2a1");
}

// Only one transaction object of either class exists per database at a time. Further requests
// return null until that object is released.
TEST_F(TransactionTest, OneObjectPerDatabaseForgottenOnRelease) {
  std::shared_ptr<d_Transaction> t = db_.NewTransaction();
  ASSERT_TRUE(t);
  EXPECT_FALSE(db_.NewTransaction());
  EXPECT_FALSE(db_.NewNestedTransaction());
  EXPECT_EQ(db_.CurrentTransaction(), t);
  // CurrentNestedTransaction returns the object only when it is a d_TransactionEx.
  EXPECT_FALSE(db_.CurrentNestedTransaction());  // not a d_TransactionEx
  std::shared_ptr<d_Transaction> seen_by_other = t;
  // seen_by_other starts non-null, so the null afterwards shows that the lookup from another
  // thread really returned nothing.
  std::thread([&] { seen_by_other = db_.CurrentTransaction(); }).join();
  EXPECT_FALSE(seen_by_other);

  // Released while active: its level is aborted.
  t->Begin();
  Set("dropped");
  // Dropping the last reference aborts the open level and frees the database's slot, which lets
  // the next request below succeed.
  t.reset();
  EXPECT_EQ(db_.Level(), 0);
  EXPECT_EQ(Get(), "v0");
  EXPECT_FALSE(db_.CurrentTransaction());

  std::shared_ptr<d_TransactionEx> ex = db_.NewNestedTransaction();
  ASSERT_TRUE(ex);
  EXPECT_EQ(db_.CurrentNestedTransaction(), ex);
  EXPECT_EQ(db_.CurrentTransaction(), ex);
}

TEST_F(TransactionTest, EveryOperationBelongsToTheCreatingThread) {
  std::shared_ptr<d_TransactionEx> t = db_.NewNestedTransaction();
  t->Begin();
  const std::vector<std::pair<const char*, std::function<void()>>> ops = {
      {"begin", [&] { t->Begin(); }},          {"commit", [&] { t->Commit(); }},
      {"abort", [&] { t->Abort(); }},          {"checkpoint", [&] { t->Checkpoint(); }},
      {"join", [&] { t->Join(); }},            {"leave", [&] { t->Leave(); }},
      {"nested begin", [&] { t->BeginNested(); }}, {"nested commit", [&] { t->CommitNested(); }},
      {"nested abort", [&] { t->AbortNested(); }},
  };
  // The worker records its own id because the error text names the calling thread, not the owner.
  uint64_t other_id = 0;
  std::vector<std::string> texts;
  std::thread([&] {
    other_id = CurrentThreadId();
    // Each operation runs on the foreign thread and is caught on its own. Every entry therefore
    // yields one message.
    for (auto& op : ops) texts.push_back(test::ErrorMessage(op.second));
  }).join();
  ASSERT_NE(other_id, CurrentThreadId());
  ASSERT_EQ(texts.size(), ops.size());
  for (size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(texts[i], "Illegal thread " + std::to_string(other_id)) << ops[i].first;
  // Nothing happened on the way.
  EXPECT_TRUE(t->active());
  EXPECT_EQ(db_.Level(), 1);
  // The owning thread can still commit after all the refused calls.
  t->Commit();
}

TEST_F(TransactionTest, OdmgCloseCommitsAndReleasesTheActiveObject) {
  std::shared_ptr<d_TransactionEx> t = db_.NewNestedTransaction();
  t->Begin();
  t->BeginNested();
  Set("kept by close");
  db_.Close();
  EXPECT_FALSE(t->active());
  EXPECT_EQ(t->database(), nullptr);
  // Close commits every open level, nested first. It then detaches the active object, so its
  // database becomes null and the write survives reopening.
  EXPECT_EQ(db_.calls, "b1b2c2c1");
  EXPECT_THROW(t->Begin(), DatabaseClosed);

  db_.Open(file_);
  EXPECT_EQ(Get(), "kept by close");
  std::shared_ptr<d_Transaction> fresh = db_.NewTransaction();
  ASSERT_TRUE(fresh);  // the old one was released by the close
  t.reset();
  // Resetting the detached old object after reopening leaves the new current object in place.
  EXPECT_EQ(db_.CurrentTransaction(), fresh);
  // An inactive object stays with the database across a close.
  db_.Close();
  db_.Open(file_);
  EXPECT_EQ(db_.CurrentTransaction(), fresh);
  fresh->Begin();
  fresh->Commit();
}

TEST_F(TransactionTest, ObjectOutlivingItsDatabaseIsDetached) {
  std::shared_ptr<d_Transaction> t;
  {
    // SaveAs gives a second file, so the local d_Database is independent of the fixture's db_.
    db_.SaveAs(file_ + ".copy");
    d_Database db;
    ASSERT_TRUE(db.OpenFile(file_ + ".copy", ""));
    t = db.NewTransaction();
    t->Begin();
  }
  // The local database went out of scope while the transaction was active. The object is left
  // detached: it has no database, it is inactive, and Begin fails.
  EXPECT_EQ(t->database(), nullptr);
  EXPECT_FALSE(t->active());
  EXPECT_THROW(t->Begin(), DatabaseClosed);
}

}  // namespace
}  // namespace zlt

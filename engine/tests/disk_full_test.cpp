// A full disk in the middle of a commit: the write fails with error 78, the
// file keeps the state from before the transaction (its own pages, its page
// count, a sound free list), the level is aborted, and once there is space
// again the same work succeeds. The fault comes from the file layer's test
// seam at several points of the commit: the first undo image, block
// reservations and later writes.
#include <errno.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/d_database.h"
#include "engine/d_transaction.h"
#include "engine/file_format.h"
#include "engine/integrity_check.h"
#include "engine/qdb_errors.h"
#include "engine/qdb_kernel.h"
#include "engine/qdb_ph.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

using namespace qdbfmt;

constexpr char kWord[] = "word";

// Clears the injected fault however a test ends.
struct FaultOff {
  ~FaultOff() { TQDB_ph::FailWritesFrom(0, 0); }
};

std::string Text(const std::string& lead, int i, size_t length) {
  std::string s = lead + std::to_string(i) + ":";
  while (s.size() < length) s += char('a' + s.size() % 26);
  return s;
}

std::string Read(d_Database& db, Oid oid) {
  std::string out;
  if (!db.ReadPayload(oid, out, 0, kTypeAMemo)) return "<unreadable>";
  return out;
}

struct Fault {
  int nth;    // the write of the commit that fails first
  int error;  // errno of the failing writes
};

class DiskFullTest : public ::testing::TestWithParam<Fault> {
 protected:
  void SetUp() override {
    file_ = dir_.File("full.qdb");
    ASSERT_TRUE(d_Database::CreateDatabaseFile(file_, 9, 1, kWord));
    ASSERT_TRUE(db_.OpenFile(file_, kWord));
    for (int i = 0; i < 400; ++i) old_.push_back(db_.CreateElement(Text("old", i, 90).data(), 90, 0, kTypeAMemo));
    db_.Save();
    // Changes after the save belong to the state before the transaction too.
    for (int i = 0; i < 40; ++i) {
      std::string t = Text("changed", i, 300);
      ASSERT_TRUE(db_.RewriteElement(old_[i], t.data(), t.size(), 0, kTypeAMemo));
    }
    for (size_t i = 0; i < old_.size(); ++i) expected_.push_back(Read(db_, old_[i]));
    pages_ = KernelPageCount(db_.db_handle(), db_.user_handle());
  }

  // The transaction's changes: many creates (placeholders now, payloads at
  // commit, growing the file), rewrites and deletes of existing elements.
  std::vector<Oid> Work() {
    std::vector<Oid> made;
    for (int i = 0; i < 3000; ++i) made.push_back(db_.CreateElement(Text("new", i, 250).data(), 250, 0, kTypeAMemo));
    for (int i = 0; i < 200; ++i) {
      std::string t = Text("rewritten", i, 700);
      db_.RewriteElement(old_[i], t.data(), t.size(), 0, kTypeAMemo);
    }
    for (int i = 300; i < 350; ++i) db_.DeleteElement(old_[i], 0, kTypeAMemo);
    return made;
  }

  void ExpectStateBeforeTransaction() {
    for (size_t i = 0; i < old_.size(); ++i) ASSERT_EQ(Read(db_, old_[i]), expected_[i]) << i;
    EXPECT_EQ(CheckIntegrity(db_), std::vector<std::string>{});
  }

  test::TempDir dir_;
  std::string file_;
  d_Database db_;
  std::vector<Oid> old_;
  std::vector<std::string> expected_;
  uint64_t pages_ = 0;
  FaultOff fault_off_;
};

TEST_P(DiskFullTest, FailedCommitLeavesTheStateBeforeTheTransaction) {
  {
    db_.BeginLevel();
    std::vector<Oid> made = Work();
    TQDB_ph::FailWritesFrom(uint64_t(GetParam().nth), GetParam().error);
    int number = 0;
    try {
      db_.CommitLevel();
    } catch (const qdb_Error& e) {
      number = e.number();
    }
    EXPECT_EQ(number, 78);
    // The level is still open for the caller to abort, and aborting needs no
    // new space.
    ASSERT_EQ(db_.Level(), 1);
    db_.AbortLevel();
    EXPECT_EQ(db_.Level(), 0);
    ExpectStateBeforeTransaction();
    for (Oid oid : made) EXPECT_NE(db_.ElementType(oid), kTypeAMemo);
    TQDB_ph::FailWritesFrom(0, 0);
  }

  // With space again the same work is taken whole and saved.
  db_.BeginLevel();
  std::vector<Oid> made = Work();
  db_.CommitLevel();
  db_.Save();
  EXPECT_EQ(Read(db_, made[2999]), Text("new", 2999, 250));
  EXPECT_EQ(Read(db_, old_[0]), Text("rewritten", 0, 700));
  EXPECT_NE(db_.ElementType(old_[300]), kTypeAMemo);
  EXPECT_EQ(CheckIntegrity(db_), std::vector<std::string>{});
  db_.CloseFile(false);
  EXPECT_EQ(CheckFileIntegrity(file_, kWord), std::vector<std::string>{});
}

// A transaction object (with a nested level) whose commit fails ends
// aborted: nothing of it stays and no level is left open.
TEST_P(DiskFullTest, FailedTransactionObjectCommitAbortsIt) {
  std::shared_ptr<d_TransactionEx> t = db_.NewNestedTransaction();
  t->Begin();
  t->BeginNested();
  Work();
  TQDB_ph::FailWritesFrom(uint64_t(GetParam().nth), GetParam().error);
  EXPECT_THROW(t->Commit(), qdb_Error);
  TQDB_ph::FailWritesFrom(0, 0);
  EXPECT_FALSE(t->active());
  EXPECT_EQ(db_.Level(), 0);
  ExpectStateBeforeTransaction();
}

// A single write outside a transaction: every undo image it needs is written
// before any of its pages changes, so a refused image leaves the element
// (spanning several pages) whole.
TEST(DiskFullSingleWriteTest, RefusedUndoImageLeavesTheElementWhole) {
  FaultOff fault_off;
  test::TempDir dir;
  std::string file = dir.File("single.qdb");
  ASSERT_TRUE(d_Database::CreateDatabaseFile(file, 9, 1, kWord));
  d_Database db;
  ASSERT_TRUE(db.OpenFile(file, kWord));
  auto bytes = [](uint32_t seed) {
    std::string s(100000, '\0');
    for (char& c : s) c = char((seed = seed * 1103515245u + 12345u) >> 24);
    return s;
  };
  const std::string before = bytes(1);
  Oid oid = db.CreateElement(before.data(), before.size(), 0, kTypeAMemo);
  db.Save();
  const std::string after = bytes(2);
  for (Oid target : {oid, kNullOid}) {
    SCOPED_TRACE(target);
    TQDB_ph::FailWritesFrom(2, ENOSPC);
    int number = 0;
    try {
      if (target)
        db.RewriteElement(target, after.data(), after.size(), 0, kTypeAMemo);
      else
        db.DeleteElement(oid, 0, kTypeAMemo);
    } catch (const qdb_Error& e) {
      number = e.number();
    }
    TQDB_ph::FailWritesFrom(0, 0);
    EXPECT_EQ(number, 78);
    EXPECT_EQ(Read(db, oid), before);
    EXPECT_EQ(CheckIntegrity(db), std::vector<std::string>{});
    db.Save();
  }
}

// The first write of the commit (an undo image of a saved page), early
// growth, a write well inside the commit; a full quota as a full disk.
INSTANTIATE_TEST_SUITE_P(FaultAt, DiskFullTest,
                         ::testing::Values(Fault{1, ENOSPC}, Fault{2, ENOSPC}, Fault{5, ENOSPC}, Fault{40, ENOSPC},
                                           Fault{3, EDQUOT}));

}  // namespace
}  // namespace zlt

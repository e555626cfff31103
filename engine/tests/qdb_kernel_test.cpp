// The kernel: handles, users, transaction levels, the exclusive lock.
#include "engine/qdb_kernel.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

using namespace qdbfmt;

// Fixture for the kernel tests. Each test starts with a fresh one-page file opened once as h_.
// Every further user opened through Join is recorded in extra_, so TearDown can close it.
class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The second argument of KernelCreateFile is the page count: VersionAndHeaderFields creates
    // with 2 and reads back 2 pages. An empty third argument leaves the access word flag off.
    file_ = dir_.File("k.qdb");
    ASSERT_TRUE(KernelCreateFile(file_, 1, ""));
    h_ = KernelOpen(file_);
    ASSERT_GE(h_.db, 0);
  }
  // Extra users are closed before the main handle. Tests that already closed or replaced h_ depend
  // on KernelClose of an unknown handle doing nothing.
  void TearDown() override {
    for (auto& h : extra_) KernelClose(h.db, h.user);
    KernelClose(h_.db, h_.user);
  }
  // The handle is returned even when the open fails, so a test can inspect the -1. Only handles
  // with a slot are recorded, so TearDown never closes a failed one.
  KernelHandles Join(const std::string& name) {
    KernelHandles h = KernelOpen(name);
    if (h.db >= 0) extra_.push_back(h);
    return h;
  }
  // Entries are matched by user id, not db, because several users share one db slot. Removing the
  // entry keeps TearDown from closing the same user a second time.
  void Leave(KernelHandles h) {
    KernelClose(h.db, h.user);
    std::erase_if(extra_, [&](const KernelHandles& x) { return x.user == h.user; });
  }
  // The element is an AMemo of class 0 whose length is s.size(), so Put("") makes a zero-length
  // element. Errors raised by KernelCreate pass straight through to the test.
  Oid Put(const std::string& s, KernelHandles h) { return KernelCreate(h.db, h.user, s.data(), kTypeAMemo, 0, s.size()); }
  Oid Put(const std::string& s) { return Put(s, h_); }
  // The buffer is sized from KernelElementSize before the read. A failed read is only an EXPECT,
  // so the test goes on and gets the buffer's zero bytes back.
  std::string Get(Oid oid, KernelHandles h) {
    std::string out(KernelElementSize(h.db, h.user, oid), '\0');
    EXPECT_TRUE(KernelRead(h.db, h.user, oid, kTypeAMemo, 0, out.data(), out.size()));
    return out;
  }
  std::string Get(Oid oid) { return Get(oid, h_); }
  // ASSERT inside a helper returns only from Set; the calling test keeps running after a failure.
  void Set(Oid oid, const std::string& s) {
    ASSERT_TRUE(KernelRewrite(h_.db, h_.user, oid, kTypeAMemo, 0, s.size(), s.data()));
  }
  // The kernel's result is returned unchecked, so tests can look at repeated deletes and quiet
  // failures themselves.
  bool Del(Oid oid) { return KernelDelete(h_.db, h_.user, oid, kTypeAMemo, 0); }
  // Begin answers the new depth, while Commit and Abort answer the depth they closed: eight Begins
  // give 1 to 8, and the Commits then give 8 down to 1. Unknown handles give -1.
  int Begin() { return KernelBeginLevel(h_.db, h_.user); }
  int Commit() { return KernelCommitLevel(h_.db, h_.user); }
  int Abort() { return KernelAbortLevel(h_.db, h_.user); }
  template <typename Fn>
  std::string ErrorText(Fn fn) {
    try {
      fn();
    } catch (const qdb_Error& e) {
      return e.what();
    }
    return "";
  }

  // Every file a test makes lives under dir_, including hard links, copies and second databases.
  test::TempDir dir_;
  std::string file_;
  KernelHandles h_;
  std::vector<KernelHandles> extra_;
};

// A hard link gives a second path to the same file. The kernel still hands back the already open
// db slot with a new user id, so both users see one set of elements.
TEST_F(KernelTest, UsersShareOneFileUntilTheLastLeaves) {
  std::string link = dir_.File("other-name.qdb");
  ASSERT_EQ(::link(file_.c_str(), link.c_str()), 0);
  KernelHandles second = Join(link);
  ASSERT_EQ(second.db, h_.db);
  EXPECT_NE(second.user, h_.user);
  Oid a = Put("shared");
  EXPECT_EQ(Get(a, second), "shared");

  // Once the first user closes, its handle answers 0 pages, while the file stays open for the
  // remaining user.
  KernelClose(h_.db, h_.user);
  EXPECT_EQ(Get(a, second), "shared");          // still open for the second user
  EXPECT_EQ(KernelPageCount(h_.db, h_.user), 0u);  // the first user's handle is gone
  Leave(second);
  EXPECT_EQ(KernelPageCount(second.db, second.user), 0u);  // closed with the last user
  // A -1 from BeginLevel shows the slot became unknown when the last user left.
  EXPECT_EQ(KernelBeginLevel(second.db, second.user), -1);
  h_ = KernelOpen(file_);
  ASSERT_GE(h_.db, 0);
  // A reopen after a full close gets a different slot number from the closed one.
  EXPECT_NE(h_.db, second.db);  // closed slots are not reused
}

// Unknown db or user ids give each call's failure value (null oid, -1, false) instead of raising,
// and closing them is harmless.
TEST_F(KernelTest, UnknownHandlesDoNothing) {
  EXPECT_EQ(KernelCreate(999, 0, "x", kTypeAMemo, 0, 1), kNullOid);
  EXPECT_EQ(KernelBeginLevel(-5, 0), -1);
  EXPECT_EQ(KernelCommitLevel(h_.db, h_.user + 1000), -1);
  EXPECT_FALSE(KernelSave(999, 0));
  EXPECT_EQ(KernelGetVersion(999, 0), -1);
  KernelClose(999, 0);
}

// Depth is capped at 8. A ninth Begin raises error 60 at the null oid (0,0), and so do Commit or
// Abort at depth 0.
TEST_F(KernelTest, LevelLimitsRaiseError60) {
  for (int i = 1; i <= 8; ++i) ASSERT_EQ(Begin(), i);
  EXPECT_EQ(ErrorText([&] { Begin(); }), file_ + ": qdb_Error 60 at (0,0)");
  for (int i = 8; i >= 1; --i) ASSERT_EQ(Commit(), i);
  EXPECT_EQ(ErrorText([&] { Commit(); }), file_ + ": qdb_Error 60 at (0,0)");
  EXPECT_EQ(ErrorText([&] { Abort(); }), file_ + ": qdb_Error 60 at (0,0)");
}

// A level's changes are seen only by its owner until the level-1 commit. The other user keeps
// reading the stored payload.
TEST_F(KernelTest, PendingChangesReachTheFileOnlyAtLevelOneCommit) {
  Oid a = Put("before");
  KernelHandles other = Join(file_);
  Begin();
  Set(a, "inside");
  Oid b = Put("created");
  EXPECT_EQ(Get(a), "inside");
  EXPECT_EQ(Get(a, other), "before");
  // The cell created inside the level is already reserved in the file as a placeholder, so other
  // users see that type rather than a free cell.
  EXPECT_EQ(KernelElementInfo(other.db, other.user, b).type, kTypePlaceholder);
  EXPECT_EQ(KernelElementInfo(h_.db, h_.user, b).type, kTypeAMemo);
  EXPECT_EQ(Commit(), 1);
  EXPECT_EQ(Get(a, other), "inside");
  EXPECT_EQ(Get(b, other), "created");
}

// Abort of level 2 returns a to its level-1 value "v1" and frees the cell created at level 2. A
// later commit of level 2 merges its entries down into level 1.
TEST_F(KernelTest, NestedLevelsCommitDownAndAbortBack) {
  Oid a = Put("v0");
  Begin();
  Set(a, "v1");
  Begin();
  Set(a, "v2");
  Oid made = Put("made at 2");
  EXPECT_EQ(Abort(), 2);
  EXPECT_EQ(Get(a), "v1");
  EXPECT_EQ(KernelElementInfo(h_.db, h_.user, made).type, kTypeFree);  // placeholder released
  Begin();
  Set(a, "v2");
  Oid kept = Put("kept");
  EXPECT_EQ(Commit(), 2);
  EXPECT_EQ(Get(a), "v2");
  // After the merge, kept is still a creation entry at level 1. Rewriting it there keeps it a
  // creation, so the level-1 commit writes a new element with the new bytes.
  Set(kept, "kept+changed");  // created at 2, changed at 1: stays created
  EXPECT_EQ(Commit(), 1);
  EXPECT_EQ(Get(a), "v2");
  EXPECT_EQ(Get(kept), "kept+changed");
}

// Creating and deleting inside one level still leaves a deleted marker in the file after commit,
// not a free cell.
TEST_F(KernelTest, CreatedThenDeletedLeavesAMarker) {
  Begin();
  Oid a = Put("short-lived");
  EXPECT_TRUE(Del(a));
  Commit();
  EXPECT_EQ(KernelElementInfo(h_.db, h_.user, a).type, kTypeDeleted);

  // Created at level 1, deleted at level 2: the commit of level 2 keeps the
  // deletion, not the creation.
  Begin();
  // b is created at level 1 and deleted at level 2. Merging level 2 keeps the deletion, so both
  // commits leave b marked deleted.
  Oid b = Put("b");
  Begin();
  EXPECT_TRUE(Del(b));
  Commit();
  EXPECT_EQ(KernelElementInfo(h_.db, h_.user, b).type, kTypeDeleted);
  Commit();
  EXPECT_EQ(KernelElementInfo(h_.db, h_.user, b).type, kTypeDeleted);

  // The same, aborted: the placeholder returns to the free list.
  Begin();
  // Here the creation never reached the file. Aborting level 1, after the merged deletion, gives
  // the placeholder back as a free cell.
  Oid c = Put("c");
  Begin();
  Del(c);
  Commit();
  Abort();
  EXPECT_EQ(KernelElementInfo(h_.db, h_.user, c).type, kTypeFree);
}

TEST_F(KernelTest, AbortedCreateFreesItsCell) {
  Begin();
  Oid a = Put(std::string(100, 'a'));
  Abort();
  EXPECT_EQ(KernelElementInfo(h_.db, h_.user, a).type, kTypeFree);
  // The freed cell is reused by the next create, so it must be the head of the free list.
  EXPECT_EQ(Put("next"), a);  // the freed cell is the head of the free list
}

// Inside the level, reading one's own pending deletion raises 64 and Info reports deleted. The
// other user still reads "here" until the level ends, and Abort restores it for the owner too.
TEST_F(KernelTest, DeletedInTransactionReadsAsError64) {
  Oid a = Put("here");
  KernelHandles other = Join(file_);
  Begin();
  EXPECT_TRUE(Del(a));
  // A second delete of an already pending-deleted element still answers true.
  EXPECT_TRUE(Del(a));  // deleting again changes nothing
  std::string buf(4, '\0');
  EXPECT_EQ(ErrorText([&] { KernelRead(h_.db, h_.user, a, kTypeAMemo, 0, buf.data(), 4); }),
            file_ + ": qdb_Error 64 at " + OidText(a));
  EXPECT_EQ(KernelElementInfo(h_.db, h_.user, a).type, kTypeDeleted);
  EXPECT_EQ(Get(a, other), "here");
  Abort();
  EXPECT_EQ(Get(a), "here");
}

// Type and class checks look at the pending entry. Rewriting or deleting the memo as ChStr raises
// 71. Reading an object created with class 4 as class 5 raises 53, and Info reports the pending
// entry's class.
TEST_F(KernelTest, TypeChecksUseThePendingEntry) {
  Oid a = Put("memo");
  Begin();
  std::string buf(4, '\0');
  EXPECT_EQ(ErrorText([&] { KernelRewrite(h_.db, h_.user, a, kTypeChStr, 0, 1, "x"); }),
            file_ + ": qdb_Error 71 at " + OidText(a));
  EXPECT_EQ(ErrorText([&] { KernelDelete(h_.db, h_.user, a, kTypeChStr, 0); }),
            file_ + ": qdb_Error 71 at " + OidText(a));
  Oid obj = KernelCreate(h_.db, h_.user, "o", kTypeObject, 4, 1);
  EXPECT_EQ(ErrorText([&] { KernelRead(h_.db, h_.user, obj, kTypeObject, 5, buf.data(), 4); }),
            file_ + ": qdb_Error 53 at " + OidText(obj));
  EXPECT_EQ(KernelElementInfo(h_.db, h_.user, obj).cls, 4);
  EXPECT_EQ(KernelElementInfo(h_.db, h_.user, a).cls, 0);
  Commit();
}

// ReadOfType answers false for a wrong type or a deleted element, without raising and without
// recording a quiet error.
TEST_F(KernelTest, ReadOfTypeReadsOnlyThatTypeAndNeverRaises) {
  Oid a = Put("memo");
  Oid gone = Put("gone");
  ASSERT_TRUE(Del(gone));
  // The buffer is prefilled with 'x' to show that bytes past the payload are zeroed: a 6-byte read
  // of "memo" gives "memo" followed by two zero bytes.
  char buf[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  EXPECT_TRUE(KernelReadOfType(h_.db, h_.user, a, kTypeAMemo, buf, sizeof buf));
  EXPECT_EQ(std::string(buf, sizeof buf), std::string("memo\0\0", 6));
  for (Oid other : {a, gone}) {
    EXPECT_FALSE(KernelReadOfType(h_.db, h_.user, other, kTypeChStr, buf, 4)) << OidText(other);
    // An error number of 0 proves no error was recorded for the refused read.
    EXPECT_EQ(KernelLastError(h_.db, h_.user).number, 0) << OidText(other);
  }
  // Inside a level the pending entries answer: a rewrite, a deletion.
  Begin();
  Set(a, "new");
  EXPECT_TRUE(KernelReadOfType(h_.db, h_.user, a, kTypeAMemo, buf, 3));
  EXPECT_EQ(std::string(buf, 3), "new");
  Oid b = Put("b");
  ASSERT_TRUE(Del(b));
  // The pending deletion of b makes ReadOfType answer false inside the level.
  EXPECT_FALSE(KernelReadOfType(h_.db, h_.user, b, kTypeAMemo, buf, 1));
  Abort();
  EXPECT_TRUE(KernelReadOfType(h_.db, h_.user, a, kTypeAMemo, buf, 4));
  EXPECT_EQ(std::string(buf, 4), "memo");
}

// Inside a level, the modified flag keeps its value from before level 1. The level-1 commit of "x"
// sets it even though level 2 was aborted. A fully aborted level leaves it clear after a save.
TEST_F(KernelTest, ModifiedFlagFollowsLevels) {
  ASSERT_TRUE(KernelSave(h_.db, h_.user));
  EXPECT_FALSE(KernelIsModified(h_.db, h_.user));
  Begin();
  Put("x");
  EXPECT_FALSE(KernelIsModified(h_.db, h_.user));  // inside: the flag from before level 1
  Begin();
  Put("y");
  Abort();
  Commit();
  EXPECT_TRUE(KernelIsModified(h_.db, h_.user));
  ASSERT_TRUE(KernelSave(h_.db, h_.user));
  EXPECT_FALSE(KernelIsModified(h_.db, h_.user));
  Begin();
  Put("z");
  Abort();
  EXPECT_FALSE(KernelIsModified(h_.db, h_.user));
}

// With quiet errors on, the failing call answers false or 0 and records the error for
// KernelLastError.
TEST_F(KernelTest, QuietErrorsAnswerZeroAndKeepTheError) {
  KernelSetOptions(h_.db, h_.user, kOptQuietErrors, true);
  char buf[4];
  // Page 50 lies far past this one-page file; the read gives error 54 with exactly this oid
  // recorded.
  Oid bad = MakeOid(50, 3);
  EXPECT_FALSE(KernelRead(h_.db, h_.user, bad, kTypeAMemo, 0, buf, 4));
  KernelErrorInfo e = KernelLastError(h_.db, h_.user);
  EXPECT_EQ(e.number, 54);
  EXPECT_EQ(e.oid, bad);
  // Reading the last error clears it, so the second call answers number 0 and the null oid.
  e = KernelLastError(h_.db, h_.user);
  EXPECT_EQ(e.number, 0);
  EXPECT_EQ(e.oid, kNullOid);
  EXPECT_EQ(KernelElementSize(h_.db, h_.user, bad), 0u);
  EXPECT_FALSE(KernelDelete(h_.db, h_.user, bad, kTypeAMemo, 0));
  KernelSetOptions(h_.db, h_.user, kOptQuietErrors, false);
  EXPECT_THROW(KernelRead(h_.db, h_.user, bad, kTypeAMemo, 0, buf, 4), qdb_Error);
}

// Leave(h_) closes the main user; h_ is not in extra_, so the erase finds nothing. Resetting h_ to
// {} ahead of the reopen leaves no stale ids behind.
TEST_F(KernelTest, SingleUserRefusesASecondUser) {
  Leave(h_);
  h_ = {};
  // Options set with db -1 are one-shot defaults taken by the next open. The reopened file then
  // refuses any second user with -1/-1.
  KernelSetOptions(-1, 0, kOptSingleUser, true);  // for the next open only
  h_ = KernelOpen(file_);
  ASSERT_GE(h_.db, 0);
  KernelHandles second = KernelOpen(file_);
  EXPECT_EQ(second.db, -1);
  EXPECT_EQ(second.user, -1);
  Oid a = Put("still usable");
  EXPECT_EQ(Get(a), "still usable");
  // The one-shot options were used up by the first open.
  EXPECT_EQ(KernelGetOptions(-1, -1) & kOptSingleUser, 0u);
}

// The lock held by h_ blocks another user's read on a second thread until it is released.
TEST_F(KernelTest, ExclusiveLockKeepsOtherUsersWaiting) {
  KernelHandles other = Join(file_);
  Oid a = Put("a");
  KernelLock(h_.db, h_.user);
  // Locking twice is not counted, so the single Unlock below is enough to free the waiting thread.
  KernelLock(h_.db, h_.user);  // not counted
  std::atomic<bool> done{false};
  std::thread t([&] {
    Get(a, other);
    done = true;
  });
  // The holder itself goes on working while the other user waits.
  for (int i = 0; i < 50 && !done; ++i) {
    Set(a, "holder " + std::to_string(i));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(done);
  KernelUnlock(h_.db, h_.user);
  t.join();
  EXPECT_TRUE(done);
}

// Closing a user aborts its open levels, which frees the placeholder, and drops its lock. Without
// that, h_'s Put and Get below would block.
TEST_F(KernelTest, DetachReleasesLockAndAbortsLevels) {
  KernelHandles other = Join(file_);
  KernelBeginLevel(other.db, other.user);
  Oid made = Put("pending", other);
  KernelLock(other.db, other.user);
  Leave(other);
  EXPECT_EQ(KernelElementInfo(h_.db, h_.user, made).type, kTypeFree);
  EXPECT_EQ(Get(Put("free to go")), "free to go");
}

// Each of 4 threads opens its own user on the shared file and runs 200 one-element levels.
TEST_F(KernelTest, ThreadsWithTheirOwnUsersAndTransactions) {
  constexpr int kThreads = 4, kPerThread = 200;
  std::vector<std::vector<Oid>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      KernelHandles h = KernelOpen(file_);
      for (int i = 0; i < kPerThread; ++i) {
        KernelBeginLevel(h.db, h.user);
        std::string s = "t" + std::to_string(t) + "-" + std::to_string(i);
        made[t].push_back(KernelCreate(h.db, h.user, s.data(), kTypeAMemo, 0, s.size()));
        // Odd i commit and even i abort. Only the odd, committed elements are read back
        // afterwards; the even ones were freed by their abort.
        if (i % 2) KernelCommitLevel(h.db, h.user);
        else KernelAbortLevel(h.db, h.user);
      }
      KernelClose(h.db, h.user);
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    for (int i = 1; i < kPerThread; i += 2) EXPECT_EQ(Get(made[t][i]), "t" + std::to_string(t) + "-" + std::to_string(i));
}

// h_ is saved and closed first so that no user keeps the file open. Each thread's open may have to
// reopen the file from disk, racing other threads' closes and copies.
TEST_F(KernelTest, OpenAndCloseRaceOnOneFile) {
  // Threads keep opening, joining and closing the file (nobody else keeps
  // it open); the handles they get always reach the open file.
  Oid a = Put("stable");
  // Without this save, the close would lose "stable" and the threads' reads would fail.
  ASSERT_TRUE(KernelSave(h_.db, h_.user));
  KernelClose(h_.db, h_.user);
  h_ = {};
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 150; ++i) {
        KernelHandles h = KernelOpen(file_);
        if (h.db < 0) {
          ++failures;
          continue;
        }
        char buf[6];
        if (!KernelRead(h.db, h.user, a, kTypeAMemo, 0, buf, 6) || std::string(buf, 6) != "stable") ++failures;
        // Every tenth round also copies the open file, so copying overlaps the other threads'
        // opens and closes.
        if (i % 10 == 0) KernelCopyTo(h.db, h.user, file_ + ".copy" + std::to_string(i));
        KernelClose(h.db, h.user);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0) << KernelLastOpenError();
  h_ = KernelOpen(file_);
  ASSERT_GE(h_.db, 0);
}

// A pending rewrite whose cell another user freed must not be written back by the commit.
TEST_F(KernelTest, CommitNeverWritesIntoAFreedCell) {
  Oid a = Put("a"), b = Put("b");
  KernelHandles other = Join(file_);
  Begin();
  Set(a, "changed a");
  Set(b, "changed b");
  // Another user frees b outright (no marker) before the commit.
  KernelSetOptions(h_.db, h_.user, kOptDeleteByMarking, false);
  ASSERT_TRUE(KernelDelete(other.db, other.user, b, kTypeAMemo, 0));
  // Commit raises 53 at b yet still applies the entry for a, and b stays a free cell.
  EXPECT_EQ(ErrorText([&] { Commit(); }), file_ + ": qdb_Error 53 at " + OidText(b));
  EXPECT_EQ(Get(a), "changed a");  // the other entries were applied
  EXPECT_EQ(KernelElementInfo(h_.db, h_.user, b).type, kTypeFree);
  // The free list is whole: the file saves, reopens and allocates.
  ASSERT_TRUE(KernelSave(h_.db, h_.user));
  Leave(other);
  KernelClose(h_.db, h_.user);
  h_ = KernelOpen(file_);
  ASSERT_GE(h_.db, 0) << KernelLastOpenError();
  EXPECT_EQ(Put("reuse"), b);
}

// Rollback is refused (false) while another user has an open level, and the unsaved "unsaved" is
// kept.
TEST_F(KernelTest, RollbackWaitsForOtherUsersTransactions) {
  Oid a = Put("saved");
  ASSERT_TRUE(KernelSave(h_.db, h_.user));
  Set(a, "unsaved");
  KernelHandles other = Join(file_);
  KernelBeginLevel(other.db, other.user);
  Oid pending = Put("pending", other);
  // Once other commits, its element exists in memory but not in the last save.
  EXPECT_FALSE(KernelRollback(h_.db, h_.user));  // refused: `other` is inside a transaction
  EXPECT_EQ(Get(a), "unsaved");
  KernelCommitLevel(other.db, other.user);
  EXPECT_EQ(Get(pending), "pending");
  // The caller's own open levels are aborted by the roll back.
  Begin();
  Put("mine");
  // Rollback aborts the caller's own open levels, brings a back to the saved value, and frees
  // pending, which was created after the save.
  EXPECT_TRUE(KernelRollback(h_.db, h_.user));
  EXPECT_EQ(KernelTransactionLevel(h_.db, h_.user), 0);
  EXPECT_EQ(Get(a), "saved");
  EXPECT_EQ(KernelElementInfo(h_.db, h_.user, pending).type, kTypeFree);
}

TEST_F(KernelTest, FileInUseElsewhereIsRefusedAndLeftAlone) {
  KernelClose(h_.db, h_.user);
  h_ = {};
  // UTIME_OMIT keeps the access time; only the modification time is set to a fixed past value, so
  // any write by the refused open would show.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1500000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file_.c_str(), times, 0), 0);
  // Another holder of the file (as another process would be).
  int fd = ::open(file_.c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // LOCK_NB makes this fail at once instead of waiting if the lock cannot be taken.
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  KernelHandles refused = KernelOpen(file_);
  EXPECT_EQ(refused.db, -1);
  EXPECT_EQ(KernelLastOpenError(),
            file_ + ": qdb_Error 87 at (0,0): in use by another process (the file is locked)");
  struct stat st;
  ASSERT_EQ(::stat(file_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1500000000);
  ::close(fd);
  h_ = KernelOpen(file_);
  ASSERT_GE(h_.db, 0);
}

// The statistics element lives at page 1, slot 2, and is read straight from the saved file after
// the close.
TEST_F(KernelTest, StatisticsSurviveSaveAndReopen) {
  Oid a = Put("x");
  ASSERT_TRUE(KernelDelete(h_.db, h_.user, a, kTypeAMemo, 0));
  ASSERT_TRUE(KernelSave(h_.db, h_.user));
  KernelClose(h_.db, h_.user);
  // Byte 0 of the short payload counts deleted markers and byte 8 holds the page count at the last
  // save; here both are 1.
  std::string stats = test::CellBytes(file_, MakeOid(1, 2));
  const uint8_t* p = reinterpret_cast<const uint8_t*>(stats.data()) + kShortPayloadOff;
  EXPECT_EQ(p[0], 1);  // one deleted marker
  EXPECT_EQ(p[8], 1);  // one page at the last save
  h_ = KernelOpen(file_);
  ASSERT_GE(h_.db, 0);
  EXPECT_EQ(KernelElementInfo(h_.db, h_.user, a).type, kTypeDeleted);
}

// Read-only can be switched at run time: creates raise, and turning it off restores writes because
// the file was opened for writing.
TEST_F(KernelTest, SwitchingToReadOnlyStillClosesCleanly) {
  Put("x");
  ASSERT_TRUE(KernelSave(h_.db, h_.user));
  KernelSetOptions(h_.db, h_.user, kOptReadOnly, true);
  EXPECT_THROW(Put("refused"), qdb_Error);
  KernelSetOptions(h_.db, h_.user, kOptReadOnly, false);
  Put("y");  // writable again: the file was opened for writing
  KernelSetOptions(h_.db, h_.user, kOptReadOnly, true);
  KernelClose(h_.db, h_.user);
  // A close while read-only leaves no ".und" file behind.
  EXPECT_FALSE(test::FileExists(file_ + ".und"));
  h_ = KernelOpen(file_);
  ASSERT_GE(h_.db, 0);
}

// Quiet errors together with read-only make create answer the null oid with error 83. Rewriting
// the statistics cell answers false instead of raising.
TEST_F(KernelTest, QuietCreateAndRewriteAnswerNull) {
  KernelSetOptions(h_.db, h_.user, kOptQuietErrors | kOptReadOnly, true);
  EXPECT_EQ(KernelCreate(h_.db, h_.user, "x", kTypeAMemo, 0, 1), kNullOid);
  EXPECT_EQ(KernelLastError(h_.db, h_.user).number, 83);
  EXPECT_FALSE(KernelRewrite(h_.db, h_.user, MakeOid(1, 2), kTypeStatistics, 0, 1, "x"));
  KernelSetOptions(h_.db, h_.user, kOptQuietErrors | kOptReadOnly, false);
}

// The builder runs once for the open of schema.qdb, and its relations decide which class ids may
// read or write an object.
TEST_F(KernelTest, SchemaRelationsPlugInAtOpen) {
  // The schema layer's seam: class 8 derives from class 7.
  std::atomic<int> builds{0};
  SetClassRelationBuilder([&](int, int) {
    ++builds;
    auto rel = std::make_unique<ClassRelations>();
    rel->AddAncestor(8, 7);
    return rel;
  });
  std::string other = dir_.File("schema.qdb");
  ASSERT_TRUE(KernelCreateFile(other, 1, ""));
  KernelHandles h = Join(other);
  // The builder is cleared right after the open, so later opens build no relations.
  SetClassRelationBuilder(nullptr);
  ASSERT_GE(h.db, 0);
  EXPECT_EQ(builds, 1);
  Oid obj = KernelCreate(h.db, h.user, "BASE+derived", kTypeObject, 8, 12);
  char buf[12];
  EXPECT_TRUE(KernelRead(h.db, h.user, obj, kTypeObject, 7, buf, 12));  // read through the base
  EXPECT_THROW(KernelRead(h.db, h.user, obj, kTypeObject, 9, buf, 12), qdb_Error);
  // Written through the base class inside a transaction: only the leading
  // bytes change and the object stays of class 8.
  KernelBeginLevel(h.db, h.user);
  // Writing 4 bytes through base class 7 replaces only the leading bytes, so "BASE+derived"
  // becomes "base+derived", before and after the commit.
  ASSERT_TRUE(KernelRewrite(h.db, h.user, obj, kTypeObject, 7, 4, "base"));
  EXPECT_EQ(KernelElementInfo(h.db, h.user, obj).cls, 8);
  ASSERT_TRUE(KernelRead(h.db, h.user, obj, kTypeObject, 8, buf, 12));
  EXPECT_EQ(std::string(buf, 12), "base+derived");
  KernelCommitLevel(h.db, h.user);
  ASSERT_TRUE(KernelRead(h.db, h.user, obj, kTypeObject, 8, buf, 12));
  EXPECT_EQ(std::string(buf, 12), "base+derived");
  EXPECT_EQ(KernelElementInfo(h.db, h.user, obj).cls, 8);
}

// System mode turns class mismatches into a false answer, for stored elements and for pending
// entries alike. With it off, the same read raises.
TEST_F(KernelTest, SystemModeRefusesMismatchesQuietlyAndListsNoPages) {
  Oid obj = KernelCreate(h_.db, h_.user, "obj", kTypeObject, 4, 3);
  ASSERT_TRUE(KernelSave(h_.db, h_.user));
  KernelSetOptions(h_.db, h_.user, kOptSystemMode, true);
  char buf[3];
  EXPECT_FALSE(KernelRead(h_.db, h_.user, obj, kTypeObject, 5, buf, 3));  // refused, not raised
  Begin();
  Set(Put("x"), "y");
  EXPECT_FALSE(KernelRead(h_.db, h_.user, obj, kTypeObject, 5, buf, 3));
  Oid made = KernelCreate(h_.db, h_.user, "new", kTypeObject, 4, 3);
  EXPECT_FALSE(KernelRead(h_.db, h_.user, made, kTypeObject, 5, buf, 3));  // through the pending entry
  Commit();
  KernelSetOptions(h_.db, h_.user, kOptSystemMode, false);
  EXPECT_THROW(KernelRead(h_.db, h_.user, obj, kTypeObject, 5, buf, 3), qdb_Error);
}

// Compression applies to elements made after the option is set. The size reports the uncompressed
// 5000 bytes both while pending and once stored.
TEST_F(KernelTest, CompressedElementInATransaction) {
  KernelSetOptions(h_.db, h_.user, kOptCompress, true);
  std::string big(5000, 'q');
  Begin();
  Oid a = Put(big);
  EXPECT_EQ(KernelElementSize(h_.db, h_.user, a), 5000u);
  Commit();
  // After the commit the stored element is compressed, yet the size still answers 5000.
  EXPECT_EQ(KernelElementSize(h_.db, h_.user, a), 5000u);  // uncompressed length
  EXPECT_EQ(Get(a), big);
  ASSERT_TRUE(KernelSave(h_.db, h_.user));
  // After saving with a compressed element, the file reports version 9.
  EXPECT_EQ(KernelGetVersion(h_.db, h_.user), 9);
}

// One call for a whole payload answers as the size and the read together:
// stored, pending in a level, compressed, null, and with the read's checks.
TEST_F(KernelTest, ReadPayloadAgreesWithSizeAndRead) {
  // ReadPayload replaces out rather than appending: "left over" disappears, and after the loop out
  // holds only the last payload, "pending only".
  KernelSetOptions(h_.db, h_.user, kOptCompress, true);
  const std::string big(5000, 'q');
  Oid stored = Put("stored"), compressed = Put(big), empty = Put("");
  Begin();
  Oid pending = Put("pending only");
  Set(stored, "changed in the level");
  std::string out = "left over";
  for (Oid oid : {stored, compressed, empty, pending}) {
    SCOPED_TRACE(OidText(oid));
    ASSERT_TRUE(KernelReadPayload(h_.db, h_.user, oid, kTypeAMemo, 0, out));
    EXPECT_EQ(out, Get(oid));
  }
  EXPECT_EQ(out, "pending only");
  // The null oid answers true with an empty payload.
  ASSERT_TRUE(KernelReadPayload(h_.db, h_.user, kNullOid, kTypeAMemo, 0, out));
  EXPECT_EQ(out, "");
  EXPECT_EQ(ErrorText([&] { KernelReadPayload(h_.db, h_.user, stored, kTypeChStr, 0, out); }),
            file_ + ": qdb_Error 71 at " + OidText(stored));
  // After the abort, the stored payload returns, and the compressed element's type check still
  // raises 71.
  Abort();
  ASSERT_TRUE(KernelReadPayload(h_.db, h_.user, stored, kTypeAMemo, 0, out));
  EXPECT_EQ(out, "stored");
  EXPECT_EQ(ErrorText([&] { KernelReadPayload(h_.db, h_.user, compressed, kTypeChStr, 0, out); }),
            file_ + ": qdb_Error 71 at " + OidText(compressed));
}

// db and user -1 address the defaults for later opens. The new file inherits compression, while
// files already open keep their own options after the default is reset.
TEST_F(KernelTest, DefaultOptionsForLaterOpens) {
  uint32_t before = KernelGetOptions(-1, -1);
  EXPECT_EQ(before, kDefaultOptions);
  KernelSetOptions(-1, -1, kOptCompress, true);
  std::string other = dir_.File("defaults.qdb");
  ASSERT_TRUE(KernelCreateFile(other, 1, ""));
  KernelHandles h = Join(other);
  EXPECT_TRUE(KernelGetOptions(h.db, h.user) & kOptCompress);
  KernelSetOptions(-1, -1, kOptCompress, false);
  EXPECT_EQ(KernelGetOptions(-1, -1), before);
  EXPECT_FALSE(KernelGetOptions(h_.db, h_.user) & kOptCompress);  // files already open keep theirs
}

TEST_F(KernelTest, VersionAndHeaderFields) {
  // The version set with -1 is one-shot: v8.qdb receives 8, and the next file, v0.qdb, gets 0.
  KernelSetVersion(-1, -1, 8);
  std::string other = dir_.File("v8.qdb");
  // The non-empty access word "word" turns the access word flag on, while the empty one for v0.qdb
  // leaves it off.
  ASSERT_TRUE(KernelCreateFile(other, 2, "word"));
  KernelHandles h = Join(other);
  EXPECT_EQ(KernelGetVersion(h.db, h.user), 8);
  EXPECT_TRUE(KernelAccessWordFlag(h.db, h.user));
  EXPECT_EQ(KernelPageCount(h.db, h.user), 2u);
  KernelSetRootList(h.db, h.user, MakeOid(1, 7));
  KernelSetProject(h.db, h.user, MakeOid(1, 8));
  KernelSetSignature(h.db, h.user, MakeOid(1, 9));
  EXPECT_EQ(KernelGetRootList(h.db, h.user), MakeOid(1, 7));
  EXPECT_EQ(KernelGetProject(h.db, h.user), MakeOid(1, 8));
  EXPECT_EQ(KernelGetSignature(h.db, h.user), MakeOid(1, 9));
  // The one-shot version was used: the next file gets 0.
  ASSERT_TRUE(KernelCreateFile(dir_.File("v0.qdb"), 1, ""));
  KernelHandles h0 = Join(dir_.File("v0.qdb"));
  EXPECT_EQ(KernelGetVersion(h0.db, h0.user), 0);
  EXPECT_FALSE(KernelAccessWordFlag(h0.db, h0.user));
}

// A failed save raises TqdbException rather than qdb_Error. Its text carries the errno, here
// EROFS, from writing a read-only file.
TEST_F(KernelTest, SaveFailureRaisesTheSavingMessage) {
  KernelSetOptions(h_.db, h_.user, kOptReadOnly, true);
  try {
    KernelSave(h_.db, h_.user);
    FAIL() << "saving a read-only file succeeded";
  } catch (const TqdbException& e) {
    EXPECT_EQ(std::string(e.what()), "Error " + std::to_string(EROFS) + " while data base saving");
  }
  KernelSetOptions(h_.db, h_.user, kOptReadOnly, false);
}

// The bulk path answers what the ordinary calls answer, element by element,
// and what it writes the ordinary calls read.
TEST_F(KernelTest, BulkAccessAgreesWithTheCalls) {
  // The oids cover empty, short, 300-byte, compressed and deleted elements, plus page 1's last
  // slot, page 40 beyond the file, and the null oid.
  KernelSetOptions(h_.db, h_.user, kOptCompress, true);
  Oid compressed = Put(std::string(5000, 'z'));
  KernelSetOptions(h_.db, h_.user, kOptCompress, false);
  Oid deleted = Put("gone");
  ASSERT_TRUE(Del(deleted));
  const std::vector<Oid> oids = {Put(""), Put("short"), Put(test::Bytes(300, 7)), compressed, deleted,
                                 MakeOid(1, kCellsPerPage), MakeOid(40, 1), kNullOid};
  for (Oid oid : oids) {
    SCOPED_TRACE(OidText(oid));
    KernelTypeInfo info = KernelElementInfo(h_.db, h_.user, oid);
    uint32_t size = KernelElementSize(h_.db, h_.user, oid);
    std::string expected(size, '\0');
    // The ordinary read's error text becomes the reference: the bulk ReadPayload and Read must
    // raise the same message, or none at all.
    std::string error = ErrorText([&] { KernelRead(h_.db, h_.user, oid, kTypeAMemo, 0, expected.data(), size); });
    KernelBulkAccess bulk(h_.db, h_.user);
    KernelElementFacts facts = bulk.Info(oid);
    EXPECT_EQ(facts.type, info.type);
    EXPECT_EQ(facts.cls, info.cls);
    EXPECT_EQ(facts.length, size);
    std::string whole = "left over from before";
    EXPECT_EQ(ErrorText([&] { bulk.ReadPayload(oid, kTypeAMemo, 0, whole); }), error);
    std::string prefix(3, 'x');
    EXPECT_EQ(ErrorText([&] { bulk.Read(oid, kTypeAMemo, 0, prefix.data(), prefix.size()); }), error);
    if (error.empty()) {
      EXPECT_EQ(whole, expected);
      // A 3-byte read zero-pads short payloads: "short" gives "sho", while the empty element gives
      // three zero bytes.
      expected.resize(3, '\0');
      EXPECT_EQ(prefix, expected);
    }
  }
  Oid made;
  {
    // Bulk create and rewrite hold the lock until the scope ends. Ordinary calls on the same
    // thread still work, and the changes mark the file modified.
    KernelBulkAccess bulk(h_.db, h_.user);
    made = bulk.Create("fresh", kTypeAMemo, 0, 5);
    ASSERT_TRUE(bulk.Rewrite(oids[1], kTypeAMemo, 0, 9, "rewritten"));
    // Ordinary calls on the holding thread go on working.
    EXPECT_EQ(Get(made), "fresh");
  }
  EXPECT_EQ(Get(oids[1]), "rewritten");
  EXPECT_TRUE(KernelIsModified(h_.db, h_.user));
}

// The bulk object is built before Begin, and its calls raise 60 while the user has an open level.
// After Abort they answer again. A bad db makes the constructor throw TqdbException.
TEST_F(KernelTest, BulkAccessRefusesAUserWithAnOpenLevel) {
  Oid a = Put("a");
  KernelBulkAccess bulk(h_.db, h_.user);
  Begin();
  EXPECT_NE(ErrorText([&] { bulk.Info(a); }).find("qdb_Error 60"), std::string::npos);
  Abort();
  EXPECT_EQ(bulk.Info(a).type, kTypeAMemo);
  EXPECT_THROW(KernelBulkAccess(h_.db + 1000, h_.user), TqdbException);
}

TEST_F(KernelTest, BulkAccessKeepsOtherThreadsOutUntilUnlocked) {
  KernelHandles other = Join(file_);
  Oid a = Put("a");
  // Constructing the bulk object takes the lock, so the other user's read on the thread below
  // waits.
  KernelBulkAccess bulk(h_.db, h_.user);
  std::atomic<bool> done{false};
  std::thread t([&] {
    Get(a, other);
    done = true;
  });
  for (int i = 0; i < 50 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_FALSE(done);
  // After Unlock, bulk calls throw TqdbException until Lock is taken again. Once relocked, Info
  // answers length 1 for "a".
  bulk.Unlock();
  EXPECT_THROW(bulk.Info(a), TqdbException);
  t.join();
  EXPECT_TRUE(done);
  bulk.Lock();
  EXPECT_EQ(bulk.Info(a).length, 1u);
}

}  // namespace
}  // namespace zlt

// A process killed between its changes and a save: the next open rolls the
// file back to the last save through the undo file and cuts it to that save's
// page count. A read-only open of such a file sees that rolled-back state
// without writing either file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/file_format.h"
#include "engine/qdb_kernel.h"
#include "engine/tests/test_util.h"

namespace zlt {
namespace {

using namespace qdbfmt;

TEST(CrashTest, KilledProcessIsRolledBackAtNextOpen) {
  test::TempDir dir;
  std::string file = dir.File("crash.qdb");
  ASSERT_TRUE(KernelCreateFile(file, 1, ""));
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Child: save a first state, change it a lot, and die without a word.
    ::close(fds[0]);
    KernelHandles h = KernelOpen(file);
    if (h.db < 0) ::_exit(3);
    std::string saved = "saved state";
    Oid a = KernelCreate(h.db, h.user, saved.data(), kTypeAMemo, 0, saved.size());
    KernelSave(h.db, h.user);
    uint32_t pages = uint32_t(KernelPageCount(h.db, h.user));
    std::string changed = "changed after the save, and longer than before";
    KernelRewrite(h.db, h.user, a, kTypeAMemo, 0, changed.size(), changed.data());
    for (int i = 0; i < 5000; ++i) KernelCreate(h.db, h.user, "grow", kTypeAMemo, 0, 4);
    KernelBeginLevel(h.db, h.user);
    KernelCreate(h.db, h.user, "pending", kTypeAMemo, 0, 7);
    uint32_t report[2] = {a, pages};
    if (::write(fds[1], report, sizeof report) != sizeof report) ::_exit(4);
    ::kill(::getpid(), SIGKILL);
    ::_exit(5);
  }
  ::close(fds[1]);
  uint32_t report[2] = {0, 0};
  ASSERT_EQ(::read(fds[0], report, sizeof report), ssize_t(sizeof report));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

  Oid a = report[0];
  uint32_t saved_pages = report[1];
  EXPECT_TRUE(test::FileExists(file + ".und"));
  EXPECT_GT(test::FileSize(file), uint64_t(saved_pages) * kPageSize);

  KernelHandles h = KernelOpen(file);
  ASSERT_GE(h.db, 0) << KernelLastOpenError();
  EXPECT_EQ(KernelPageCount(h.db, h.user), saved_pages);
  EXPECT_EQ(test::FileSize(file), uint64_t(saved_pages) * kPageSize);
  std::string out(KernelElementSize(h.db, h.user, a), '\0');
  ASSERT_TRUE(KernelRead(h.db, h.user, a, kTypeAMemo, 0, out.data(), out.size()));
  EXPECT_EQ(out, "saved state");
  // The rolled-back file is sound: its free list is whole and it takes new data.
  Oid b = KernelCreate(h.db, h.user, "after", kTypeAMemo, 0, 5);
  EXPECT_TRUE(KernelSave(h.db, h.user));
  char buf[5];
  ASSERT_TRUE(KernelRead(h.db, h.user, b, kTypeAMemo, 0, buf, 5));
  EXPECT_EQ(std::string(buf, 5), "after");
  KernelClose(h.db, h.user);
}

TEST(CrashTest, ReadOnlyOpenSeesTheRolledBackState) {
  test::TempDir dir;
  std::string file = dir.File("live.qdb");
  ASSERT_TRUE(KernelCreateFile(file, 1, ""));
  // A session's file and undo file as a crash leaves them: a save, then a
  // rewrite, new elements and growth that were never saved.
  std::string crashed_bytes, undo_bytes;
  Oid a = kNullOid, b = kNullOid;
  uint64_t saved_pages = 0;
  {
    KernelHandles h = KernelOpen(file);
    ASSERT_GE(h.db, 0) << KernelLastOpenError();
    a = KernelCreate(h.db, h.user, "saved state", kTypeAMemo, 0, 11);
    ASSERT_TRUE(KernelSave(h.db, h.user));
    saved_pages = KernelPageCount(h.db, h.user);
    std::string changed = "changed after the save, and longer than before";
    ASSERT_TRUE(KernelRewrite(h.db, h.user, a, kTypeAMemo, 0, changed.size(), changed.data()));
    b = KernelCreate(h.db, h.user, "unsaved", kTypeAMemo, 0, 7);
    for (int i = 0; i < 5000; ++i) KernelCreate(h.db, h.user, "grow", kTypeAMemo, 0, 4);
    ASSERT_GT(KernelPageCount(h.db, h.user), saved_pages);
    crashed_bytes = test::ReadFileBytes(file);
    undo_bytes = test::ReadFileBytes(file + ".und");
    KernelClose(h.db, h.user);
  }
  ASSERT_GE(undo_bytes.size(), size_t(kPageSize));
  std::string crashed = dir.File("crashed.qdb");
  test::WriteFileBytes(crashed, crashed_bytes);
  test::WriteFileBytes(crashed + ".und", undo_bytes);
  // A file without write permission is opened read-only.
  ASSERT_EQ(::chmod(crashed.c_str(), 0444), 0);

  KernelHandles h = KernelOpen(crashed);
  ASSERT_GE(h.db, 0) << KernelLastOpenError();
  EXPECT_EQ(KernelPageCount(h.db, h.user), saved_pages);
  std::string out(KernelElementSize(h.db, h.user, a), '\0');
  ASSERT_TRUE(KernelRead(h.db, h.user, a, kTypeAMemo, 0, out.data(), out.size()));
  EXPECT_EQ(out, "saved state");
  EXPECT_NE(KernelElementInfo(h.db, h.user, b).type, kTypeAMemo);
  KernelClose(h.db, h.user);
  EXPECT_EQ(test::ReadFileBytes(crashed), crashed_bytes);
  EXPECT_EQ(test::ReadFileBytes(crashed + ".und"), undo_bytes);

  // The next writable open leaves the file in the state the reader saw.
  ASSERT_EQ(::chmod(crashed.c_str(), 0644), 0);
  h = KernelOpen(crashed);
  ASSERT_GE(h.db, 0) << KernelLastOpenError();
  EXPECT_EQ(KernelPageCount(h.db, h.user), saved_pages);
  std::string again(KernelElementSize(h.db, h.user, a), '\0');
  ASSERT_TRUE(KernelRead(h.db, h.user, a, kTypeAMemo, 0, again.data(), again.size()));
  EXPECT_EQ(again, "saved state");
  EXPECT_NE(KernelElementInfo(h.db, h.user, b).type, kTypeAMemo);
  KernelClose(h.db, h.user);
}

}  // namespace
}  // namespace zlt

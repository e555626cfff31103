// TQDB_ph: the statistics record, opening (with the crash recovery),
// closing, saving, copying and creating a file.

#include "engine/qdb_ph.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "base/le_bytes.h"
#include "engine/engine_hook.h"
#include "engine/qdb_errors.h"
#include "engine/qdb_ph_internal.h"

namespace zlt {

using namespace qdbfmt;
using namespace qdb_ph_internal;

namespace {

bool FileExists(const std::string& name) {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0;
}

int SystemOpen(const char* path, int flags) { return ::open(path, flags); }

std::atomic<TQDB_ph::OpenFunction> g_open_function{&SystemOpen};

}  // namespace

void TQDB_ph::SetOpenFunction(OpenFunction open) { g_open_function.store(open ? open : &SystemOpen); }

// ---------------------------------------------------------------- statistics

void TQDB_ph::ReadStatistics() {
  Oid oid = StatisticsOid();
  if (oid == kNullOid) return;
  uint8_t buf[kStatisticsSize];
  Oid saved = oid_in_work_;
  ReadElement(-1, oid, sizeof buf, buf, 0, kTypeStatistics);
  oid_in_work_ = saved;
  stat_deleted_ = GetI32(buf);
  stat_saved_pages_ = GetI32(buf + 8);
}

void TQDB_ph::WriteStatistics() {
  Oid oid = StatisticsOid();
  if (oid == kNullOid) {
    // A file without one (an open makes none) gets it here. Made first:
    // it may take a new page, which the count below must include.
    uint8_t zeros[kStatisticsSize] = {};
    oid = CreateElement(-1, zeros, sizeof zeros, 0, kTypeStatistics);
    SetHeaderOid(kHdrStatistics, oid);
  }
  stat_saved_pages_ = static_cast<int32_t>(page_count_);
  uint8_t buf[kStatisticsSize];
  PutI32(buf, stat_deleted_);
  PutI32(buf + 4, 0);
  PutI32(buf + 8, stat_saved_pages_);
  RewriteElement(-1, oid, buf, sizeof buf, 0, kTypeStatistics);
}

// ---------------------------------------------------------------- open / close

bool TQDB_ph::CheckVersion() {
  int v = Version();
  if (v == 0 || v == 7 || v == 8 || v == 9 || v == 80 || v == 81) return true;
  GetEngineHook().ShowMessage(
      "Database opening error",
      "The program works with database version in [0,7..9,80..81] required, but database version is " +
          std::to_string(v),
      EngineMessageKind::Error);
  return false;
}

void TQDB_ph::CheckFreeList() {
  // Every entry must be a free cell of the file; the walk is bounded by the
  // number of cells so that a loop cannot hang the open.
  uint64_t limit = page_count_ * kCellsPerPage;
  uint64_t steps = 0;
  Oid at = FreeHead();
  while (at != kNullOid) {
    oid_in_work_ = at;
    if (++steps > limit || at == kHeaderOid || !IsValidOid(at)) Fail(86);
    // Read in place: the walk visits every free cell of the file.
    PageSlot ps = SplitOid(at);
    const uint8_t* c = PageForRead(ps.page) + kPageHeaderSize + kCellSize * (ps.slot - 1);
    if (c[kOffType] != kTypeFree || (c[kOffFlags] & kFlagContinuation)) Fail(86);
    at = GetU32(c + kOffNextFree);
  }
  oid_in_work_ = kNullOid;
}

bool TQDB_ph::Open(bool check_version) {
  if (fd_ >= 0) return true;
  durable_ = true;
  open_done_ = false;
  struct stat st;
  if (::stat(file_name_.c_str(), &st) != 0) Fail(82);
  // Only a regular file can be a database; a FIFO would block the open
  // and every read.
  if (S_ISDIR(st.st_mode)) Fail(88, "a directory, not a database file");
  if (!S_ISREG(st.st_mode)) Fail(88, "not a regular file, not a database file");
  if (!(st.st_mode & S_IWUSR)) options_ |= kOptReadOnly;
  have_mtime_ = false;
  write_refused_ = false;
  const OpenFunction open_file = g_open_function.load();
  if (!ReadOnly()) {
    fd_ = open_file(file_name_.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    // A file this user may read but not write (another owner's, on a
    // read-only mount) is read-only, as one with the attribute is.
    if (fd_ < 0 && (errno == EACCES || errno == EROFS)) {
      write_refused_ = true;
      options_ |= kOptReadOnly;
    }
  }
  bool ro = ReadOnly();
  opened_read_only_ = ro;
  // Non-blocking: should the name have become a FIFO since the look above,
  // the open returns and the check below refuses it.
  if (ro) fd_ = open_file(file_name_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) Fail(82);
  try {
    if (::fstat(fd_, &st) != 0) Fail(82);
    if (!S_ISREG(st.st_mode)) Fail(88, "not a regular file, not a database file");
    if (::flock(fd_, (ro ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) Fail(87, "in use by another process (the file is locked)");
      Fail(82);
    }
    // A leftover of an interrupted copy; only now is it certainly not the
    // copy of a process that holds the file.
    if (!ro) ::unlink((file_name_ + ".tmp").c_str());
    device = st.st_dev;
    inode = st.st_ino;
    kept_mtime_ = st.st_mtim;
    have_mtime_ = true;
    uint64_t size = uint64_t(st.st_size);
    if (size == 0 || size % kPageSize != 0 || size / kPageSize > kMaxPages) Fail(84);
    page_count_ = size / kPageSize;
    // A reader of a crashed file sees it as the next writable open will
    // leave it: the undo file's images over a private copy of the view.
    private_view_ = ro && UndoImagesPending();
    MapFile(size, true);
    page_bits_.assign(page_count_ + 1, 0);
    pages_at_save_ = page_count_;
    stat_deleted_ = stat_saved_pages_ = 0;
    if (private_view_) {
      if (view_smaller_ || ReplayUndo() < 0) Fail(82);
      ReadStatistics();
      if (stat_saved_pages_ > 0 && uint64_t(stat_saved_pages_) < page_count_) page_count_ = uint64_t(stat_saved_pages_);
      size = page_count_ * kPageSize;
    }
    // A crashed session is rolled back to its last save first: that, not
    // what the crash left, is the file to check.
    if (!ro && (options_ & kOptUndoFile) && FileExists(UndoFileName())) {
      if (ReplayUndo() < 0 || !FlushViews()) Fail(82);
      ReadStatistics();
      if (stat_saved_pages_ > 0 && uint64_t(stat_saved_pages_) < page_count_) Truncate(uint64_t(stat_saved_pages_));
      DeleteUndoFile();
      size = page_count_ * kPageSize;
    }
    // Every check comes before the first write, so that a refused open
    // leaves the file as it found it. An unused tail is left out of the
    // page count now and cut off only once the file has been accepted.
    page_count_ = PagesInUse();
    pages_at_save_ = page_count_;
    page_bits_.assign(page_count_ + 1, 0);
    if (check_version && !CheckVersion()) {
      Close();
      return false;
    }
    CheckFreeList();
    if (StatisticsOid() != kNullOid) ReadStatistics();
    if (!ro) {
      if (options_ & kOptUndoFile) OpenUndoFile();
      if (options_ & kOptPreallocate) {
        // The unused tail, if any, becomes part of the preallocated space
        // (close cuts what is left of it).
        uint64_t mapping = std::max<uint64_t>(size, (options_ & kOptPreallocPagesMask) * kPageSize);
        if (mapping > size) {
          if (::posix_fallocate(fd_, off_t(size), off_t(mapping - size)) != 0) {
            (void)!::ftruncate(fd_, off_t(size));  // the blocks it may have taken
            Fail(82);
          }
          UnmapAll();
          MapFile(mapping, true);
        }
      } else if (page_count_ * kPageSize < size) {
        Truncate(page_count_);
      }
    }
    if (!(DbFlags() & kDbFlagEnciphered)) access_word_.clear();
    // The statistics record of a file that has none is made by its first
    // save: an open writes nothing of its own.
    open_done_ = true;
    modified_ = false;
    return true;
  } catch (...) {
    Close();
    throw;
  }
}

void TQDB_ph::Close() {
  if (fd_ < 0) return;
  bool ro = opened_read_only_;
  // Whatever the undo option says now, an undo file of ours must not outlive
  // the session: the next open would roll the file back with it. One we did
  // not make (an open that failed before replaying it) stays for the next try.
  if (!ro && owns_undo_) DeleteUndoFile();
  if (undo_fd_ >= 0) ::close(undo_fd_);
  undo_fd_ = -1;
  UnmapAll();
  if (!ro) {
    struct stat st;
    // Only after an open that was accepted: a refused one cuts nothing.
    if (open_done_ && ::fstat(fd_, &st) == 0 && uint64_t(st.st_size) > page_count_ * kPageSize && page_count_ > 0)
      (void)!::ftruncate(fd_, off_t(page_count_ * kPageSize));
    if (have_mtime_) {
      struct timespec times[2];
      times[0].tv_sec = 0;
      times[0].tv_nsec = UTIME_OMIT;
      times[1] = kept_mtime_;
      ::futimens(fd_, times);
    }
  }
  ::close(fd_);
  fd_ = -1;
  open_done_ = false;
  mapping_bytes_ = 0;
  reserved_until_ = 0;
  private_view_ = false;
  page_bits_.clear();
}

bool TQDB_ph::Save() {
  if (fd_ < 0 || !main_view_) {
    last_error_ = EBADF;
    return false;
  }
  if (ReadOnly()) {
    last_error_ = EROFS;
    return false;
  }
  errno = 0;
  try {
    bool was_modified = modified_;
    if (page_count_ >= 65535 || compressed_written_) {
      if (Version() != 9) SetVersion(9);
    }
    if (modified_ || uint64_t(stat_saved_pages_) != page_count_) WriteStatistics();
    if (!FlushViews()) {
      // The undo file stays: the last save is still what a crash returns to.
      last_error_ = errno ? errno : EIO;
      return false;
    }
    ResetUndoFile();
    page_bits_.assign(page_count_ + 1, 0);
    pages_at_save_ = page_count_;
    if (was_modified) ::clock_gettime(CLOCK_REALTIME, &kept_mtime_);
    modified_ = false;
    for (auto& u : users) u->modified = false;
    return true;
  } catch (...) {
    last_error_ = errno ? errno : (last_error_ ? last_error_ : EIO);
    return false;
  }
}

bool TQDB_ph::CopyTo(const std::string& target) {
  auto fail = [&](int err) -> bool {
    throw TqdbException("QDBase keeping to " + target + ": error " + std::to_string(err & 0xFF));
  };
  if (fd_ < 0) fail(EBADF);
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode) fail(EINVAL);
  if (!ReadOnly() && modified_) WriteStatistics();
  // The target may be another database in use: lock it before emptying it.
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (out < 0) fail(errno);
  if (::flock(out, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(out, 0) != 0) {
    int e = errno;
    ::close(out);
    fail(e);
  }
  ::unlink((target + ".und").c_str());  // it would roll the copy back at its first open
  auto fail_out = [&](int err) {
    ::close(out);
    ::unlink(target.c_str());
    fail(err);
  };
  std::vector<uint8_t> page(kPageSize);
  for (uint64_t p = 1; p <= page_count_; ++p) {
    std::memcpy(page.data(), PagePtr(static_cast<uint32_t>(p)), kPageSize);
    page[2] &= static_cast<uint8_t>(~kPageMarkMask);
    if (!WriteAll(out, page.data(), kPageSize, off_t((p - 1) * kPageSize))) fail_out(errno);
  }
  if (::fsync(out) != 0) fail_out(errno);
  if (::close(out) != 0) {
    int e = errno;
    ::unlink(target.c_str());
    fail(e);
  }
  return true;
}

bool TQDB_ph::CreateNewFile(const std::string& file_name, uint8_t version, uint32_t pages,
                            const std::string& access_word, uint32_t options, bool durable) {
  ::unlink((file_name + ".und").c_str());
  ::unlink(file_name.c_str());
  pages = std::max<uint32_t>(pages, 1);
  if (pages > kMaxPages) return false;
  int fd = ::open(file_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::vector<uint8_t> buf(kPageSize);
  for (uint32_t p = 1; p <= pages; ++p) {
    BuildFreePage(buf.data(), p, p < pages ? MakeOid(p + 1, 1) : kNullOid);
    if (!WriteAll(fd, buf.data(), kPageSize, off_t(uint64_t(p - 1) * kPageSize))) {
      ::close(fd);
      ::unlink(file_name.c_str());
      return false;
    }
  }
  ::close(fd);
  // Page 1 slot 1 is the header cell: its next-free field (offset 6) is the
  // free-list head, which the loop above already set to (1,2).
  try {
    TQDB_ph db(file_name, options & ~(kOptReadOnly | kOptPreallocate | kOptSingleUser | kOptQuietErrors));
    if (!db.Open(false)) return false;
    db.SetDurable(durable);
    db.SetAccessWord(access_word);
    db.SetRootList(kNullOid);
    db.SetDbFlags(access_word.empty() ? 0 : kDbFlagEnciphered);
    db.SetSignature(kNullOid);
    db.SetVersion(version);
    db.modified_ = true;
    bool ok = db.Save();
    db.Close();
    return ok;
  } catch (...) {
    return false;
  }
}

}  // namespace zlt

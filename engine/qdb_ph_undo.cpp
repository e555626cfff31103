// TQDB_ph: the undo file (pre-change page images since the last save) and
// rolling back to the last save through it.

#include "engine/qdb_ph.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/le_bytes.h"
#include "engine/qdb_ph_internal.h"

namespace zlt {

using namespace qdbfmt;
using namespace qdb_ph_internal;

namespace {

bool ReadAll(int fd, uint8_t* p, size_t n, off_t off) {
  while (n > 0) {
    ssize_t r = ::pread(fd, p, n, off);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (r == 0) return false;
    p += r;
    n -= static_cast<size_t>(r);
    off += r;
  }
  return true;
}

uint32_t PageNumberOfImage(const uint8_t* page) {
  return GetU16(page) | (static_cast<uint32_t>(page[2] >> 4) << 16);
}

}  // namespace

void TQDB_ph::OpenUndoFile() {
  if (undo_fd_ >= 0) return;
  undo_fd_ = ::open(UndoFileName().c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (undo_fd_ < 0) FailWrite(82);
  owns_undo_ = true;
  undo_size_ = 0;
}

void TQDB_ph::DeleteUndoFile() {
  if (undo_fd_ >= 0) ::close(undo_fd_);
  undo_fd_ = -1;
  undo_size_ = 0;
  owns_undo_ = false;
  ::unlink(UndoFileName().c_str());
}

void TQDB_ph::ResetUndoFile() {
  // Emptying the undo file is the moment the saved state becomes the one a
  // crash returns to; truncating keeps the file and saves a create.
  if (!(options_ & kOptUndoFile)) {
    DeleteUndoFile();
    return;
  }
  if (undo_fd_ >= 0 && ::ftruncate(undo_fd_, 0) == 0 && (!durable_ || ::fdatasync(undo_fd_) == 0)) {
    undo_size_ = 0;
    return;
  }
  DeleteUndoFile();
  OpenUndoFile();
}

void TQDB_ph::AppendUndoImage(uint32_t page) {
  if (undo_fd_ < 0) OpenUndoFile();
  uint8_t image[kPageSize];
  std::memcpy(image, PagePtr(page), kPageSize);
  image[2] &= static_cast<uint8_t>(~kPageMarkMask);
  // A failed image write leaves the page unchanged (the caller changes it
  // only afterwards); a partial record at the end is written over by the
  // next image and skipped by a replay.
  if (!WriteAll(undo_fd_, image, kPageSize, off_t(undo_size_))) FailWrite(82);
  undo_size_ += kPageSize;
}

bool TQDB_ph::UndoImagesPending() const {
  struct stat st;
  return ::stat(UndoFileName().c_str(), &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) >= kPageSize;
}

int TQDB_ph::ReplayUndo() {
  int fd = ::open(UndoFileName().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return -1;
  }
  // A trailing partial record is an image whose write was cut short: its
  // page had not been changed yet, so it is skipped.
  uint64_t records = uint64_t(st.st_size) / kPageSize;
  std::vector<uint8_t> image(kPageSize);
  for (uint64_t r = 0; r < records; ++r) {
    if (!ReadAll(fd, image.data(), kPageSize, off_t(r * kPageSize))) {
      ::close(fd);
      return -1;
    }
    uint32_t page = PageNumberOfImage(image.data());
    if (page < 1 || page > page_count_) continue;
    image[2] &= static_cast<uint8_t>(~kPageMarkMask);
    try {
      std::memcpy(PagePtr(page), image.data(), kPageSize);
    } catch (...) {
      ::close(fd);
      return -1;
    }
  }
  ::close(fd);
  return records > 0 ? 1 : 0;
}

bool TQDB_ph::Rollback() {
  // Only an undo file this session wrote since its last save describes it.
  if (fd_ < 0 || ReadOnly() || !owns_undo_) return false;
  try {
    int replayed = ReplayUndo();
    // The restored pages must be on disk before the images that restore them
    // are thrown away; on any failure the undo file stays for the next try.
    if (replayed < 0 || !FlushViews()) return false;
    if (pages_at_save_ < page_count_) Truncate(pages_at_save_);
    DeleteUndoFile();
    page_bits_.assign(page_count_ + 1, 0);
    ReadStatistics();
    pages_at_save_ = page_count_;
    modified_ = false;
    for (auto& u : users) u->modified = false;
    if (options_ & kOptUndoFile) OpenUndoFile();
    return replayed > 0;
  } catch (...) {
    return false;
  }
}

void TQDB_ph::BeginAtomic() {
  atomic_ = true;
  atomic_pages_.clear();
  atomic_images_.clear();
  atomic_kept_.assign(page_count_ + 1, false);
  atomic_page_count_ = page_count_;
  atomic_deleted_ = stat_deleted_;
}

void TQDB_ph::EndAtomic() {
  atomic_ = false;
  atomic_pages_.clear();
  atomic_images_.clear();
  atomic_images_.shrink_to_fit();
  atomic_kept_.clear();
}

void TQDB_ph::RestoreAtomic() {
  if (!atomic_) return;
  // Plain copies into pages the file already has blocks for: nothing here
  // needs new space on the disk. Their undo images (when the undo file
  // needs them) were written before the pages changed.
  try {
    for (size_t i = 0; i < atomic_pages_.size(); ++i)
      std::memcpy(PagePtr(atomic_pages_[i]), atomic_images_.data() + i * kPageSize, kPageSize);
    // Pages taken by growth become reserved pages again, as Grow found them.
    for (uint64_t p = atomic_page_count_ + 1; p <= page_count_; ++p)
      BuildFreePage(PagePtr(static_cast<uint32_t>(p)), static_cast<uint32_t>(p), kNullOid, kReserveMark);
    if (page_count_ > atomic_page_count_) {
      reserved_until_ = std::max(reserved_until_, page_count_);
      page_count_ = atomic_page_count_;
      page_bits_.resize(page_count_ + 1);
    }
    stat_deleted_ = atomic_deleted_;
  } catch (...) {
  }
  EndAtomic();
}

void TQDB_ph::Truncate(uint64_t pages) {
  FlushViews();
  UnmapAll();
  if (::ftruncate(fd_, off_t(pages * kPageSize)) != 0) Fail(78);
  page_count_ = pages;
  reserved_until_ = 0;
  page_bits_.resize(page_count_ + 1);
  MapFile(pages * kPageSize);
}

}  // namespace zlt

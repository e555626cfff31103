#pragma once
// TQDB_ph: one open database file. It maps the file into memory and offers
// the lowest operations on it: read, create, rewrite and delete an element by
// OID, allocate and free cells, grow the file page by page, save, roll back
// to the last save through the undo file, copy the file, create a new file.
// docs/DATABASE_FORMAT.md describes the bytes.
//
// Thread-safety: none inside; the kernel holds mutex() around every call.
// Errors raise qdb_Error "<file>: qdb_Error <n> at (<x>,<y>)" with the OID in
// work; Save() and Rollback() report failure by returning false instead.

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <condition_variable>
#include <string>
#include <vector>

#include "engine/class_relations.h"
#include "engine/file_format.h"
#include "engine/oid.h"
#include "engine/temp_objects.h"

namespace zlt {

struct ElementInfo {
  uint8_t type = 0;     // kTypeInvalid for an invalid OID, 0 for a continuation cell
  uint8_t cls = 0;      // the stored class number byte
  uint32_t length = 0;  // payload length, uncompressed; 0 for continuation and free cells
};

class TQDB_ph {
 public:
  // `file_name` is the path as the caller gave it; nothing is opened yet.
  TQDB_ph(std::string file_name, uint32_t options);
  ~TQDB_ph();
  TQDB_ph(const TQDB_ph&) = delete;
  TQDB_ph& operator=(const TQDB_ph&) = delete;

  // The largest main view; pages beyond it are reached through a two-page
  // window. Process-wide; tests lower it to force the window.
  static void SetMainViewLimit(uint64_t bytes);
  static uint64_t MainViewLimit();

  // The function Open() opens the database file with (as ::open(path,
  // flags)); process-wide, null restores ::open. Tests replace it to see
  // how an open that the system refuses is handled.
  using OpenFunction = int (*)(const char* path, int flags);
  static void SetOpenFunction(OpenFunction open);

  // Opens and maps the file, rolling back a crashed session through its undo
  // file. Returns false when the version check refused (the file is closed
  // again, the message went to the engine hook); raises qdb_Error for a file
  // that cannot be opened (82), a wrong size (84), a damaged free list (86)
  // and other damage, a file locked by another process (87) and anything
  // but a regular file (88, before anything is read), both with the reason
  // in the text, and TqdbException "Invalid MapView" when no view can be
  // mapped.
  bool Open(bool check_version);
  bool IsOpen() const { return fd_ >= 0; }
  // No save: the undo file is deleted, the file time restored, a preallocated
  // tail cut off.
  void Close();
  bool Save();
  bool Rollback();

  // A change of many elements that happens whole or not at all (a
  // transaction's commit): between BeginAtomic and EndAtomic the first write
  // to each page keeps the page's prior bytes in memory; RestoreAtomic puts
  // them back, gives the pages grown meanwhile up again (as reserved pages)
  // and ends the change. Not nested; RestoreAtomic raises nothing.
  void BeginAtomic();
  void EndAtomic();
  void RestoreAtomic();
  bool InAtomic() const { return atomic_; }

  // Fault injection for tests, process-wide: from the `nth` write of the
  // file layer on (pwrite, block reservation, flush; 1 = the next one),
  // every write fails with `error` (ENOSPC: a full disk) until cleared with
  // error 0.
  static void FailWritesFrom(uint64_t nth, int error);
  // Raises TqdbException "QDBase keeping to <target>: error <n>" on failure.
  bool CopyTo(const std::string& target);

  // Writes a fresh file (at least one page) and closes it again; not
  // `durable`: without waiting for the disk (see SetDurable).
  static bool CreateNewFile(const std::string& file_name, uint8_t version, uint32_t pages,
                            const std::string& access_word, uint32_t options, bool durable = true);

  // Element operations. `user` is the caller's user number or -1 for a call
  // outside any user's transaction (a rewrite or delete with -1 skips the
  // type and class checks: the commit path writes what it has checked).
  bool ReadElement(int user, Oid oid, size_t buffer_size, uint8_t* buffer, int cls, int type);
  // The whole payload (decompressed), after the same checks as ReadElement.
  bool ReadPayload(int user, Oid oid, int cls, int type, std::string& out);
  bool RewriteElement(int user, Oid oid, const uint8_t* data, size_t length, int cls, int type);
  Oid CreateElement(int user, const uint8_t* data, size_t length, int cls, int type);
  bool DeleteElement(int user, Oid oid, int cls, int type);
  ElementInfo Info(int user, Oid oid);
  // The checks of a read without reading: raises as ReadElement would;
  // false when system mode refuses a class mismatch.
  bool CheckAccess(Oid oid, int cls, int type);

  // Header fields.
  Oid RootList() const { return HeaderOid(qdbfmt::kHdrRootList); }
  void SetRootList(Oid oid) { SetHeaderOid(qdbfmt::kHdrRootList, oid); }
  Oid Project() const { return HeaderOid(qdbfmt::kHdrProject); }
  void SetProject(Oid oid) { SetHeaderOid(qdbfmt::kHdrProject, oid); }
  Oid Signature() const { return HeaderOid(qdbfmt::kHdrSignature); }
  void SetSignature(Oid oid) { SetHeaderOid(qdbfmt::kHdrSignature, oid); }
  uint8_t Version() const { return HeaderByte(qdbfmt::kHdrVersion); }
  void SetVersion(uint8_t v) { SetHeaderByte(qdbfmt::kHdrVersion, v); }
  uint8_t DbFlags() const { return HeaderByte(qdbfmt::kHdrFlags); }
  void SetDbFlags(uint8_t v) { SetHeaderByte(qdbfmt::kHdrFlags, v); }
  Oid FreeHead() const { return HeaderOid(qdbfmt::kHdrFreeHead); }
  Oid StatisticsOid() const { return HeaderOid(qdbfmt::kHdrStatistics); }

  uint64_t PageCount() const { return page_count_; }
  uint64_t PagesAtSave() const { return pages_at_save_; }
  int32_t DeletedMarkers() const { return stat_deleted_; }
  bool IsValidOid(Oid oid) const;

  uint32_t Options() const { return options_; }
  // A file opened for reading only stays read-only: its mapping cannot be written.
  void SetOptions(uint32_t options) {
    options_ = (fd_ >= 0 && opened_read_only_) ? (options | qdbfmt::kOptReadOnly) : options;
  }
  bool ReadOnly() const { return options_ & qdbfmt::kOptReadOnly; }
  // The system refused to open the file for writing (no permission, a
  // read-only file system), so it was opened read-only: as a file with the
  // read-only attribute, nothing can be written to it. False when the
  // caller asked for reading only (then writing was not tried).
  bool WriteRefusedAtOpen() const { return write_refused_; }
  bool Modified() const { return modified_; }
  bool MainViewSmallerThanFile() const { return view_smaller_; }

  const std::string& FileName() const { return file_name_; }
  const std::string& AccessWord() const { return access_word_; }
  void SetAccessWord(std::string word) { access_word_ = std::move(word); }
  std::string UndoFileName() const { return file_name_ + ".und"; }

  // Last error number and the OID in work when it occurred.
  int LastError() const { return last_error_; }
  Oid LastErrorOid() const { return last_error_oid_; }
  void ResetLastError() { last_error_ = 0; last_error_oid_ = kNullOid; }
  void SetOidInWork(Oid oid) { oid_in_work_ = oid; }
  Oid OidInWork() const { return oid_in_work_; }
  // Stores error n (raised by 50 when 50 or less) and raises qdb_Error;
  // `why`, when given, follows the text after ": ".
  [[noreturn]] void Fail(int n, const char* why = nullptr);
  // A failed write: error 78 when errno says the disk (or the quota) is
  // full, `otherwise` for any other cause.
  [[noreturn]] void FailWrite(int otherwise);

  // Class-relation sets of the schema; null until built.
  const ClassRelations* Relations() const { return relations_.get(); }
  void SetRelations(std::unique_ptr<ClassRelations> r) { relations_ = std::move(r); }
  bool ClassesRelated(int a, int b) const { return relations_ ? relations_->Related(a, b) : a == b; }

  // Guarded by the kernel, kept here because they belong to the open file.
  std::recursive_mutex& mutex() { return mutex_; }
  std::condition_variable_any& lock_event() { return lock_event_; }
  int lock_holder = -1;  // user number holding the exclusive lock, -1 none
  int last_user = -1;    // user of the last call
  std::vector<std::unique_ptr<TqdbUser>> users;
  // Identity of the open file (device, inode) so that two names of one file
  // share one instance.
  dev_t device = 0;
  ino_t inode = 0;
  // The per-page bytes: bit 0 = pre-change image in the undo file, bit 1 =
  // page listed as changed.
  const std::vector<uint8_t>& PageBits() const { return page_bits_; }

  // Read-only inspection for the integrity check (engine/integrity_check.h):
  // the raw bytes as they are in the file, whatever they hold. False (and
  // nothing copied) for a page outside 1..PageCount() or an invalid OID.
  bool CopyPageBytes(uint32_t page, uint8_t* out /* kPageSize bytes */);
  bool CopyCellBytes(Oid oid, uint8_t* out /* kCellSize bytes */);

  // Drops this process's page-table entries of the views (their dirty state
  // goes to the page cache; the next access maps the page again), so that
  // a flush that follows need not write-protect every written page one by
  // one. For the end of a bulk job, right before its save.
  void ReleaseMappedPages();

  // A scratch file (the first empty state of a copy that is written again
  // and saved durably before anything relies on it) is saved without
  // waiting for the disk. Not stored: every open starts durable.
  void SetDurable(bool durable) { durable_ = durable; }

 private:
  struct Cell {
    uint8_t b[qdbfmt::kCellSize];
  };

  // Mapping.
  // Maps the file; when no view can be had, an open raises "Invalid MapView",
  // a growing file error 78.
  void MapFile(uint64_t mapping_bytes, bool opening = false);
  void UnmapAll();
  const uint8_t* PageForRead(uint32_t page);
  uint8_t* PageForWrite(uint32_t page);
  uint8_t* PagePtr(uint32_t page);
  bool FlushViews();

  // Cells.
  void GetCell(Oid oid, Cell& c);
  void PutCell(Oid oid, const Cell& c);
  Oid HeaderOid(uint32_t off) const;
  void SetHeaderOid(uint32_t off, Oid oid);
  uint8_t HeaderByte(uint32_t off) const;
  void SetHeaderByte(uint32_t off, uint8_t v);
  void BeforeWrite(uint32_t page);
  // BeforeWrite for the header page and the pages of `oid` and `cells`
  // before any of them changes: an undo image that cannot be written (a
  // full disk) then stops the operation with nothing changed.
  void PrepareWrites(Oid oid, const std::vector<Oid>& cells);

  Oid AllocateCell();
  void FreeCell(Oid oid);
  void ReleaseUnused(Oid oid);
  // Turns `oid` into an empty free cell at the head of the free list (`c` is
  // the caller's cell buffer, overwritten).
  void PushFree(Oid oid, Cell& c);
  void Grow();
  void Reserve(uint64_t from_page, uint64_t to_page);
  // Writes free pages (reserve mark) over mapped, preallocated space.
  void WriteAhead(uint64_t from_page, uint64_t to_page);
  static constexpr uint64_t kWriteAheadPages = 16;
  // The page count without a trailing run of pages that a crash left
  // unused (reserved or never written); reads only.
  uint64_t PagesInUse();
  void InitPage(uint32_t page);

  // Elements.
  // Validates the first cell for an access of (cls, type): false when system
  // mode refuses a class mismatch.
  bool CheckFirstCell(const Cell& first, int cls, int type);
  uint32_t StoredLength(const Cell& first) const;
  // Reads the continuation cell `next` of the chain that starts with `first`
  // into `c`. Raises 61 where the chain ends early, 54 for an invalid OID,
  // 58 for a cell that is no continuation, 53 for one of another type.
  void ReadContinuation(const Cell& first, Oid next, Cell& c);
  // Collects the stored (possibly compressed) payload of a first cell.
  void CollectStored(const Cell& first, std::string& stored);
  // Copies the first `want` payload bytes, checking every continuation cell.
  void CopyPayload(const Cell& first, uint64_t want, uint8_t* out);
  void Decompress(const std::string& stored, std::string& out);
  std::vector<Oid> ChainCells(const Cell& first);
  // Writes a payload over the chain `cells` (continuation cells to reuse),
  // compressing it first when the option asks for it.
  void StorePayload(Oid first_oid, std::vector<Oid>& cells, const uint8_t* data, size_t length, int cls, int type);
  void WriteChain(Oid first_oid, std::vector<Oid>& cells, const uint8_t* src, size_t length, bool compressed,
                  int cls, int type);

  // Undo file.
  void OpenUndoFile();
  void DeleteUndoFile();
  void ResetUndoFile();
  void AppendUndoImage(uint32_t page);
  // 1 when images were copied back, 0 for an empty undo file, -1 on a failure.
  int ReplayUndo();
  // True when the undo file holds at least one whole page image: a crashed
  // session's changes that the next writable open takes back.
  bool UndoImagesPending() const;

  void ReadStatistics();
  void WriteStatistics();
  void CheckFreeList();
  bool CheckVersion();
  void Truncate(uint64_t pages);

  // Constant after construction.
  const std::string file_name_;

  std::recursive_mutex mutex_;
  std::condition_variable_any lock_event_;

  uint32_t options_;
  std::string access_word_;
  int fd_ = -1;
  bool opened_read_only_ = false;
  // A read-only open of a crashed file: the main view is a private copy
  // (MAP_PRIVATE) with the undo file's images applied; nothing reaches the
  // file. The view covers the whole file, no window is ever mapped.
  bool private_view_ = false;
  bool write_refused_ = false;
  bool open_done_ = false;  // Open() accepted the file (close may cut its tail)
  bool durable_ = true;
  int undo_fd_ = -1;
  bool owns_undo_ = false;  // the undo file on disk is this session's
  uint64_t undo_size_ = 0;

  uint64_t page_count_ = 0;
  uint64_t pages_at_save_ = 0;   // pages at open or at the last save
  uint64_t reserved_until_ = 0;  // last page written ahead by Reserve()
  std::vector<Oid> create_cells_;  // CreateElement's chain, kept between calls
  std::vector<uint8_t> reserve_buffer_;
  std::vector<uint8_t> page_image_;  // WriteAhead's one page

  uint64_t mapping_bytes_ = 0;   // the size the file is mapped with
  uint8_t* main_view_ = nullptr;
  uint64_t main_view_bytes_ = 0;
  uint64_t main_view_pages_ = 0;
  uint8_t* window_ = nullptr;
  uint32_t window_first_ = 0;
  uint32_t window_pages_ = 0;
  bool view_smaller_ = false;

  int32_t stat_deleted_ = 0;
  int32_t stat_saved_pages_ = 0;

  int last_error_ = 0;
  Oid last_error_oid_ = kNullOid;
  Oid oid_in_work_ = kNullOid;

  bool modified_ = false;
  bool compressed_written_ = false;
  struct timespec kept_mtime_ {};
  bool have_mtime_ = false;
  std::vector<uint8_t> page_bits_;

  // The atomic change (BeginAtomic): its pages' prior bytes, one kPageSize
  // run per entry of atomic_pages_, and what it started from.
  bool atomic_ = false;
  std::vector<uint32_t> atomic_pages_;
  std::vector<uint8_t> atomic_images_;
  std::vector<bool> atomic_kept_;  // by page number
  uint64_t atomic_page_count_ = 0;
  int32_t atomic_deleted_ = 0;

  std::unique_ptr<ClassRelations> relations_;
};

}  // namespace zlt

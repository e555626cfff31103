#pragma once
// Compaction (TqdbCompressor): rebuilds a database by copying everything
// reachable from its root names into a fresh file, then keeps the old file
// as "<name>.bak" and puts the copy in its place. Deleted markers, free
// cells and elements nobody reaches any more are left behind.
//
// The copy is written in a scratch folder beside the database,
// "<file>.compact-XXXXXX" (XXXXXX random; mkdtemp makes and takes the name
// in one step), under the database's own file name. No other file is
// touched, and compactions of several databases in one folder, even at the
// same time, each have their own. The folder goes with the run; one left
// behind by a crash holds nothing the database needs.
//
// Run, in order (each stage text goes to the stage callback):
//   prepare      the path must be a regular writable file that can be
//                locked exclusively; the source opens with the access word
//                as a schema view (TSysQDBase); it must carry a schema
//                description whose attributes all have a stored width
//   free space   the file system of the path must have pages x 32768 bytes
//                free (through the free-space source, statvfs by default)
//   "Создание пустой БД для копии"  the copy with the source's version byte,
//                the source's access word when its texts are enciphered,
//                preallocated to the source's page count, the signature
//                block copied; undo files off for both files
//   "Копирование проекта"   the schema description (CopyProject)
//   "Копирование объектов"  every root in list order (below)
//   "Коррекция ссылок"      references mapped to the copies; "__EXOL" rebuilt
//   "Закрытие базы данных"  both files closed with save
//   then the swap, where every moment leaves a whole database under the
//   file's name: the source gets the ".bak" name as a second name (a hard
//   link, or a copy where the file system has no links, renamed over an
//   old backup), then the copy is renamed over the source's name; the
//   stage text is cleared.
//
// Copy phase: lists and the members an application record holds by OID
// (texts, memos, embedded structures, lists) are copied depth first, each
// element once (the first visit marker and the OID map); references between
// application objects are left as source OIDs. An element reached again
// while its own copy is still in progress is written as its source OID with
// bit 31 set (a placeholder). Correction phase: the copy is walked from its
// roots once (the second visit marker, in which the copies of values -
// elements without OIDs inside - are marked as they are made, so the walk
// passes them by unread); placeholders are replaced by the
// mapped OIDs, every reference by the OID of its target's copy (a target the
// copy phase did not reach is copied then), and a reference to anything
// that is no stored object any more (a deleted marker, a free cell, an OID
// beyond the file) becomes null.
//
// Roots keep their order; each is written under the name of the schema
// variable whose stored root name equals its name, "__EXOL" and a root no
// variable describes under their own. External references (type 19) are
// copied byte for byte (their OID names an object of the other file) and
// all end up listed under "__EXOL".
//
// Limits: placeholders need OIDs without bit 31, so files of 2^19 pages
// (16 GiB) or more are refused; a path that is the same file as its backup
// name is refused as a wrong path (keeping the backup would destroy it).
//
// Progress: the copy phase reports copied / to copy x 0.7, the correction
// phase 0.7 + corrected / to copy x 0.3, where each root and each element of
// a root list is one item; a value is reported only when it is at least
// 0.01 above the last one reported.
//
// Memory: the OID map (4 bytes per cell of the pages holding copied
// elements, in blocks of 64 pages), two markers (a byte per cell), all
// taken zeroed and pre-faulted from the system, and one element buffer per
// level of nesting (kept from element to element); never the whole data.
//
// Access: the run holds the kernel's lock of the source from the creation
// of the copy, and of the copy once its description is written, until both are
// closed (KernelBulkAccess): elements are read and written with the checks
// of the ordinary calls but without one locked kernel call each. The
// callbacks and the message pump run with both locks released. Before the
// copy is saved, its mapped pages are released (TQDB_ph::ReleaseMappedPages)
// so that the flush does not write-protect them one by one.
//
// Failures: every failure inside Run is caught; Run answers false, ErrorText
// gives the message, the source is closed (with save; it is never written)
// and the copy is closed without save and deleted with its folder, so the
// database file is as it was. Messages (CP1251) of the named causes:
//   path not a writable regular file or locked  "Неправильный путь к БД: " + why
//   the source cannot be opened     "Ошибка открытия БД: " + the reason
//   no schema description           "Отсутствует встроенное описание проекта"
//   an attribute without width      "Неправильное описание проекта" (after
//                                   "Недопустимый тип поля" through the
//                                   engine hook, once per attribute); also a
//                                   description that cannot be read
//   too little free space           "Недостаточно места на жестком диске"
//   cancelled                       "Сжатие прервано"
// A damaged source (a broken chain, a record shorter than its class, an
// unknown class number ...) ends with the engine's message or one naming
// the damage. Stored expressions (element type 18) and memos of kind 6
// (expression type definitions) hold OIDs in a format of the expression
// engine, which this system does not have; a run that reaches one fails
// rather than write a copy whose inner OIDs name the wrong elements.
//
// Threads: Run works on the calling thread and calls the callbacks and the
// message pump there. Cancel may be called from any thread (and from the
// callbacks); the run stops at its next check. One instance runs once at a
// time.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/oid.h"
#include "engine/schema_attr.h"

namespace zlt {

class KernelBulkAccess;
class TIdxSpaceRef;
class TSysQDBase;
class TqdbObjMarker;

class TCompressException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bytes free for an ordinary user on the file system holding `folder`
// (statvfs: available blocks x fragment size); 0 when it cannot be asked.
uint64_t StatvfsFreeSpace(const std::string& folder);

class TqdbCompressor {
 public:
  using StageCallback = std::function<void(const std::string& text, void* user_data)>;
  using ProgressCallback = std::function<void(double fraction, void* user_data)>;
  using FreeSpaceSource = std::function<uint64_t(const std::string& folder)>;

  // `path` names the database file, `access_word` (CP1251) is the word it
  // is opened with. Nothing is touched before Run.
  TqdbCompressor(std::string path, std::string access_word);
  ~TqdbCompressor();
  TqdbCompressor(const TqdbCompressor&) = delete;
  TqdbCompressor& operator=(const TqdbCompressor&) = delete;

  // True when the compaction completed; false after a failure or a cancel
  // (ErrorText says which). Either callback may be empty.
  bool Run(const StageCallback& stage, void* stage_data, const ProgressCallback& progress,
           void* progress_data);
  // Sets the cancel flag; a run stops at its next check (after each root,
  // each element of a root list and each attribute it corrects, and before
  // closing). Once the files are being closed and swapped the run completes.
  void Cancel() { cancel_ = true; }
  // The message of the failure that ended the last run; empty when none.
  const std::string& ErrorText() const { return error_; }
  // The copy being written while a run has one (from its first stage until
  // the files are swapped); empty otherwise.
  const std::string& ScratchPath() const { return target_path_; }

  // Called at each list and application object copied, so that a user
  // interface can process its pending messages (and its cancel button).
  void SetMessagePump(std::function<void()> pump) { pump_ = std::move(pump); }
  // Where the free-space check asks; StatvfsFreeSpace by default.
  void SetFreeSpaceSource(FreeSpaceSource source) { free_space_ = std::move(source); }
  // Test seam: called after each step of the final swap with its name,
  // "backup kept" (the old file also has the backup's name) and "copy in
  // place" (the copy has the file's name). What it raises ends the run
  // there, leaving the files as a crash at that point would.
  void SetSwapHook(std::function<void(const std::string& step)> hook) { swap_hook_ = std::move(hook); }

 private:
  void Prepare();
  void CheckFreeSpace();
  void CreateTarget();
  void CountItems();
  void CopyGraph();
  void CorrectReferences();
  void RebuildExternalList();
  void CloseDatabases();
  void SwapFiles();
  // The old file's second name inside the scratch folder, and making it:
  // a hard link, or a copy where the file system refuses links.
  std::string KeptOldName() const;
  void KeepOldFile(const std::string& kept) const;
  void Cleanup();
  void RemoveScratchFolder();

  // The OID-holding attributes of a class (kind: see AttrKind in the
  // source), and the record size they need.
  struct OidField {
    uint32_t at = 0;  // byte offset in the record
    uint8_t kind = 0;
  };
  struct ClassOids {
    std::vector<OidField> fields;
    size_t needed = 0;     // the smallest record holding them all
    bool outside = false;  // an attribute offset before the record
  };
  void BuildClassOids();

  // Copy phase.
  Oid CopyElement(Oid source);
  Oid CopyList(Oid source, bool root_list);
  Oid CopyRecord(Oid source, int cls);
  Oid CopyValue(Oid source, int type);
  Oid CopyExternal(Oid source);

  // Correction phase.
  void CorrectRoot(Oid target);
  void Drain(Oid start);
  void CorrectList(Oid target, std::vector<Oid>* pending);
  void CorrectRecord(Oid target, int cls, std::vector<Oid>& pending);
  Oid MapReference(Oid source);
  Oid MapPlaceholder(Oid value) const;
  void MarkCorrected(Oid target);
  void MarkValueCopy(Oid copy);
  void GrowCorrectionMarker();

  void Stage(const char* utf8_text);
  void CountCopied();
  void CountCorrected();
  void Report(double value);
  void CheckCancel();
  void Pump();
  // Runs a callback with both files' locks released.
  template <typename Fn>
  void Outside(Fn&& fn);
  const ClassOids& OidsOf(int cls, Oid where) const;
  void CheckOidFields(int cls, size_t size, Oid where) const;

  // Constant after construction.
  const std::string path_;
  const std::string word_;

  std::unique_ptr<TSysQDBase> source_;
  std::unique_ptr<TSysQDBase> target_;
  std::unique_ptr<KernelBulkAccess> src_;  // while both files are held
  std::unique_ptr<KernelBulkAccess> dst_;
  std::string scratch_folder_;  // made by this run; empty when none
  std::string target_path_;     // the copy, inside the scratch folder
  std::vector<ClassLayout> layouts_;
  std::vector<ClassOids> class_oids_;  // by class number - 1
  bool enciphered_ = false;            // the source's texts (and so the copy's)
  std::string cipher_word_;
  // Element buffers kept from element to element: one record per level of
  // nesting (a deque: growing it moves none), one value with its deciphered
  // form, one record of the correction.
  std::deque<std::string> record_buffers_;
  std::string value_buffer_;
  std::string plain_buffer_;
  std::string fix_buffer_;
  std::unique_ptr<TIdxSpaceRef> map_;
  std::unique_ptr<TqdbObjMarker> copy_marks_;  // source cells
  std::unique_ptr<TqdbObjMarker> fix_marks_;   // target cells (made with the copy)
  std::vector<Oid> external_refs_;              // target OIDs of the copied type-19 elements
  uint32_t source_pages_ = 0;
  uint64_t to_copy_ = 0;
  uint64_t copied_ = 0;
  uint64_t corrected_ = 0;
  double last_progress_ = 0;
  int depth_ = 0;
  std::atomic<bool> cancel_{false};
  std::string error_;

  const StageCallback* stage_ = nullptr;
  void* stage_data_ = nullptr;
  const ProgressCallback* progress_ = nullptr;
  void* progress_data_ = nullptr;
  std::function<void()> pump_;
  std::function<void(const std::string&)> swap_hook_;
  FreeSpaceSource free_space_;
};

}  // namespace zlt

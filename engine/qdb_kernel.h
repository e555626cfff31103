#pragma once
// The object store kernel: the process-wide owner of every open database
// file. A caller attaches with KernelOpen and gets a database handle (an
// index into the kernel's file list; a closed file leaves its slot empty, so
// other handles stay valid) and a user handle (a process-wide user number).
// Every element operation of a user goes either to the file or, while the
// user has a transaction level open, to the user's private workspace
// (TTempObjects); level 1's commit applies the workspace to the file.
//
// Thread-safety: every function may be called from any thread. Calls on one
// file are serialised by the file's lock; a user holding the exclusive lock
// (KernelLock) keeps every other user's calls waiting, without time-out,
// until it unlocks or detaches.
//
// Errors: element operations raise qdb_Error "<file>: qdb_Error <n> at (x,y)"
// (and TqdbExtObjException for an external reference read as another type)
// unless the file has the quiet-errors option, in which case they return
// 0 / null. A call with an unknown handle does nothing and returns 0, -1 or
// null.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/class_relations.h"
#include "engine/oid.h"

namespace zlt {

struct KernelHandles {
  int db = -1;
  int user = -1;
};

struct KernelErrorInfo {
  int number = 0;
  Oid oid = kNullOid;
};

struct KernelTypeInfo {
  uint8_t type = 0;  // 31 for an invalid OID, 0 for a continuation cell
  uint8_t cls = 0;   // only for element types 9 and 18
};

// Opens (or joins) a file; both handles are -1 on any failure. Two names of
// one file (same device and inode) share one open file.
KernelHandles KernelOpen(const std::string& file_name);
// Why the last failed KernelOpen of this process failed (empty when none).
std::string KernelLastOpenError();
// Detaches the user (aborting its open levels); the last user's detach
// closes the file without saving.
void KernelClose(int db, int user);
// Raises TqdbException "Error <n> while data base saving" on failure.
// Drops this process's page-table entries of the file's views
// (TQDB_ph::ReleaseMappedPages). Allowed at any transaction level: the
// levels' changes wait in their workspaces, and the file's pages lose nothing.
void KernelReleaseMappedPages(int db, int user);
bool KernelSave(int db, int user);
bool KernelRollback(int db, int user);
bool KernelCopyTo(int db, int user, const std::string& target);
// Writes a new closed file, using the version set for the next new file;
// not `durable`: without waiting for the disk (a scratch file).
bool KernelCreateFile(const std::string& file_name, uint32_t pages, const std::string& access_word,
                      bool durable = true);
// Reports and resets the file's last error number and OID in work.
KernelErrorInfo KernelLastError(int db, int user);

KernelTypeInfo KernelElementInfo(int db, int user, Oid oid);
uint32_t KernelElementSize(int db, int user, Oid oid);
bool KernelRead(int db, int user, Oid oid, int type, int cls, void* buffer, size_t size);
// As KernelElementInfo, then KernelRead when the element is of `type`, in
// one call: false, and nothing raised, for an element of another type (a
// free, deleted or placeholder cell included). For walks that read many
// small elements of one type, such as a list's nodes.
bool KernelReadOfType(int db, int user, Oid oid, int type, void* buffer, size_t size);
// The whole payload (uncompressed) into `out`, with the checks of
// KernelRead: what KernelElementSize and KernelRead give together, in one
// call. A null OID reads as empty.
bool KernelReadPayload(int db, int user, Oid oid, int type, int cls, std::string& out);
bool KernelRewrite(int db, int user, Oid oid, int type, int cls, size_t length, const void* data);
Oid KernelCreate(int db, int user, const void* data, int type, int cls, size_t length);
bool KernelDelete(int db, int user, Oid oid, int type, int cls);

void KernelSetAccessWord(int db, int user, const std::string& word);
// Off: saves of the open file no longer wait for the disk (TQDB_ph::SetDurable),
// for a scratch file; every open starts with it on.
void KernelSetDurable(int db, int user, bool durable);
std::string KernelGetAccessWord(int db, int user);
bool KernelAccessWordFlag(int db, int user);
bool KernelIsModified(int db, int user);
Oid KernelGetRootList(int db, int user);
void KernelSetRootList(int db, int user, Oid oid);
Oid KernelGetProject(int db, int user);
void KernelSetProject(int db, int user, Oid oid);
Oid KernelGetSignature(int db, int user);
void KernelSetSignature(int db, int user, Oid oid);

// Transaction levels 1..8 of one user. Begin at level 8 and commit or abort
// at level 0 raise error 60.
int KernelBeginLevel(int db, int user);
int KernelCommitLevel(int db, int user);
int KernelAbortLevel(int db, int user);
int KernelTransactionLevel(int db, int user);

void KernelLock(int db, int user);
void KernelUnlock(int db, int user);

// db = -1, user != -1: the options OR-ed into the next open become `mask`;
// db = -1, user = -1: sets or clears `mask` in the kernel's defaults;
// otherwise sets or clears `mask` in the open file's options.
void KernelSetOptions(int db, int user, uint32_t mask, bool on);
uint32_t KernelGetOptions(int db, int user);
uint64_t KernelPageCount(int db, int user);
int KernelGetVersion(int db, int user);
// With db = -1 the byte is kept for the next KernelCreateFile.
void KernelSetVersion(int db, int user, uint8_t version);

// Builds a file's class-relation sets when it is first opened. Installed by
// the schema layer; until then every class number is related only to itself.
using ClassRelationBuilder = std::function<std::unique_ptr<ClassRelations>(int db, int user)>;
void SetClassRelationBuilder(ClassRelationBuilder builder);

// Read-only inspection for the integrity check (engine/integrity_check.h).
// The raw bytes of a page (kPageSize) or of a cell (kCellSize) as they are
// in the file: a user's open transaction levels are not seen. False for an
// unknown handle, a page outside the file or an invalid OID.
bool KernelReadRawPage(int db, int user, uint32_t page, void* out);
bool KernelReadRawCell(int db, int user, Oid oid, void* out);
// Whether the system refused to open the file for writing, so that it was
// opened read-only (TQDB_ph::WriteRefusedAtOpen).
bool KernelWriteRefused(int db, int user);
// Whether this user holds the file's exclusive lock (KernelLock).
bool KernelHoldsLock(int db, int user);
// Whether this process has the file open (found by device and inode, as
// KernelOpen finds it).
bool KernelFileIsOpen(const std::string& file_name);
// Builds the open file's class-relation sets again (after its schema was
// written). No lock may be held by the caller.
void KernelRebuildRelations(int db, int user);

class TQDB_ph;
struct TqdbUser;

// What KernelElementInfo and KernelElementSize answer, from one look at the
// element's first cell.
struct KernelElementFacts {
  uint8_t type = 0;     // 31 for an invalid OID, 0 for a continuation cell
  uint8_t cls = 0;      // only for element types 9 and 18
  uint32_t length = 0;  // payload length, uncompressed
};

// Bulk access to one open file for a job that works through a whole file
// on one thread (compaction: both of its files are its own for the run).
// The file's lock is taken once, when the object is made (after waiting, as
// every call does, while another user holds the exclusive lock), and held
// until it is destroyed or Unlock() is called, instead of once per call.
// The element operations below then go straight to the file with the
// checks of the ordinary calls, as those of a user without a transaction
// level: they raise qdb_Error 60 while the user has a level open (its
// workspace would be bypassed). Failures always raise, whatever the
// quiet-errors option says. Other kernel calls on the same thread stay
// possible meanwhile (the lock is recursive); other threads wait.
class KernelBulkAccess {
 public:
  // Raises TqdbException for an unknown handle or a closed file.
  KernelBulkAccess(int db, int user);
  ~KernelBulkAccess();
  KernelBulkAccess(const KernelBulkAccess&) = delete;
  KernelBulkAccess& operator=(const KernelBulkAccess&) = delete;

  // Let other threads in (around a callback that might wait for one of
  // them) and take the lock again; Lock() waits as the constructor does.
  void Unlock();
  void Lock();

  // As KernelElementInfo and KernelElementSize together.
  KernelElementFacts Info(Oid oid);
  // As KernelRead: the first `size` payload bytes, zero-filled behind a
  // shorter payload.
  bool Read(Oid oid, int type, int cls, void* buffer, size_t size);
  // The whole payload (uncompressed) into `out`, whose storage is reused;
  // the checks of KernelRead.
  bool ReadPayload(Oid oid, int type, int cls, std::string& out);
  // As KernelCreate and KernelRewrite outside a transaction.
  Oid Create(const void* data, int type, int cls, size_t length);
  bool Rewrite(Oid oid, int type, int cls, size_t length, const void* data);
  uint64_t PageCount();
  // Before the file is saved at the end of the job: see
  // TQDB_ph::ReleaseMappedPages.
  void ReleaseMappedPages();

 private:
  TQDB_ph& File();

  std::shared_ptr<TQDB_ph> file_;
  std::unique_lock<std::recursive_mutex> lock_;
  int user_number_ = -1;
  TqdbUser* user_ = nullptr;
};

}  // namespace zlt

#pragma once
// d_Database: the application's handle on one database file, one kernel user.
// It opens and creates the file, keeps the access word (scrambled in
// memory), wraps every element operation with the closed-database and
// read-only checks, runs transaction levels with their hooks, finds objects
// by root name and makes object instances from OIDs (the factory).
//
// Errors: numbered engine errors are qdb_Error "Error number: <n>"; element
// faults come from the kernel ("<file>: qdb_Error <n> at (x,y)"); writes in
// read-only mode raise TqdbAccessExc; the ODMG operations raise the ODMG
// family (DatabaseOpen, DatabaseClosed, DatabaseNotFound, ObjectName...,
// TransactionNotInprogress).
//
// Thread-safety: one instance may be shared by threads whose calls are
// serialised by the kernel; transaction levels belong to the instance (one
// kernel user), so one level sequence runs at a time. The transaction
// object (engine/d_transaction.h) is bound to the thread that made it; the
// ODMG name operations need one made by the calling thread.

#include <atomic>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/d_object.h"
#include "engine/oid.h"

namespace zlt {

class TqdbAutosave;
class TqdbExtObj;
class TqdbProject;
class d_Transaction;
class d_TransactionEx;

class d_Database {
 public:
  d_Database();
  virtual ~d_Database();  // an open database is closed without saving
  d_Database(const d_Database&) = delete;
  d_Database& operator=(const d_Database&) = delete;

  // Writes a new file with an empty root-name list; false on any failure.
  // Not `durable`: its save does not wait for the disk (a scratch file that
  // is saved durably later, before anything relies on it).
  static bool CreateDatabaseFile(const std::string& path, uint8_t version, uint32_t pages,
                                 const std::string& access_word, bool durable = true);

  // Opens with an access word (detaching first when open); false with last
  // error 82 when the kernel refuses.
  virtual bool OpenFile(const std::string& path, const std::string& access_word);
  // Saves (a failure raises TqdbException "Error <n> while data base saving")
  // or rolls back to the last save, then detaches.
  virtual void CloseFile(bool save);
  // ODMG open/close: DatabaseOpen "Database already opened", DatabaseNotFound
  // "Error <n> while database opening", DatabaseClosed "Database already closed".
  // Close commits an active transaction object (whatever thread made it) and
  // detaches it, then closes with save.
  void Open(const std::string& path);
  void Close();
  bool IsOpen() const { return db_ >= 0; }

  void Save();        // raises TqdbException on failure
  // Drops this process's page-table entries of the file's mapped views
  // (TQDB_ph::ReleaseMappedPages): nothing written is lost, the next access
  // maps a page again; allowed inside a level. A job walking or writing a
  // large file calls it now and then so that its resident memory does not
  // grow with every page it has touched.
  void ReleaseMappedPages();
  bool Rollback();    // to the last save
  // Saves under the same path, or copies the file to another one.
  void SaveAs(const std::string& path);

  // Transaction levels with the hooks below. Each level keeps the modified
  // state (ModifiedState) it began with and starts unmodified; committing
  // reports the kept state OR the level's own, aborting the kept state.
  int BeginLevel();
  int CommitLevel();
  int AbortLevel();
  bool InsideLevel() const { return !saved_modified_.empty(); }
  int Level() const { return int(saved_modified_.size()); }

  // ODMG transaction objects: a new one bound to the calling thread, or null
  // while the database still has one (it is forgotten when its last
  // shared_ptr goes away).
  std::shared_ptr<d_Transaction> NewTransaction();
  std::shared_ptr<d_TransactionEx> NewNestedTransaction();
  // The database's transaction object when the calling thread made it, else
  // null; the nested form only for a d_TransactionEx.
  std::shared_ptr<d_Transaction> CurrentTransaction();
  std::shared_ptr<d_TransactionEx> CurrentNestedTransaction();

  // Set while a trigger callback runs (engine/triggers.h): no trigger runs then.
  bool triggers_running() const { return triggers_running_; }
  void set_triggers_running(bool on) { triggers_running_ = on; }

  // Folders searched for external databases: a ';'-separated text; each
  // folder loses a trailing '/' or '\\', and folders that do not exist when
  // the text is set are left out of the list. Closing the file forgets both.
  void SetExternalFolders(const std::string& text);
  const std::string& ExternalFoldersText() const { return external_folders_text_; }
  const std::vector<std::string>& ExternalFolders() const { return external_folders_; }

  // External references (engine/ext_obj.h). The object `ref` names, made by
  // the other database's factory (a generic s_user_d_Object when that
  // factory makes nothing for an application object); null when neither
  // can make it. The other database is one already opened for this one
  // with the same upper-case name, else the file "<name>.qdb" (the name as
  // stored, else any letter case) in the first folder of the folder list
  // that holds it, opened read-only with this database's access word and
  // folder list. The query runs there through the installed runner; a
  // stored reference's answer is remembered until close. Raises qdb_Error
  // "<query>: Object not found" (no object) or "<query>: Too many objects"
  // (more than one); TqdbException when no runner is installed, when the
  // database name is empty or holds "/" or "\\" (a name never leaves the
  // folders), when no folder holds the file, when it cannot be opened, or
  // when it is a database whose references are being resolved on this
  // thread (references that lead back in a circle); the runner's errors
  // pass through.
  std::unique_ptr<d_Object> ResolveExternalObject(const TqdbExtObj& ref);
  // The databases opened for external references, in opening order; they
  // are closed (without saving) with this one.
  std::vector<d_Database*> ExternalDatabases();

  // The autosave settings and keeper (engine/keeper.h); closing the file
  // switches autosave off first.
  TqdbAutosave& Autosave();

  bool IsModified() const;  // from the kernel

  // The database's modified state, the one autosave goes by: set by every
  // successful change made through this instance (create, rewrite, delete),
  // cleared when the database is opened and whenever it is reported as not
  // modified (autosave, once its copy is taken). Unlike IsModified it is not
  // cleared by a save: a saved change still awaits its autosave copy.
  // Transaction levels stack it (BeginLevel). Read without a lock by the
  // autosave thread.
  bool ModifiedState() const { return modified_; }
  // Records the state. Called on the thread that made the change, or on the
  // autosave thread; an override that shows the state must call this one.
  virtual void SetModifiedState(bool modified) { modified_ = modified; }

  int LastError() const;     // own last error, else the kernel's

  // Element access for objects.
  bool ReadElement(Oid oid, void* buffer, size_t size, int cls, int type);
  // ReadElement when the element is of `type` (classless), else false
  // without an error: one kernel call instead of ElementType and a read.
  bool ReadElementOfType(Oid oid, void* buffer, size_t size, int type);
  // The whole payload, sized by the element (one kernel call).
  bool ReadPayload(Oid oid, std::string& out, int cls, int type);
  bool RewriteElement(Oid oid, const void* data, size_t length, int cls, int type);
  Oid CreateElement(const void* data, size_t length, int cls, int type);
  bool DeleteElement(Oid oid, int cls, int type);
  uint32_t ElementSize(Oid oid);
  int ElementType(Oid oid);   // 31 for an invalid OID
  int ElementClass(Oid oid);  // only for element types 9 and 18

  // The access word (CP1251).
  void SetAccessWord(const std::string& word);
  std::string AccessWord() const;
  bool StringsEnciphered() const;

  // Read-only mode: set when the file is read-only or by the application.
  bool ReadOnlyMode() const { return read_only_mode_; }
  void SetReadOnlyMode(bool on) { read_only_mode_ = on; }
  // False for a file with the read-only attribute and for one this user may
  // read but not write (another owner's, on a read-only mount).
  bool FileWritable() const { return file_writable_; }
  void SetFileReadOnlyOption(bool on);
  void SetCompressionOption(bool on);

  // Raises qdb_Error "Error number: <n>" and keeps n as the last error.
  [[noreturn]] void RaiseEngineError(int n);
  // Message box "qdBase ver. 8: " + text through the engine hook.
  virtual void ShowWarning(const std::string& text);

  // The factory: a new instance for the element at `oid`, given the OID and
  // loaded; null for element types it cannot make or when loading fails.
  // An external reference (type 19) gives the object it names when
  // ResolveExternalObject finds one, else the TqdbExtObj itself.
  virtual std::unique_ptr<d_Object> MakeObject(Oid oid);
  // A new transient instance for an element type (3, 5, 6, 7, 8, 14, 15,
  // 19, 21 ...), null for others.
  virtual std::unique_ptr<d_Object> NewObjectForType(int type);
  // A new transient instance of an application class; null in the engine.
  virtual std::unique_ptr<d_Object> NewObjectForClass(int cls);
  // Deletes any stored object by OID: strings and memos are deleted, a list
  // deletes its elements (by this same operation), its nodes and itself; an
  // application object goes to DeleteAppObject.
  void DeleteByOid(Oid oid);
  // The same, skipping lists already visited (a damaged file may hold a list
  // that contains itself).
  void DeleteByOid(Oid oid, std::vector<Oid>& visited_lists);

  // Root names (compared exactly), each under the kernel's exclusive lock.
  Oid LookupRoot(const std::string& name);
  bool AddRoot(const std::string& name, Oid oid);
  bool RemoveRoot(const std::string& name);
  // Names of all roots in list order, with their OIDs.
  std::vector<std::pair<std::string, Oid>> Roots();
  // ODMG name operations: ObjectNameNotUnique / ObjectNameNotFound. Each
  // first checks: closed → DatabaseClosed "Database is closed"; then (except
  // while the ODMG open runs) the database's transaction object must exist
  // and belong to the calling thread, else TransactionNotInprogress
  // "Thread=<id>" (CurrentThreadId, engine/d_transaction.h).
  void SetObjectName(d_Object& object, const std::string& name);
  std::unique_ptr<d_Object> TakeObjectName(const std::string& name);
  std::unique_ptr<d_Object> LookupObject(const std::string& name);

  // The schema description, read on first use and kept until close.
  const TqdbProject& Project();
  // Drops the cached description (after the schema was written).
  void ForgetProject();
  // A class number and every class derived from it (just the class when the
  // database has no schema).
  std::bitset<256> ClassAndDescendants(int cls);
  // Pages in the file.
  uint64_t PageCount() const;

  // The schema signature block (a d_AMemo named in the header): equal when
  // its bytes are exactly `bytes`; Store writes a new block.
  bool CheckSignature(const std::string& bytes);
  void StoreSignature(const std::string& bytes);
  bool signature_check() const { return signature_check_; }
  void set_signature_check(bool on) { signature_check_ = on; }

  int db_handle() const { return db_; }
  int user_handle() const { return user_; }
  const std::string& path() const { return path_; }
  // The file name without folder and extension, upper case.
  const std::string& name() const { return name_; }

 protected:
  // Hooks of the transaction levels and of deletion.
  virtual void OnLevelBegun(int level) { (void)level; }
  virtual void OnLevelAborted(int level) { (void)level; }
  virtual void OnLevelCommitted(int level) { (void)level; }
  virtual void DeleteAppObject(Oid oid) { (void)oid; }
  // A new closed database of the kind external references are opened
  // with; a plain d_Database here.
  virtual std::unique_ptr<d_Database> NewExternalDatabase() const;
  // The database must be open: else engine error 69.
  void RequireOpen();

 private:
  friend class d_Transaction;
  void Detach();
  // A change succeeded: the modified state is set.
  void NoteChange();
  // The modified state kept for the innermost level, which is closed.
  bool PopModified();
  // Resolves the external references of the root "__EXOL" (at open); each
  // one that cannot be resolved is reported through the engine hook as
  // "Unresolved external reference <OID text> <query>", the reason on a
  // second line.
  void ResolveExternalObjects();
  void ResolveExternalList();
  // The open external database for a reference's database name.
  d_Database& ExternalDatabase(const std::string& name);
  // Closes the external databases and forgets the resolved references.
  void ForgetExternalObjects();
  void CheckNameOperation();
  // The object is going away: forget it when it is ours.
  void ForgetTransaction(const d_Transaction* t);
  template <typename T>
  std::shared_ptr<T> MakeTransaction();

  int db_ = -1;
  int user_ = -1;
  std::string path_;
  std::string name_;
  bool read_only_mode_ = false;
  bool file_writable_ = true;
  int last_error_ = 0;
  bool opening_ = false;
  std::vector<bool> saved_modified_;  // one per open level
  std::atomic<bool> modified_{false};
  // The access word, scrambled with a key made for this process at run time.
  std::string scrambled_word_;
  // The cached description is shared by the threads using this database.
  std::recursive_mutex project_mutex_;
  std::unique_ptr<TqdbProject> project_;  // guarded by project_mutex_
  bool loading_project_ = false;          // guarded by project_mutex_
  bool signature_check_ = true;
  std::atomic<bool> triggers_running_{false};
  std::unique_ptr<TqdbAutosave> autosave_;  // made on first use
  std::string external_folders_text_;
  std::vector<std::string> external_folders_;
  // Opened for external references, and the answers found for stored
  // references (reference OID -> the database and the OID there).
  std::recursive_mutex external_mutex_;
  std::vector<std::unique_ptr<d_Database>> external_dbs_;     // guarded by external_mutex_
  std::map<Oid, std::pair<d_Database*, Oid>> resolved_;     // guarded by external_mutex_
  // The transaction object: `transaction_` names it while it exists (also
  // while its destructor runs); `transaction_ref_` hands it out.
  std::mutex transaction_mutex_;
  d_Transaction* transaction_ = nullptr;
  std::weak_ptr<d_Transaction> transaction_ref_;
};

}  // namespace zlt

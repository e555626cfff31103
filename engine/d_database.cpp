/*
 * Implements d_Database as a thin layer over the kernel's handle pair (db_, user_): each element
 * read, write and delete first checks that the file is open and, for writes, the read-only mode,
 * and each successful write feeds the modified state that transaction levels stack. Opening a file
 * also resolves the references listed under the root "__EXOL" by opening other databases read-only
 * and running queries in them, with a thread-local chain that stops circles. Root names live in a
 * kernel list of TGO entries, each pointing at a name string and an object, read and changed under
 * the kernel's exclusive lock. The ODMG layer keeps at most one transaction object per database,
 * tracked by raw pointer and weak_ptr under transaction_mutex_, and the factory turns OIDs into
 * loaded objects.
 */
#include "engine/d_database.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "base/cp1251.h"
#include "engine/access_cipher.h"
#include "engine/d_list.h"
#include "engine/d_memo.h"
#include "engine/d_transaction.h"
#include "engine/d_value.h"
#include "engine/engine_hook.h"
#include "engine/keeper.h"
#include "engine/ext_obj.h"
#include "engine/list_iterators.h"
#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/qdb_kernel.h"
#include "engine/schema.h"
#include "engine/schema_view.h"
#include "engine/tgo.h"
#include "engine/user_object.h"

namespace zlt {

using namespace qdbfmt;

namespace {

// The key the access word is scrambled with in memory: made once per
// process at run time, so that no fixed key sits in the program.
const std::string& ScrambleKey() {
  // Built on the first call, thread-safely as a function-local static, and the same for the rest
  // of the process; a scrambled word therefore cannot be read back by another process.
  static const std::string key = [] {
    std::random_device rd;
    std::string k(16, ' ');
    // Sixteen letters 'A' to 'Z' picked from the random device.
    for (char& c : k) c = char(0x41 + rd() % 26);
    return k;
  }();
  return key;
}

// Folder and last extension are dropped: "/data/Base.qdb" gives "BASE". A leading dot is not an
// extension, so ".hidden" gives ".HIDDEN".
std::string FileStem(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  return UpperCase(base);
}

// Upper-case names of the databases whose external references this thread
// is resolving, outermost first. Opening an external database resolves its
// own references, so a reference back to one of these would open files in
// a circle without end; the chain is also kept short.
thread_local std::vector<std::string> resolving_chain;
// A chain of this length throws before a ninth database is opened.
constexpr size_t kMaxExternalChain = 8;

// Pushes on construction and pops on destruction, so the chain stays balanced even when resolving
// throws.
class ResolvingScope {
 public:
  explicit ResolvingScope(const std::string& name) { resolving_chain.push_back(name); }
  ~ResolvingScope() { resolving_chain.pop_back(); }
  ResolvingScope(const ResolvingScope&) = delete;
  ResolvingScope& operator=(const ResolvingScope&) = delete;
};

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "<folder>/<file>" for the file in `folder` whose name equals `file` with
// letter case ignored (file names from a case-blind system), or "".
std::string FindFileAnyCase(const std::string& folder, const std::string& file) {
  // A folder that cannot be opened gives "" just as a folder without the file does.
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return {};
  const std::string wanted = UpperCase(file);
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    std::string candidate = folder + "/" + entry->d_name;
    // The first regular file in readdir order whose name matches wins; directories with a matching
    // name are skipped.
    if (UpperCase(entry->d_name) == wanted && IsRegularFile(candidate)) {
      found = std::move(candidate);
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Holds the kernel's exclusive lock for one root-name operation.
class RootListLock {
 public:
  // Unlocks in the destructor, so an exception inside a root-name operation cannot leave the
  // kernel locked.
  RootListLock(int db, int user) : db_(db), user_(user) { KernelLock(db_, user_); }
  ~RootListLock() { KernelUnlock(db_, user_); }
  RootListLock(const RootListLock&) = delete;
  RootListLock& operator=(const RootListLock&) = delete;

 private:
  int db_, user_;
};

}  // namespace

d_Database::d_Database() = default;

// The order matters: the keeper goes first because it works through this database, the transaction
// object is cut loose next, and only then is the file closed.
d_Database::~d_Database() {
  // The keeper copies through this database: it stops before anything goes.
  autosave_.reset();
  {
    // A transaction object that outlives the database must not reach it.
    std::lock_guard<std::mutex> lock(transaction_mutex_);
    // Detach is called under the mutex so that ForgetTransaction, which takes the same mutex,
    // cannot run at the same moment.
    if (transaction_) transaction_->Detach();
    transaction_ = nullptr;
  }
  // A destructor must not throw: a failing rollback or close is dropped here.
  try {
    if (IsOpen()) CloseFile(false);
  } catch (...) {
  }
}

bool d_Database::CreateDatabaseFile(const std::string& path, uint8_t version, uint32_t pages,
                                    const std::string& access_word, bool durable) {
  try {
    // The version is set before the file is created.
    KernelSetVersion(-1, -1, version);
    if (!KernelCreateFile(path, pages, access_word, durable)) return false;
    KernelHandles h = KernelOpen(path);
    if (h.db < 0) return false;
    // Closes the kernel handles on every return, including one by exception, so the new file is
    // never left open.
    struct Closer {
      KernelHandles h;
      ~Closer() { KernelClose(h.db, h.user); }
    } closer{h};
    KernelSetAccessWord(h.db, h.user, access_word);
    if (!durable) KernelSetDurable(h.db, h.user, false);
    // The empty root-name list: a list header with no nodes.
    uint8_t header[16] = {};
    // Sixteen zero bytes stored as an element of the list type with class 0.
    Oid list = KernelCreate(h.db, h.user, header, kTypeList, 0, sizeof header);
    KernelSetRootList(h.db, h.user, list);
    // False both when the list could not be created and when the final save fails.
    return list != kNullOid && KernelSave(h.db, h.user);
  } catch (...) {
    return false;
  }
}

bool d_Database::OpenFile(const std::string& path, const std::string& access_word) {
  // path_ is set and old external databases closed before detaching, so messages raised while they
  // close already name the new path.
  path_ = path;
  ForgetExternalObjects();
  if (IsOpen()) Detach();
  struct stat st;
  // Only a successful stat showing no owner write bit marks the file unwritable; when stat fails
  // the kernel's open decides.
  file_writable_ = !(::stat(path.c_str(), &st) == 0 && !(st.st_mode & S_IWUSR));
  // Read-only mode is only ever turned on here, so a database that SetReadOnlyMode(true) put in
  // that mode stays in it.
  if (!file_writable_) read_only_mode_ = true;
  // Installed before KernelOpen.
  InstallSchemaRelations();
  KernelHandles h = KernelOpen(path);
  if (h.db < 0) {
    // The kernel handles were not taken, so db_ stays -1 and IsOpen stays false.
    last_error_ = 82;
    return false;
  }
  db_ = h.db;
  user_ = h.user;
  last_error_ = 0;
  SetModifiedState(false);
  // Readable but not writable for this user: what the attribute means.
  if (KernelWriteRefused(db_, user_)) {
    file_writable_ = false;
    read_only_mode_ = true;
  }
  // Called after the handles are set, so the kernel receives the word as well as the scrambled
  // copy.
  SetAccessWord(access_word);
  name_ = FileStem(path);
  // name_ must be set first: ResolvingScope pushes it onto the chain that stops circular
  // references.
  ResolveExternalObjects();
  return true;
}

void d_Database::ResolveExternalObjects() {
  try {
    ResolveExternalList();
  } catch (const std::exception& e) {
    // A damaged reference list must not undo the open.
    ShowWarning(std::string("external references: ") + e.what());
  }
}

void d_Database::ResolveExternalList() {
  Oid list_oid = LookupRoot("__EXOL");
  // A file without the root, or one whose root is not a list, has nothing to resolve.
  if (list_oid == kNullOid || ElementType(list_oid) != kTypeList) return;
  d_List list(this);
  list.SetOid(list_oid);
  list.Load();
  list.Reset();
  while (list.HasMore()) {
    Oid ref = list.NextOid();
    // Entries of any other element type are skipped quietly.
    if (ElementType(ref) != kTypeExtObj) continue;
    TqdbExtObj ext(this);
    ext.SetOid(ref);
    ext.Load();
    // Each reference fails on its own: the warning names it and the loop goes on with the next.
    try {
      ResolveExternalObject(ext);
    } catch (const std::exception& e) {
      GetEngineHook().ShowMessage(
          path_, "Unresolved external reference " + OidText(ref) + " " + ext.query() + "\n" + e.what(),
          EngineMessageKind::Warning);
    }
  }
}

std::unique_ptr<d_Database> d_Database::NewExternalDatabase() const { return std::make_unique<d_Database>(); }

std::vector<d_Database*> d_Database::ExternalDatabases() {
  // Raw pointers, valid until this database closes or reopens and ForgetExternalObjects destroys
  // the instances.
  std::lock_guard<std::recursive_mutex> lock(external_mutex_);
  std::vector<d_Database*> out;
  for (const auto& db : external_dbs_) out.push_back(db.get());
  return out;
}

void d_Database::ForgetExternalObjects() {
  std::vector<std::unique_ptr<d_Database>> dbs;
  {
    std::lock_guard<std::recursive_mutex> lock(external_mutex_);
    resolved_.clear();
    // The databases are moved out under the lock and closed outside it, since closing one closes
    // its own external databases in turn.
    dbs.swap(external_dbs_);
  }
  for (auto& db : dbs) {
    try {
      db->CloseFile(false);
    } catch (...) {
      // Opened read-only: nothing of it is lost.
    }
  }
}

d_Database& d_Database::ExternalDatabase(const std::string& name) {
  const std::string upper = UpperCase(name);
  // Runs under external_mutex_, which its only caller, ResolveExternalObject, holds.
  for (const auto& db : external_dbs_)
    if (db->name() == upper) return *db;
  // The name comes from the file: it picks a file inside the configured
  // folders and nothing else.
  if (name.empty() || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
    throw TqdbException("Invalid external database name \"" + name + "\"");
  // Example: A refers to B and B back to A. While A resolves, the chain is [A]; opening B resolves
  // B's references with [A, B], and B's request for A throws here; the error becomes a warning
  // inside B's open.
  if (std::find(resolving_chain.begin(), resolving_chain.end(), upper) != resolving_chain.end())
    throw TqdbException("External references of " + name + " lead back to it");
  if (resolving_chain.size() >= kMaxExternalChain)
    throw TqdbException("External references nested too deeply at " + name);
  const std::string file = name + ".qdb";
  for (const std::string& folder : external_folders_) {
    // Folders are never empty (SetExternalFolders keeps only non-empty ones), so back() is valid;
    // "/" is used as it stands.
    std::string base = folder.back() == '/' ? folder : folder + "/";
    // The exact name is tried first, and only then a case-blind scan of the folder.
    std::string path = IsRegularFile(base + file) ? base + file : FindFileAnyCase(folder, file);
    if (path.empty()) continue;
    std::unique_ptr<d_Database> db = NewExternalDatabase();
    // Set before OpenFile, which can only turn the mode on, so the external database is never
    // written.
    db->SetReadOnlyMode(true);
    // The text rather than the list is passed, so the nested database filters the folders again by
    // itself.
    db->SetExternalFolders(external_folders_text_);
    // It receives this database's access word, deciphered from the scrambled copy.
    if (!db->OpenFile(path, AccessWord())) throw TqdbException("Cannot open the external database " + path);
    external_dbs_.push_back(std::move(db));
    return *external_dbs_.back();
  }
  throw TqdbException("External database " + file + " not found");
}

std::unique_ptr<d_Object> d_Database::ResolveExternalObject(const TqdbExtObj& ref) {
  std::lock_guard<std::recursive_mutex> lock(external_mutex_);
  d_Database* where = nullptr;
  Oid target = kNullOid;
  // A reference without an OID, one never stored, is neither looked up in the cache nor added to
  // it.
  auto known = ref.oid() == kNullOid ? resolved_.end() : resolved_.find(ref.oid());
  if (known != resolved_.end()) {
    std::tie(where, target) = known->second;
  } else {
    ExternalQueryRunner runner = GetExternalQueryRunner();
    if (!runner) throw TqdbException("No query processor for external references");
    // Pushed before the other database is opened, so its own references see this name in the
    // chain.
    ResolvingScope scope(name_);
    where = &ExternalDatabase(ref.database_name());
    std::vector<Oid> found = runner(*where, ref.query());
    if (found.empty()) throw qdb_Error(ref.query() + ": Object not found", 0);
    if (found.size() > 1) throw qdb_Error(ref.query() + ": Too many objects", 0);
    target = found.front();
    // Only the answer is kept; the object is made afresh on each call.
    if (ref.oid() != kNullOid) resolved_[ref.oid()] = {where, target};
  }
  std::unique_ptr<d_Object> obj = where->MakeObject(target);
  // The other database's factory makes nothing for an application class, so such an object is
  // loaded as a generic s_user_d_Object; any other element type it cannot make gives null.
  if (!obj && where->ElementType(target) == kTypeObject) {
    auto generic = std::make_unique<s_user_d_Object>(where);
    generic->SetOid(target);
    generic->Load();
    obj = std::move(generic);
  }
  return obj;
}

bool d_Database::CheckSignature(const std::string& bytes) {
  RequireOpen();
  Oid oid = KernelGetSignature(db_, user_);
  // No signature OID, or one that names no d_AMemo, counts as a mismatch rather than an error.
  if (oid == kNullOid || ElementType(oid) != kTypeAMemo) return false;
  d_AMemo block(this);
  block.SetOid(oid);
  block.Load();
  return block.data() == bytes;
}

void d_Database::StoreSignature(const std::string& bytes) {
  RequireOpen();
  d_AMemo block(this);
  block.set_data(bytes);
  // A new block is created on each call; the header is then pointed at it.
  block.CreatePersistent();
  KernelSetSignature(db_, user_, block.oid());
}

void d_Database::CloseFile(bool save) {
  // Autosave is switched off first so that its keeper does not copy a file that is closing.
  if (autosave_) autosave_->SetOn(false);
  ForgetExternalObjects();
  external_folders_text_.clear();
  external_folders_.clear();
  if (IsOpen()) {
    // Saving keeps changes since the last save; without save they are rolled back to it.
    if (save)
      KernelSave(db_, user_);
    else
      KernelRollback(db_, user_);
    Detach();
  }
  // path_ is kept, so path() still names the last file after closing.
  scrambled_word_.clear();
  name_.clear();
}

void d_Database::Detach() {
  {
    // The kernel drops the user's open levels with it.
    std::lock_guard<std::mutex> lock(transaction_mutex_);
    // Only deactivated, not forgotten: the object stays registered until it goes away or Close
    // releases it.
    if (transaction_) transaction_->Deactivate();
  }
  KernelClose(db_, user_);
  // Both handles at -1 make IsOpen false, so every RequireOpen call fails from here on.
  db_ = user_ = -1;
  // Open levels vanish with the kernel user, so their kept states are dropped and Level() returns
  // 0.
  saved_modified_.clear();
  modified_ = false;
  // The schema description belongs to this file and is read again after the next open.
  project_.reset();
}

const TqdbProject& d_Database::Project() {
  std::lock_guard<std::recursive_mutex> lock(project_mutex_);
  RequireOpen();
  // Loaded once under the recursive mutex; the reference stays valid until ForgetProject or the
  // file is closed.
  if (!project_) project_ = TqdbProject::Load(*this);
  return *project_;
}

void d_Database::ForgetProject() {
  std::lock_guard<std::recursive_mutex> lock(project_mutex_);
  project_.reset();
}

std::bitset<256> d_Database::ClassAndDescendants(int cls) {
  std::bitset<256> set;
  // Class numbers outside 1 to 255 give an empty set, without touching the schema.
  if (cls <= 0 || cls > 255) return set;
  set.set(size_t(cls));
  std::lock_guard<std::recursive_mutex> lock(project_mutex_);
  // The schema's own lists are untyped, so reading the schema never asks
  // this again; the guard keeps a damaged one from recursing.
  if (loading_project_) return set;
  loading_project_ = true;
  try {
    // Example: class 3 sets bit 3 here and adds whatever the schema allows for it; if the guard
    // was already set, the result is bit 3 alone.
    set |= Project().AllowedClassSet(cls);
  } catch (...) {
    // The guard is reset on the error path too, otherwise every later call would see it set and
    // skip the schema.
    loading_project_ = false;
    throw;
  }
  loading_project_ = false;
  return set;
}

uint64_t d_Database::PageCount() const { return IsOpen() ? KernelPageCount(db_, user_) : 0; }

void d_Database::Open(const std::string& path) {
  // While the flag is set, CheckNameOperation skips its transaction check; the destructor clears
  // the flag even when OpenFile throws.
  struct Opening {
    bool& flag;
    explicit Opening(bool& f) : flag(f) { flag = true; }
    ~Opening() { flag = false; }
  } opening(opening_);
  if (IsOpen()) throw DatabaseOpen("Database already opened");
  // The word set before Open is used; a kernel refusal is reported with the last error number.
  if (!OpenFile(path, AccessWord())) throw DatabaseNotFound("Error " + std::to_string(LastError()) + " while database opening");
}

void d_Database::Close() {
  if (!IsOpen()) throw DatabaseClosed("Database already closed");
  std::shared_ptr<d_Transaction> t;
  {
    std::lock_guard<std::mutex> lock(transaction_mutex_);
    // A null lock: the object is being released and aborts itself.
    if (transaction_ && transaction_->active()) t = transaction_ref_.lock();
    // It is unregistered before Finish, so calls made during Finish find no transaction object.
    if (t) {
      transaction_ = nullptr;
      transaction_ref_.reset();
    }
  }
  if (t) {
    // Released by the database: whoever still holds it finds it detached.
    try {
      // If the commit throws, the object is still detached and the error passes on, leaving the
      // database open.
      t->Finish(true);
    } catch (...) {
      t->Detach();
      throw;
    }
    t->Detach();
  }
  CloseFile(true);
}

// ---------------------------------------------------------------- transaction objects

template <typename T>
std::shared_ptr<T> d_Database::MakeTransaction() {
  std::lock_guard<std::mutex> lock(transaction_mutex_);
  // At most one transaction object per database: null while one is registered, whichever thread
  // made it.
  if (transaction_) return nullptr;
  std::shared_ptr<T> t(new T(*this));
  // The raw pointer identifies the object even while its destructor runs; the weak pointer is what
  // gets handed out.
  transaction_ = t.get();
  transaction_ref_ = t;
  return t;
}

std::shared_ptr<d_Transaction> d_Database::NewTransaction() { return MakeTransaction<d_Transaction>(); }

std::shared_ptr<d_TransactionEx> d_Database::NewNestedTransaction() { return MakeTransaction<d_TransactionEx>(); }

std::shared_ptr<d_Transaction> d_Database::CurrentTransaction() {
  std::lock_guard<std::mutex> lock(transaction_mutex_);
  // Another thread's object is not returned, even though it blocks NewTransaction.
  if (!transaction_ || transaction_->owner_thread() != CurrentThreadId()) return nullptr;
  return transaction_ref_.lock();
}

std::shared_ptr<d_TransactionEx> d_Database::CurrentNestedTransaction() {
  return std::dynamic_pointer_cast<d_TransactionEx>(CurrentTransaction());
}

void d_Database::ForgetTransaction(const d_Transaction* t) {
  std::lock_guard<std::mutex> lock(transaction_mutex_);
  // A stale object that is no longer registered must not unregister its successor.
  if (transaction_ != t) return;
  transaction_ = nullptr;
  transaction_ref_.reset();
}

void d_Database::CheckNameOperation() {
  if (!IsOpen()) throw DatabaseClosed("Database is closed");
  // Set only while Open runs, so name operations reached from OpenFile need no transaction.
  if (opening_) return;
  uint64_t id = CurrentThreadId();
  std::lock_guard<std::mutex> lock(transaction_mutex_);
  if (!transaction_ || transaction_->owner_thread() != id)
    throw TransactionNotInprogress("Thread=" + std::to_string(id));
}

// ---------------------------------------------------------------- external folders

void d_Database::SetExternalFolders(const std::string& text) {
  external_folders_text_ = text;
  external_folders_.clear();
  size_t start = 0;
  // `<=` handles the last segment: "a;b/;" yields "a", "b/" trimmed to "b", and a final "" that is
  // skipped; an empty text yields one empty segment and no folders.
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string folder = text.substr(start, end - start);
    // "/" alone stays the root folder.
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    struct stat st;
    // Folders are checked once, here; one created later needs the text set again.
    if (!folder.empty() && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      external_folders_.push_back(folder);
    start = end + 1;
  }
}

void d_Database::RequireOpen() {
  if (!IsOpen()) RaiseEngineError(69);
}

void d_Database::Save() {
  RequireOpen();
  KernelSave(db_, user_);
}

void d_Database::ReleaseMappedPages() {
  RequireOpen();
  KernelReleaseMappedPages(db_, user_);
}

bool d_Database::Rollback() {
  RequireOpen();
  return KernelRollback(db_, user_);
}

void d_Database::SaveAs(const std::string& path) {
  RequireOpen();
  // An exact string comparison: the same file reached by a different path is copied, not saved.
  if (path == path_)
    Save();
  else
    KernelCopyTo(db_, user_, path);
}

int d_Database::BeginLevel() {
  RequireOpen();
  int level = KernelBeginLevel(db_, user_);
  // The hook sees the new level number before the modified state is stacked.
  OnLevelBegun(level);
  saved_modified_.push_back(modified_);
  SetModifiedState(false);
  return level;
}

bool d_Database::PopModified() {
  // Returns false when no level is open, for a commit or abort without a matching begin.
  if (saved_modified_.empty()) return false;
  bool saved = saved_modified_.back();
  saved_modified_.pop_back();
  return saved;
}

int d_Database::CommitLevel() {
  RequireOpen();
  int level = KernelCommitLevel(db_, user_);
  bool saved = PopModified();
  OnLevelCommitted(level);
  // The level's changes now belong to the level below.
  SetModifiedState(saved || modified_);
  return level;
}

int d_Database::AbortLevel() {
  RequireOpen();
  int level = KernelAbortLevel(db_, user_);
  bool saved = PopModified();
  OnLevelAborted(level);
  // The level's changes are gone: the state is the one it began with.
  SetModifiedState(saved);
  return level;
}

TqdbAutosave& d_Database::Autosave() {
  // Made on first use and kept until the database is destroyed.
  if (!autosave_) autosave_ = std::make_unique<TqdbAutosave>(*this);
  return *autosave_;
}

void d_Database::NoteChange() {
  // Reported once, not at every element written.
  if (!modified_.load(std::memory_order_relaxed)) SetModifiedState(true);
}

bool d_Database::IsModified() const { return IsOpen() && KernelIsModified(db_, user_); }

int d_Database::LastError() const {
  // An own error (set by a refused open or RaiseEngineError) hides the kernel's until the next
  // successful OpenFile clears it.
  if (last_error_) return last_error_;
  return IsOpen() ? KernelLastError(db_, user_).number : 0;
}

// ---------------------------------------------------------------- element access

bool d_Database::ReadElement(Oid oid, void* buffer, size_t size, int cls, int type) {
  RequireOpen();
  return KernelRead(db_, user_, oid, type, cls, buffer, size);
}

bool d_Database::ReadElementOfType(Oid oid, void* buffer, size_t size, int type) {
  RequireOpen();
  return KernelReadOfType(db_, user_, oid, type, buffer, size);
}

bool d_Database::ReadPayload(Oid oid, std::string& out, int cls, int type) {
  RequireOpen();
  return KernelReadPayload(db_, user_, oid, type, cls, out);
}

bool d_Database::RewriteElement(Oid oid, const void* data, size_t length, int cls, int type) {
  RequireOpen();
  // The mode is checked before the kernel is called, so a refused write never reaches the file.
  if (read_only_mode_) throw TqdbAccessExc("writing " + OidText(oid) + " on ReadOnly mode");
  bool ok = KernelRewrite(db_, user_, oid, type, cls, length, data);
  // The modified state changes only when the kernel reports success.
  if (ok) NoteChange();
  return ok;
}

Oid d_Database::CreateElement(const void* data, size_t length, int cls, int type) {
  RequireOpen();
  if (read_only_mode_) throw TqdbAccessExc("creating on ReadOnly mode");
  Oid oid = KernelCreate(db_, user_, data, type, cls, length);
  if (oid != kNullOid) NoteChange();
  return oid;
}

bool d_Database::DeleteElement(Oid oid, int cls, int type) {
  RequireOpen();
  if (read_only_mode_) throw TqdbAccessExc("deleting " + OidText(oid) + " on ReadOnly mode");
  bool ok = KernelDelete(db_, user_, oid, type, cls);
  if (ok) NoteChange();
  return ok;
}

uint32_t d_Database::ElementSize(Oid oid) {
  RequireOpen();
  return KernelElementSize(db_, user_, oid);
}

int d_Database::ElementType(Oid oid) {
  RequireOpen();
  return KernelElementInfo(db_, user_, oid).type;
}

int d_Database::ElementClass(Oid oid) {
  RequireOpen();
  return KernelElementInfo(db_, user_, oid).cls;
}

// ---------------------------------------------------------------- access word and options

void d_Database::SetAccessWord(const std::string& word) {
  // Only the scrambled form is stored; the kernel gets the plain word, and only while a file is
  // open.
  scrambled_word_ = PrintableEncipher(word, ScrambleKey());
  if (IsOpen()) KernelSetAccessWord(db_, user_, word);
}

std::string d_Database::AccessWord() const { return PrintableDecipher(scrambled_word_, ScrambleKey()); }

bool d_Database::StringsEnciphered() const { return IsOpen() && KernelAccessWordFlag(db_, user_); }

void d_Database::SetFileReadOnlyOption(bool on) {
  RequireOpen();
  KernelSetOptions(db_, user_, kOptReadOnly, on);
}

void d_Database::SetCompressionOption(bool on) {
  RequireOpen();
  KernelSetOptions(db_, user_, kOptCompress, on);
}

void d_Database::RaiseEngineError(int n) {
  last_error_ = n;
  std::string text = "Error number: " + std::to_string(n);
  // Kept to at most 255 characters.
  if (text.size() > 255) text.resize(255);
  throw qdb_Error(text, n);
}

void d_Database::ShowWarning(const std::string& text) {
  GetEngineHook().ShowMessage(path_, "qdBase ver. 8: " + text, EngineMessageKind::Warning);
}

// ---------------------------------------------------------------- factory

std::unique_ptr<d_Object> d_Database::NewObjectForType(int type) {
  switch (type) {
    case kTypeChStr: return std::make_unique<d_ChStr>(this);
    case kTypeDate: return std::make_unique<d_Date>(this);
    case kTypeSMemo: return std::make_unique<d_SMemo>(this);
    case kTypeList: return std::make_unique<d_List>(this);
    case kTypeListNode: return std::make_unique<TListNode>(this);
    case kTypeRootEntry: return std::make_unique<TGO>(this);
    case kTypeAMemo: return std::make_unique<d_AMemo>(this);
    case kTypeBlob: {
      // A blob uses the d_AMemo class, with its element type switched so it is written back as a
      // blob.
      auto blob = std::make_unique<d_AMemo>(this);
      blob->set_element_type(kTypeBlob);
      return blob;
    }
    case kTypeClassDef: return std::make_unique<TTDF>(this);
    case kTypeAttrDef: return std::make_unique<TFDF>(this);
    case kTypeVarDef: return std::make_unique<TVDF>(this);
    case kTypeExtObj: return std::make_unique<TqdbExtObj>(this);
    case kTypeString: return std::make_unique<d_String>(this);
    default: return nullptr;
  }
}

std::unique_ptr<d_Object> d_Database::NewObjectForClass(int cls) {
  (void)cls;
  // Null in the engine, so MakeObject gives null for any application object unless a subclass
  // overrides this.
  return nullptr;
}

std::unique_ptr<d_Object> d_Database::MakeObject(Oid oid) {
  if (oid == kNullOid) return nullptr;
  int type = ElementType(oid);
  // Application objects go by their class, every other element by its type.
  std::unique_ptr<d_Object> obj = type == kTypeObject ? NewObjectForClass(ElementClass(oid)) : NewObjectForType(type);
  if (!obj) return nullptr;
  obj->SetOid(oid);
  try {
    obj->Load();
  } catch (...) {
    // A load failure gives null rather than a half-filled object.
    return nullptr;
  }
  // References are followed only when a query runner is installed; any resolving error leaves the
  // caller with the reference object.
  if (type == kTypeExtObj && GetExternalQueryRunner()) {
    try {
      if (const auto* ref = dynamic_cast<const TqdbExtObj*>(obj.get()))
        if (std::unique_ptr<d_Object> target = ResolveExternalObject(*ref)) return target;
    } catch (const std::exception&) {
      // Unresolved: the caller gets the reference, which still says where it points.
    }
  }
  return obj;
}

void d_Database::DeleteByOid(Oid oid) {
  std::vector<Oid> visited;
  DeleteByOid(oid, visited);
}

void d_Database::DeleteByOid(Oid oid, std::vector<Oid>& visited_lists) {
  if (oid == kNullOid) return;
  // Element types outside this switch are left untouched.
  switch (int type = ElementType(oid)) {
    case kTypeChStr:
    case kTypeDate:
    case kTypeSMemo:
    case kTypeAMemo:
    case kTypeString:
    case kTypeExpression:
      DeleteElement(oid, 0, type);
      break;
    case kTypeList: {
      d_List list(this);
      list.SetOid(oid);
      list.Load();
      std::vector<Oid> elements;
      list.Reset();
      while (list.HasMore()) elements.push_back(list.NextOid());
      for (Oid e : elements) {
        if (std::find(visited_lists.begin(), visited_lists.end(), e) != visited_lists.end()) continue;
        // Only lists are recorded as visited, since only they can lead back into the walk.
        if (ElementType(e) == kTypeList) visited_lists.push_back(e);
        DeleteByOid(e, visited_lists);
      }
      // Removes the list's own nodes and header once its elements are gone.
      list.DeletePersistent();
      break;
    }
    case kTypeObject:
      DeleteAppObject(oid);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- root names

namespace {

struct RootEntry {
  // The name string's OID is read from this element when the entry is removed.
  Oid entry = kNullOid;  // the TGO element
  std::string name;
  Oid object = kNullOid;
};

// Each node costs two loads: the TGO and its name string. The order is that of the list.
std::vector<RootEntry> ReadRootEntries(d_Database& db, d_List& list) {
  std::vector<RootEntry> out;
  list.Reset();
  while (list.HasMore()) {
    RootEntry e;
    e.entry = list.NextOid();
    TGO tgo(&db);
    tgo.SetOid(e.entry);
    tgo.Load();
    d_ChStr name(&db);
    name.SetOid(tgo.name_oid());
    name.Load();
    e.name = name.value();
    e.object = tgo.object_oid();
    out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

std::vector<std::pair<std::string, Oid>> d_Database::Roots() {
  RequireOpen();
  // Held for the whole read, released when the function returns.
  RootListLock lock(db_, user_);
  std::vector<std::pair<std::string, Oid>> out;
  Oid root = KernelGetRootList(db_, user_);
  // A file without a root list simply has no names.
  if (root == kNullOid) return out;
  d_List list(this);
  list.SetOid(root);
  list.Load();
  for (RootEntry& e : ReadRootEntries(*this, list)) out.emplace_back(std::move(e.name), e.object);
  return out;
}

Oid d_Database::LookupRoot(const std::string& name) {
  // A linear scan over a fresh copy of all entries; with duplicate names the first in list order
  // wins. The lock is held only inside Roots.
  for (auto& [n, oid] : Roots())
    if (n == name) return oid;
  return kNullOid;
}

bool d_Database::AddRoot(const std::string& name, Oid oid) {
  RequireOpen();
  RootListLock lock(db_, user_);
  try {
    d_List list(this);
    Oid root = KernelGetRootList(db_, user_);
    // A file without a root list gets one on the first name added.
    if (root == kNullOid) {
      list.CreatePersistent();
      KernelSetRootList(db_, user_, list.oid());
    } else {
      list.SetOid(root);
      list.Load();
    }
    d_ChStr text(this);
    text.SetValue(name);
    text.CreatePersistent();
    TGO tgo(this);
    tgo.set_name_oid(text.oid());
    tgo.set_object_oid(oid);
    tgo.CreatePersistent();
    // Appended without checking for an existing entry of the same name; SetObjectName checks
    // before calling.
    list.Append(tgo);
    return true;
  } catch (const std::exception&) {
    // Any failure while creating the list, string or entry becomes false; elements already created
    // stay in the file.
    return false;
  }
}

bool d_Database::RemoveRoot(const std::string& name) {
  RequireOpen();
  RootListLock lock(db_, user_);
  Oid root = KernelGetRootList(db_, user_);
  if (root == kNullOid) return false;
  d_List list(this);
  list.SetOid(root);
  list.Load();
  std::vector<RootEntry> entries = ReadRootEntries(*this, list);
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].name != name) continue;
    // List positions count from 1: entry i = 0 is position 1.
    list.RemoveAt(uint32_t(i + 1));
    TGO tgo(this);
    tgo.SetOid(entries[i].entry);
    tgo.Load();
    Oid name_oid = tgo.name_oid();
    tgo.DeletePersistent();
    // The name string is deleted together with its entry; the named object stays in the file.
    if (name_oid) DeleteElement(name_oid, 0, kTypeChStr);
    return true;
  }
  return false;
}

void d_Database::SetObjectName(d_Object& object, const std::string& name) {
  CheckNameOperation();
  // A transient object is stored first so that its OID can be recorded; for an object already
  // stored, a name already in use raises ObjectNameNotUnique.
  if (object.oid() == kNullOid)
    object.CreatePersistent();
  else if (LookupRoot(name) != kNullOid)
    throw ObjectNameNotUnique(name);
  if (!AddRoot(name, object.oid())) throw odmgException("Cannot add the name " + name);
}

std::unique_ptr<d_Object> d_Database::TakeObjectName(const std::string& name) {
  CheckNameOperation();
  Oid oid = LookupRoot(name);
  if (oid == kNullOid) throw ObjectNameNotFound(name);
  // Only the name goes; the object stays stored and is returned loaded.
  RemoveRoot(name);
  return MakeObject(oid);
}

std::unique_ptr<d_Object> d_Database::LookupObject(const std::string& name) {
  CheckNameOperation();
  Oid oid = LookupRoot(name);
  if (oid == kNullOid) throw ObjectNameNotFound(name);
  return MakeObject(oid);
}

}  // namespace zlt

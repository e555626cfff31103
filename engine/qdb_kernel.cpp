#include "engine/qdb_kernel.h"

#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <exception>
#include <cstring>
#include <mutex>
#include <vector>

#include "engine/file_format.h"
#include "engine/qdb_errors.h"
#include "engine/qdb_ph.h"

namespace zlt {

using namespace qdbfmt;

namespace {

// One slot of the kernel's file list. The identity of the open file is kept
// here, under the kernel's mutex, so that KernelOpen can find a file without
// touching the file's own state.
struct FileSlot {
  std::shared_ptr<TQDB_ph> file;
  bool open = false;
  dev_t device = 0;
  ino_t inode = 0;
};

// The kernel's own state. Lock order: a file's mutex may be held while the
// kernel mutex is taken (briefly), never the other way round: nothing waits
// for a file while holding the kernel mutex.
struct TQDBKernel {
  std::recursive_mutex mu;
  uint32_t default_options = kDefaultOptions;
  uint32_t next_open_options = 0;
  uint8_t next_version = 0;
  std::atomic<int> next_user{0};
  std::vector<FileSlot> files;
  // Counts the changes to `files`, so that FileOf can reuse its last
  // answer on a thread without taking the mutex.
  std::atomic<uint64_t> files_generation{0};
  std::string last_open_error;
  ClassRelationBuilder builder;
};

TQDBKernel& Kernel() {
  static TQDBKernel* k = new TQDBKernel;  // lives for the whole process
  return *k;
}

void FilesChanged(TQDBKernel& k) { k.files_generation.fetch_add(1, std::memory_order_release); }

// Every kernel call starts here. A thread keeps the file it asked for last
// while no slot has changed since; a slot emptied by another thread in the
// meantime is as if the call had come just before the close (the file then
// answers that it is closed, under its own lock).
std::shared_ptr<TQDB_ph> FileOf(int db) {
  struct Last {
    uint64_t generation = ~uint64_t{0};
    int db = -1;
    std::shared_ptr<TQDB_ph> file;
  };
  thread_local Last last;
  TQDBKernel& k = Kernel();
  if (last.db == db && last.generation == k.files_generation.load(std::memory_order_acquire)) return last.file;
  std::lock_guard<std::recursive_mutex> g(k.mu);
  last.generation = k.files_generation.load(std::memory_order_relaxed);
  last.db = db;
  last.file = db < 0 || size_t(db) >= k.files.size() ? nullptr : k.files[size_t(db)].file;
  return last.file;
}

ClassRelationBuilder Builder() {
  TQDBKernel& k = Kernel();
  std::lock_guard<std::recursive_mutex> g(k.mu);
  return k.builder;
}

int NextUserNumber() {
  // One process-wide counter; after INT_MAX it starts again at 0.
  std::atomic<int>& n = Kernel().next_user;
  int cur = n.load();
  while (!n.compare_exchange_weak(cur, cur == INT_MAX ? 0 : cur + 1)) {
  }
  return cur;
}

TqdbUser* FindUser(TQDB_ph& f, int user) {
  for (auto& u : f.users)
    if (u->number == user) return u.get();
  return nullptr;
}

// One kernel call on one file: finds the file, waits while another user
// holds the exclusive lock, then holds the file's lock until it ends.
class FileCall {
 public:
  FileCall(int db, int user) {
    file_ = FileOf(db);
    if (!file_) return;
    lock_ = std::unique_lock<std::recursive_mutex>(file_->mutex());
    file_->lock_event().wait(lock_, [&] { return file_->lock_holder == -1 || file_->lock_holder == user; });
    if (!file_->IsOpen() || !(user_ = FindUser(*file_, user))) {
      file_.reset();
      return;
    }
    file_->last_user = user;
  }
  explicit operator bool() const { return file_ != nullptr; }
  TQDB_ph& f() { return *file_; }
  const std::shared_ptr<TQDB_ph>& ptr() const { return file_; }
  TqdbUser& u() { return *user_; }
  bool Quiet() const { return file_->Options() & kOptQuietErrors; }

 private:
  std::shared_ptr<TQDB_ph> file_;
  std::unique_lock<std::recursive_mutex> lock_;
  TqdbUser* user_ = nullptr;
};

// Runs an element operation; with quiet errors a failure answers `fallback`.
template <typename R, typename Fn>
R Guarded(FileCall& c, R fallback, Fn fn) {
  if (!c.Quiet()) return fn();
  try {
    return fn();
  } catch (...) {
    return fallback;
  }
}

// The numbers of a write the disk refused (78 full, 82 undo file) as
// against damage or a lost race.
bool IsWriteFailure(int n) { return n == 78 || n == 82; }

[[noreturn]] void FailAt(TQDB_ph& f, Oid oid, int n) {
  f.SetOidInWork(oid);
  f.Fail(n);
}

// The type and class checks of a read against a pending entry.
bool CheckEntry(TQDB_ph& f, const TTempObj& e, Oid oid, int cls, int type) {
  if (e.kind == TTempObj::kDeleted) FailAt(f, oid, 64);
  int stored = e.type;
  if (stored == kTypeExtObj && type != kTypeExtObj) throw TqdbExtObjException("ExtObjReading");
  if (stored != type && stored != kTypePlaceholder) FailAt(f, oid, 71);
  if (stored == kTypeObject && !f.ClassesRelated(cls, e.cls)) {
    if (f.Options() & kOptSystemMode) return false;
    FailAt(f, oid, 53);
  }
  return true;
}

// The payload, type and class an element has for this user right now.
struct Current {
  std::string data;
  uint8_t type = 0;
  uint8_t cls = 0;
};

Current CurrentOf(TQDB_ph& f, TqdbUser& u, Oid oid) {
  Current cur;
  if (TTempObj* e = u.work.Latest(oid, u.work.level)) {
    cur.data = e->data;
    cur.type = e->type;
    cur.cls = e->cls;
    return cur;
  }
  ElementInfo info = f.Info(u.number, oid);
  cur.type = info.type;
  cur.cls = info.cls;
  if (info.type != kTypeFree && info.type != kTypeDeleted && info.type != kTypeInvalid && info.type != 0)
    f.ReadPayload(u.number, oid, info.cls, info.type, cur.data);
  return cur;
}

void DeletePlaceholder(TQDB_ph& f, Oid oid) {
  // A cell that is no placeholder any more (the file was rolled back under
  // the transaction) belongs to someone else now: leave it.
  if (f.Info(-1, oid).type != kTypePlaceholder) return;
  // Its cells go back to the free list, not to a deleted-object marker.
  uint32_t saved = f.Options();
  f.SetOptions(saved & ~kOptDeleteByMarking);
  try {
    f.DeleteElement(-1, oid, 0, kTypePlaceholder);
  } catch (...) {
    f.SetOptions(saved);
    throw;
  }
  f.SetOptions(saved);
}

void AbortLevel(TQDB_ph& f, TqdbUser& u) {
  int level = u.work.level;
  if (level == 1) u.in_transaction = false;
  std::vector<Oid> placeholders;
  for (TTempObjSet* set : u.work.TakeLevel(level)) {
    std::unique_ptr<TTempObj> e = std::move(set->by_level[level - 1]);
    if (e && e->owns_placeholder) placeholders.push_back(e->oid);
  }
  u.modified = u.saved_modified[level];
  u.work.level = level - 1;
  if (u.work.level == 0) u.work.Clear();
  // Every placeholder is released even when one of them fails; the first
  // failure is raised afterwards.
  std::exception_ptr first_failure;
  for (Oid oid : placeholders) {
    try {
      DeletePlaceholder(f, oid);
    } catch (...) {
      if (!first_failure) first_failure = std::current_exception();
    }
  }
  if (first_failure) std::rethrow_exception(first_failure);
}

void CommitLevel(TQDB_ph& f, TqdbUser& u) {
  int level = u.work.level;
  if (level == 1) {
    std::vector<TTempObj*> entries;
    for (TTempObjSet* set : u.work.Touched())
      if (set->by_level[0]) entries.push_back(set->by_level[0].get());
    // The entries were checked when they were made; the file applies them
    // as user -1, which skips the checks.
    // An entry that cannot be applied (its cell was freed meanwhile by
    // another user, the file is damaged) does not stop the others; the first
    // failure is raised once all are done. A write that fails (a full disk)
    // stops the commit instead: the file's pages go back to what they were
    // before it, and the level stays open for the caller to abort.
    std::exception_ptr first_failure;
    struct AtomicChange {
      TQDB_ph& f;
      explicit AtomicChange(TQDB_ph& file) : f(file) { f.BeginAtomic(); }
      ~AtomicChange() { f.RestoreAtomic(); }  // only an unfinished change is left to restore
    } atomic(f);
    for (TTempObj* e : entries) {
      try {
        f.SetOidInWork(e->oid);
        const uint8_t* data = reinterpret_cast<const uint8_t*>(e->data.data());
        // A created element must still find its placeholder: a cell that is
        // anything else now was given away under the transaction.
        if (e->owns_placeholder && f.Info(-1, e->oid).type != kTypePlaceholder) FailAt(f, e->oid, 53);
        if (e->kind == TTempObj::kDeleted)
          f.DeleteElement(-1, e->oid, e->cls, e->type);
        else
          f.RewriteElement(-1, e->oid, data, e->data.size(), e->cls, e->type);
      } catch (const qdb_Error& err) {
        if (IsWriteFailure(err.number())) throw;
        if (!first_failure) first_failure = std::current_exception();
      } catch (...) {
        if (!first_failure) first_failure = std::current_exception();
      }
    }
    f.EndAtomic();
    f.SetOidInWork(kNullOid);
    u.in_transaction = false;
    u.work.level = 0;
    u.work.Clear();
    u.modified = u.modified || u.saved_modified[1];
    if (first_failure) std::rethrow_exception(first_failure);
    return;
  }
  for (TTempObjSet* set : u.work.TakeLevel(level)) {
    std::unique_ptr<TTempObj> e = std::move(set->by_level[level - 1]);
    if (!e) continue;
    auto& below = set->by_level[level - 2];
    if (!below) u.work.Entered(set, level - 1);
    if (below) {
      // A created-then-changed element stays created; a deletion stays a
      // deletion (of an element that may have been created below).
      if (e->kind != TTempObj::kDeleted && below->kind == TTempObj::kCreated) e->kind = TTempObj::kCreated;
      e->owns_placeholder = e->owns_placeholder || below->owns_placeholder;
    }
    e->level = level - 1;
    below = std::move(e);
  }
  u.modified = u.modified || u.saved_modified[level];
  u.work.level = level - 1;
}

void Detach(TQDB_ph& f, TqdbUser& u) {
  // A detach always completes: a placeholder that cannot be released is left
  // to the next compaction rather than keeping the user (and its lock) alive.
  while (u.work.level > 0) {
    try {
      AbortLevel(f, u);
    } catch (...) {
    }
  }
  if (f.lock_holder == u.number) {
    f.lock_holder = -1;
    f.lock_event().notify_all();
  }
  for (auto it = f.users.begin(); it != f.users.end(); ++it)
    if (it->get() == &u) {
      f.users.erase(it);
      break;
    }
}

}  // namespace

// ---------------------------------------------------------------- open / close

KernelHandles KernelOpen(const std::string& file_name) {
  TQDBKernel& k = Kernel();
  uint32_t one_shot;
  {
    std::lock_guard<std::recursive_mutex> g(k.mu);
    one_shot = k.next_open_options;
    k.next_open_options = 0;
  }
  struct stat st;
  bool exists = ::stat(file_name.c_str(), &st) == 0;
  for (;;) {
    // Find the open file with this identity, or a new slot for it.
    int db = -1;
    std::shared_ptr<TQDB_ph> f;
    {
      std::lock_guard<std::recursive_mutex> g(k.mu);
      // A slot whose file is still being opened by another thread matches
      // too: this caller then waits for that open on the file's lock.
      for (size_t i = 0; exists && i < k.files.size(); ++i) {
        const FileSlot& slot = k.files[i];
        if (slot.file && slot.device == st.st_dev && slot.inode == st.st_ino) {
          db = int(i);
          f = slot.file;
          break;
        }
      }
      if (!f) {
        f = std::make_shared<TQDB_ph>(file_name, k.default_options);
        k.files.push_back(FileSlot{f, false, exists ? st.st_dev : 0, exists ? st.st_ino : 0});
        FilesChanged(k);
        db = int(k.files.size() - 1);
      }
    }
    std::unique_lock<std::recursive_mutex> fl(f->mutex());
    {
      // A last user may have closed the file between the look-up and now.
      std::lock_guard<std::recursive_mutex> g(k.mu);
      if (k.files[size_t(db)].file != f) continue;
    }
    f->SetOptions(f->Options() | one_shot);
    if (!f->IsOpen()) {
      std::string error;
      bool ok = false;
      try {
        ok = f->Open(true);
        if (!ok) error = file_name + ": unsupported database version";
      } catch (const std::exception& e) {
        error = e.what();
      }
      std::lock_guard<std::recursive_mutex> g(k.mu);
      if (!ok) {
        k.last_open_error = error;
        k.files[size_t(db)] = FileSlot{};
        FilesChanged(k);
        return {};
      }
      k.files[size_t(db)] = FileSlot{f, true, f->device, f->inode};
      FilesChanged(k);
    }
    if ((f->Options() & kOptSingleUser) && !f->users.empty()) {
      std::lock_guard<std::recursive_mutex> g(k.mu);
      k.last_open_error = file_name + ": opened by another user in single-user mode";
      return {};
    }
    auto u = std::make_unique<TqdbUser>();
    u->number = NextUserNumber();
    int user = u->number;
    f->users.push_back(std::move(u));
    bool need_relations = !f->Relations();
    fl.unlock();
    // The schema is read through ordinary kernel calls, with no lock held.
    if (need_relations) {
      if (ClassRelationBuilder builder = Builder()) {
        std::unique_ptr<ClassRelations> rel;
        try {
          rel = builder(db, user);
        } catch (...) {
        }
        std::lock_guard<std::recursive_mutex> g(f->mutex());
        if (rel && !f->Relations()) f->SetRelations(std::move(rel));
      }
    }
    return {db, user};
  }
}

std::string KernelLastOpenError() {
  TQDBKernel& k = Kernel();
  std::lock_guard<std::recursive_mutex> g(k.mu);
  return k.last_open_error;
}

void KernelClose(int db, int user) {
  FileCall c(db, user);
  if (!c) return;
  Detach(c.f(), c.u());
  if (!c.f().users.empty()) return;
  c.f().Close();
  // The slot is emptied while the file's lock is still held, so nobody can
  // join the closed file in between.
  TQDBKernel& k = Kernel();
  std::lock_guard<std::recursive_mutex> g(k.mu);
  if (size_t(db) < k.files.size() && k.files[size_t(db)].file == c.ptr()) {
    k.files[size_t(db)] = FileSlot{};
    FilesChanged(k);
  }
}

bool KernelSave(int db, int user) {
  FileCall c(db, user);
  if (!c) return false;
  if (!c.f().Save())
    throw TqdbException("Error " + std::to_string(c.f().LastError()) + " while data base saving");
  return true;
}

void KernelReleaseMappedPages(int db, int user) {
  FileCall c(db, user);
  if (c) c.f().ReleaseMappedPages();
}

bool KernelRollback(int db, int user) {
  FileCall c(db, user);
  if (!c) return false;
  // Rolling the file back under another user's open transaction would hand
  // its placeholder cells to others: refused. The caller's own levels are
  // aborted first.
  for (auto& other : c.f().users)
    if (other.get() != &c.u() && other->work.level > 0) return false;
  while (c.u().work.level > 0) AbortLevel(c.f(), c.u());
  return c.f().Rollback();
}

void KernelRebuildRelations(int db, int user) {
  // Built outside the file's lock, through ordinary kernel calls, as at open.
  ClassRelationBuilder builder = Builder();
  if (!builder) return;
  std::unique_ptr<ClassRelations> rel = builder(db, user);
  if (std::shared_ptr<TQDB_ph> f = FileOf(db); f && rel) {
    std::lock_guard<std::recursive_mutex> g(f->mutex());
    f->SetRelations(std::move(rel));
  }
}

bool KernelCopyTo(int db, int user, const std::string& target) {
  bool ok;
  {
    FileCall c(db, user);
    if (!c) return false;
    ok = c.f().CopyTo(target);
  }
  KernelRebuildRelations(db, user);
  return ok;
}

bool KernelCreateFile(const std::string& file_name, uint32_t pages, const std::string& access_word,
                      bool durable) {
  TQDBKernel& k = Kernel();
  uint8_t version;
  uint32_t options;
  {
    std::lock_guard<std::recursive_mutex> g(k.mu);
    version = k.next_version;
    k.next_version = 0;
    options = k.default_options;
  }
  return TQDB_ph::CreateNewFile(file_name, version, pages, access_word, options, durable);
}

KernelErrorInfo KernelLastError(int db, int user) {
  FileCall c(db, user);
  if (!c) return {};
  KernelErrorInfo e{c.f().LastError(), c.f().LastErrorOid()};
  c.f().ResetLastError();
  return e;
}

// ---------------------------------------------------------------- elements

KernelTypeInfo KernelElementInfo(int db, int user, Oid oid) {
  FileCall c(db, user);
  if (!c) return {};
  return Guarded(c, KernelTypeInfo{}, [&] {
    KernelTypeInfo r;
    if (TTempObj* e = c.u().work.Latest(oid, c.u().work.level)) {
      r.type = e->kind == TTempObj::kDeleted ? uint8_t(kTypeDeleted) : e->type;
      r.cls = e->kind == TTempObj::kDeleted ? 0 : e->cls;
    } else {
      ElementInfo info = c.f().Info(user, oid);
      r.type = info.type;
      r.cls = info.cls;
    }
    if (r.type != kTypeObject && r.type != kTypeExpression) r.cls = 0;
    return r;
  });
}

uint32_t KernelElementSize(int db, int user, Oid oid) {
  FileCall c(db, user);
  if (!c) return 0;
  return Guarded(c, uint32_t{0}, [&]() -> uint32_t {
    if (TTempObj* e = c.u().work.Latest(oid, c.u().work.level))
      return e->kind == TTempObj::kDeleted ? 0 : uint32_t(e->data.size());
    return c.f().Info(user, oid).length;
  });
}

bool KernelRead(int db, int user, Oid oid, int type, int cls, void* buffer, size_t size) {
  FileCall c(db, user);
  if (!c) return false;
  return Guarded(c, false, [&] {
    TQDB_ph& f = c.f();
    uint8_t* out = static_cast<uint8_t*>(buffer);
    TTempObj* e = c.u().in_transaction && oid ? c.u().work.Latest(oid, c.u().work.level) : nullptr;
    if (!e) return f.ReadElement(user, oid, size, out, cls, type);
    if (!CheckEntry(f, *e, oid, cls, type)) return false;
    size_t n = std::min(size, e->data.size());
    if (n) std::memcpy(out, e->data.data(), n);
    if (size > n) std::memset(out + n, 0, size - n);
    return true;
  });
}

bool KernelReadOfType(int db, int user, Oid oid, int type, void* buffer, size_t size) {
  FileCall c(db, user);
  if (!c) return false;
  return Guarded(c, false, [&] {
    TQDB_ph& f = c.f();
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (TTempObj* e = oid ? c.u().work.Latest(oid, c.u().work.level) : nullptr) {
      if (e->kind == TTempObj::kDeleted || e->type != type) return false;
      const size_t n = std::min(size, e->data.size());
      if (n) std::memcpy(out, e->data.data(), n);
      if (size > n) std::memset(out + n, 0, size - n);
      return true;
    }
    if (f.Info(user, oid).type != type) return false;
    return f.ReadElement(user, oid, size, out, 0, type);
  });
}

bool KernelReadPayload(int db, int user, Oid oid, int type, int cls, std::string& out) {
  FileCall c(db, user);
  if (!c) return false;
  return Guarded(c, false, [&] {
    TQDB_ph& f = c.f();
    TTempObj* e = c.u().in_transaction && oid ? c.u().work.Latest(oid, c.u().work.level) : nullptr;
    if (!e) return f.ReadPayload(user, oid, cls, type, out);
    if (!CheckEntry(f, *e, oid, cls, type)) return false;
    out = e->data;
    return true;
  });
}

bool KernelRewrite(int db, int user, Oid oid, int type, int cls, size_t length, const void* data) {
  FileCall c(db, user);
  if (!c) return false;
  return Guarded(c, false, [&] {
    TQDB_ph& f = c.f();
    TqdbUser& u = c.u();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!u.in_transaction) {
      bool ok = f.RewriteElement(user, oid, bytes, length, cls, type);
      if (ok) u.modified = true;
      return ok;
    }
    if (f.ReadOnly()) FailAt(f, oid, 83);
    if (length > kMaxPayload) FailAt(f, oid, 59);
    int level = u.work.level;
    TTempObj* base = u.work.Latest(oid, level);
    if (base) {
      if (!CheckEntry(f, *base, oid, cls, type)) return false;
    } else {
      f.SetOidInWork(oid);
      if (!f.CheckAccess(oid, cls, type)) return false;
    }
    std::string payload(reinterpret_cast<const char*>(bytes), length);
    int keep_cls = cls;
    uint8_t stored_type = base ? base->type : f.Info(user, oid).type;
    uint8_t stored_cls = base ? base->cls : f.Info(user, oid).cls;
    if (type == kTypeObject && stored_type == kTypeObject && stored_cls != cls && f.ClassesRelated(cls, stored_cls)) {
      // Written through a related class: the leading bytes are replaced and
      // the object stays of its own class.
      Current cur = base ? Current{base->data, base->type, base->cls} : CurrentOf(f, u, oid);
      std::string merged = cur.data;
      if (merged.size() < length) merged.resize(length);
      if (length) std::memcpy(merged.data(), bytes, length);
      payload.swap(merged);
      keep_cls = cur.cls;
    }
    if (TTempObj* at = u.work.AtLevel(oid, level)) {
      at->data.swap(payload);
      at->type = uint8_t(type);
      at->cls = uint8_t(keep_cls);
    } else {
      auto e = std::make_unique<TTempObj>();
      e->kind = TTempObj::kModified;
      e->oid = oid;
      e->type = uint8_t(type);
      e->cls = uint8_t(keep_cls);
      e->data.swap(payload);
      e->level = level;
      u.work.Put(std::move(e));
    }
    u.modified = true;
    f.SetOidInWork(kNullOid);
    return true;
  });
}

Oid KernelCreate(int db, int user, const void* data, int type, int cls, size_t length) {
  FileCall c(db, user);
  if (!c) return kNullOid;
  return Guarded(c, kNullOid, [&] {
    TQDB_ph& f = c.f();
    TqdbUser& u = c.u();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (!u.in_transaction) {
      Oid oid = f.CreateElement(user, bytes, length, cls, type);
      u.modified = true;
      return oid;
    }
    if (length > kMaxPayload) FailAt(f, kNullOid, 59);
    // The placeholder gives the OID now; the element is written at commit.
    Oid oid = f.CreateElement(user, nullptr, 0, 0, kTypePlaceholder);
    auto e = std::make_unique<TTempObj>();
    e->kind = TTempObj::kCreated;
    e->oid = oid;
    e->type = uint8_t(type);
    e->cls = uint8_t(cls);
    e->data.assign(reinterpret_cast<const char*>(bytes), length);
    e->level = u.work.level;
    e->owns_placeholder = true;
    u.work.Put(std::move(e));
    u.modified = true;
    return oid;
  });
}

bool KernelDelete(int db, int user, Oid oid, int type, int cls) {
  FileCall c(db, user);
  if (!c) return false;
  return Guarded(c, false, [&] {
    TQDB_ph& f = c.f();
    TqdbUser& u = c.u();
    if (!u.in_transaction) {
      bool ok = f.DeleteElement(user, oid, cls, type);
      if (ok) u.modified = true;
      return ok;
    }
    if (f.ReadOnly()) FailAt(f, oid, 83);
    int level = u.work.level;
    TTempObj* base = u.work.Latest(oid, level);
    if (base) {
      if (base->kind == TTempObj::kDeleted) return true;
      if (!CheckEntry(f, *base, oid, cls, type)) return false;
    } else {
      f.SetOidInWork(oid);
      ElementInfo info = f.Info(user, oid);
      if (info.type == kTypeInvalid) FailAt(f, oid, 54);
      if (info.type == kTypeDeleted) return true;
      if (info.type == kTypeFree) FailAt(f, oid, 53);
      if (!f.CheckAccess(oid, cls, type)) return false;
    }
    if (TTempObj* at = u.work.AtLevel(oid, level)) {
      at->kind = TTempObj::kDeleted;
    } else {
      Current cur = base ? Current{base->data, base->type, base->cls} : CurrentOf(f, u, oid);
      auto e = std::make_unique<TTempObj>();
      e->kind = TTempObj::kDeleted;
      e->oid = oid;
      e->type = cur.type;
      e->cls = cur.cls;
      e->data.swap(cur.data);
      e->level = level;
      u.work.Put(std::move(e));
    }
    u.modified = true;
    f.SetOidInWork(kNullOid);
    return true;
  });
}

// ---------------------------------------------------------------- header and state

void KernelSetAccessWord(int db, int user, const std::string& word) {
  FileCall c(db, user);
  if (c) c.f().SetAccessWord(word);
}

void KernelSetDurable(int db, int user, bool durable) {
  FileCall c(db, user);
  if (c) c.f().SetDurable(durable);
}

std::string KernelGetAccessWord(int db, int user) {
  FileCall c(db, user);
  return c ? c.f().AccessWord() : std::string();
}

bool KernelAccessWordFlag(int db, int user) {
  FileCall c(db, user);
  return c && (c.f().DbFlags() & kDbFlagEnciphered);
}

bool KernelIsModified(int db, int user) {
  FileCall c(db, user);
  if (!c) return false;
  return c.u().in_transaction ? c.u().saved_modified[1] : c.u().modified;
}

#define ZLT_HEADER_FIELD(Name)                        \
  Oid KernelGet##Name(int db, int user) {             \
    FileCall c(db, user);                             \
    return c ? c.f().Name() : kNullOid;               \
  }                                                   \
  void KernelSet##Name(int db, int user, Oid oid) {   \
    FileCall c(db, user);                             \
    if (!c) return;                                   \
    c.f().Set##Name(oid);                             \
    c.u().modified = true;                            \
  }
ZLT_HEADER_FIELD(RootList)
ZLT_HEADER_FIELD(Project)
ZLT_HEADER_FIELD(Signature)
#undef ZLT_HEADER_FIELD

int KernelBeginLevel(int db, int user) {
  FileCall c(db, user);
  if (!c) return -1;
  TqdbUser& u = c.u();
  if (u.work.level >= kMaxTransactionLevel) FailAt(c.f(), kNullOid, 60);
  u.in_transaction = true;
  u.work.level += 1;
  u.saved_modified[u.work.level] = u.modified;
  u.modified = false;
  return u.work.level;
}

int KernelCommitLevel(int db, int user) {
  FileCall c(db, user);
  if (!c) return -1;
  int level = c.u().work.level;
  if (level == 0) FailAt(c.f(), kNullOid, 60);
  CommitLevel(c.f(), c.u());
  return level;
}

int KernelAbortLevel(int db, int user) {
  FileCall c(db, user);
  if (!c) return -1;
  int level = c.u().work.level;
  if (level == 0) FailAt(c.f(), kNullOid, 60);
  AbortLevel(c.f(), c.u());
  return level;
}

int KernelTransactionLevel(int db, int user) {
  FileCall c(db, user);
  return c ? c.u().work.level : -1;
}

void KernelLock(int db, int user) {
  FileCall c(db, user);
  if (c) c.f().lock_holder = user;
}

void KernelUnlock(int db, int user) {
  FileCall c(db, user);
  if (!c || c.f().lock_holder != user) return;
  c.f().lock_holder = -1;
  c.f().lock_event().notify_all();
}

void KernelSetOptions(int db, int user, uint32_t mask, bool on) {
  if (db == -1) {
    TQDBKernel& k = Kernel();
    std::lock_guard<std::recursive_mutex> g(k.mu);
    if (user != -1)
      k.next_open_options = mask;
    else
      k.default_options = on ? (k.default_options | mask) : (k.default_options & ~mask);
    return;
  }
  FileCall c(db, user);
  if (!c) return;
  uint32_t o = c.f().Options();
  c.f().SetOptions(on ? (o | mask) : (o & ~mask));
}

uint32_t KernelGetOptions(int db, int user) {
  if (db == -1) {
    TQDBKernel& k = Kernel();
    std::lock_guard<std::recursive_mutex> g(k.mu);
    return k.default_options;
  }
  FileCall c(db, user);
  return c ? c.f().Options() : 0;
}

uint64_t KernelPageCount(int db, int user) {
  FileCall c(db, user);
  return c ? c.f().PageCount() : 0;
}

int KernelGetVersion(int db, int user) {
  FileCall c(db, user);
  return c ? c.f().Version() : -1;
}

void KernelSetVersion(int db, int user, uint8_t version) {
  if (db == -1) {
    TQDBKernel& k = Kernel();
    std::lock_guard<std::recursive_mutex> g(k.mu);
    k.next_version = version;
    return;
  }
  FileCall c(db, user);
  if (!c) return;
  c.f().SetVersion(version);
  c.u().modified = true;
}

bool KernelReadRawPage(int db, int user, uint32_t page, void* out) {
  FileCall c(db, user);
  return c && c.f().CopyPageBytes(page, static_cast<uint8_t*>(out));
}

bool KernelReadRawCell(int db, int user, Oid oid, void* out) {
  FileCall c(db, user);
  return c && c.f().CopyCellBytes(oid, static_cast<uint8_t*>(out));
}

bool KernelWriteRefused(int db, int user) {
  FileCall c(db, user);
  return c && c.f().WriteRefusedAtOpen();
}

bool KernelHoldsLock(int db, int user) {
  FileCall c(db, user);
  return c && c.f().lock_holder == user;
}

bool KernelFileIsOpen(const std::string& file_name) {
  struct stat st;
  if (::stat(file_name.c_str(), &st) != 0) return false;
  TQDBKernel& k = Kernel();
  std::lock_guard<std::recursive_mutex> g(k.mu);
  for (const FileSlot& slot : k.files)
    if (slot.file && slot.device == st.st_dev && slot.inode == st.st_ino) return true;
  return false;
}

void SetClassRelationBuilder(ClassRelationBuilder builder) {
  TQDBKernel& k = Kernel();
  std::lock_guard<std::recursive_mutex> g(k.mu);
  k.builder = std::move(builder);
}

// ---------------------------------------------------------------- bulk access

KernelBulkAccess::KernelBulkAccess(int db, int user) : user_number_(user) {
  file_ = FileOf(db);
  if (!file_) throw TqdbException("No open database with the handle " + std::to_string(db));
  lock_ = std::unique_lock<std::recursive_mutex>(file_->mutex(), std::defer_lock);
  Lock();
}

KernelBulkAccess::~KernelBulkAccess() = default;

void KernelBulkAccess::Lock() {
  if (lock_.owns_lock()) return;
  lock_.lock();
  TQDB_ph& f = *file_;
  f.lock_event().wait(lock_, [&] { return f.lock_holder == -1 || f.lock_holder == user_number_; });
  if (!f.IsOpen() || !(user_ = FindUser(f, user_number_))) {
    lock_.unlock();
    throw TqdbException(f.FileName() + ": the database was closed during a bulk access");
  }
  f.last_user = user_number_;
}

void KernelBulkAccess::Unlock() {
  if (!lock_.owns_lock()) return;
  // The user may be gone when the lock is taken again.
  user_ = nullptr;
  lock_.unlock();
}

TQDB_ph& KernelBulkAccess::File() {
  if (!user_) throw TqdbException(file_->FileName() + ": bulk access while unlocked");
  // A level's workspace would be bypassed: the direct path is only for a
  // user whose reads and writes go to the file anyway.
  if (user_->work.level > 0) FailAt(*file_, kNullOid, 60);
  return *file_;
}

KernelElementFacts KernelBulkAccess::Info(Oid oid) {
  ElementInfo info = File().Info(user_number_, oid);
  KernelElementFacts facts;
  facts.type = info.type;
  facts.cls = (info.type == kTypeObject || info.type == kTypeExpression) ? info.cls : 0;
  facts.length = info.length;
  return facts;
}

bool KernelBulkAccess::Read(Oid oid, int type, int cls, void* buffer, size_t size) {
  return File().ReadElement(user_number_, oid, size, static_cast<uint8_t*>(buffer), cls, type);
}

bool KernelBulkAccess::ReadPayload(Oid oid, int type, int cls, std::string& out) {
  return File().ReadPayload(user_number_, oid, cls, type, out);
}

Oid KernelBulkAccess::Create(const void* data, int type, int cls, size_t length) {
  TQDB_ph& f = File();
  Oid oid = f.CreateElement(user_number_, static_cast<const uint8_t*>(data), length, cls, type);
  user_->modified = true;
  return oid;
}

bool KernelBulkAccess::Rewrite(Oid oid, int type, int cls, size_t length, const void* data) {
  TQDB_ph& f = File();
  bool ok = f.RewriteElement(user_number_, oid, static_cast<const uint8_t*>(data), length, cls, type);
  if (ok) user_->modified = true;
  return ok;
}

uint64_t KernelBulkAccess::PageCount() { return File().PageCount(); }

void KernelBulkAccess::ReleaseMappedPages() { File().ReleaseMappedPages(); }

}  // namespace zlt

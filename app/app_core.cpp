/*
 * Owns the one database a program works on and the process-wide settings around it. The
 * constructor claims the single core slot, then installs the hook, the external-reference resolver
 * and the schema relations. Every open goes through Adopt, which drops the current database before
 * opening a fresh object with OpenDatabase.
 */
#include "app/app_core.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/d_database.h"
#include "engine/engine_hook.h"
#include "engine/file_format.h"
#include "engine/qdb_kernel.h"
#include "engine/schema.h"
#include "query/sql_external.h"
#include "tvdata/tv_base.h"
#include "tvdata/tv_template.h"

namespace zlt {

namespace {
// The process's core, while there is one.
std::atomic<AppCore*> g_core{nullptr};
}  // namespace

// The previous hook is read before any change, and the slot is claimed before SetEngineHook, so a
// second core throws while the first one's hook is still installed.
AppCore::AppCore(EngineHook* hook) : previous_hook_(&GetEngineHook()) {
  AppCore* none = nullptr;
  if (!g_core.compare_exchange_strong(none, this)) throw std::logic_error("AppCore: one per process at a time");
  SetEngineHook(hook);
  InstallSqlExternalResolver();
  InstallSchemaRelations();
}

// The database goes first, while the program's hook is still installed; the slot is freed last, so
// a new core can be made only once everything is restored.
AppCore::~AppCore() {
  Release();
  fixed_now_.reset();
  SetEngineHook(previous_hook_);
  g_core = nullptr;
}

void AppCore::SetNow(TDateTime now) {
  // A pin that is already in place takes the new time in place rather than being replaced.
  if (fixed_now_)
    fixed_now_->Set(now);
  else
    fixed_now_.emplace(now);
}

void AppCore::UseSystemClock() { fixed_now_.reset(); }

void AppCore::CreateTvFile(const std::string& path, bool overwrite) { WriteTvTemplate(path, overwrite); }

bool AppCore::OpenDatabase(d_Database& db, const std::string& path, DbAccess access, const std::string& word,
                           const std::string& external_folders) {
  if (!external_folders.empty()) db.SetExternalFolders(external_folders);
  const bool read_only = access == DbAccess::kReadOnly;
  // The kernel's read-only option holds for the next open only.
  if (read_only) KernelSetOptions(-1, 0, qdbfmt::kOptReadOnly, true);
  if (!db.OpenFile(path, word)) return false;
  if (read_only) db.SetReadOnlyMode(true);
  return true;
}

bool AppCore::Adopt(std::unique_ptr<d_Database> db, TTVBase* tv, const std::string& path, DbAccess access,
                    const std::string& word) {
  // Release runs first, so the previous database is closed without saving even when this open is
  // refused; on refusal the new object is destroyed when db leaves scope.
  Release();
  open_error_.clear();
  if (!OpenDatabase(*db, path, access, word, external_folders_)) {
    open_error_ = KernelLastOpenError();
    return false;
  }
  db_ = std::move(db);
  tv_ = tv;
  access_ = access;
  return true;
}

bool AppCore::OpenTv(const std::string& path, DbAccess access, const std::string& word) {
  auto tv = std::make_unique<TTVBase>();
  TTVBase* raw = tv.get();
  return Adopt(std::move(tv), raw, path, access, word);
}

bool AppCore::OpenOrCreateTv(const std::string& path, DbAccess access) {
  struct stat st;
  // Only a missing file is created; any other stat failure is left for the open to report.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) CreateTvFile(path, false);
  return OpenTv(path, access);
}

bool AppCore::OpenAny(const std::string& path, DbAccess access, const std::string& word) {
  return Adopt(std::make_unique<d_Database>(), nullptr, path, access, word);
}

bool AppCore::OpenTvOrAny(const std::string& path, DbAccess access, const std::string& word) {
  try {
    if (OpenTv(path, access, word)) return true;
  } catch (const std::exception&) {
    // Not a TV database: opened as any database below.
  }
  return OpenAny(path, access, word);
}

bool AppCore::IsOpen() const { return db_ != nullptr && db_->IsOpen(); }

d_Database& AppCore::db() {
  if (!IsOpen()) throw std::logic_error("AppCore: no database is open");
  return *db_;
}

TTVBase& AppCore::tv() {
  if (!IsTv()) throw std::logic_error("AppCore: no TV database is open");
  return *tv_;
}

void AppCore::Close() {
  if (IsOpen()) db_->CloseFile(access_ == DbAccess::kWritable);
}

void AppCore::CloseWithoutSaving() {
  if (IsOpen()) db_->CloseFile(false);
}

void AppCore::Release() {
  // d_Database's destructor closes an open file without saving.
  tv_ = nullptr;
  db_.reset();
  access_ = DbAccess::kReadOnly;
}

}  // namespace zlt

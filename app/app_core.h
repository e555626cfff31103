#pragma once
// AppCore: what every program of the system sets up before it touches a
// database, and the database it then works on. A program makes one, opens
// its database through it and leaves the rest (views, updates, tools) to
// work on db() or tv().
//
// Making the core installs, for the whole process:
//   - the engine hook the program passes (null: the default hook, which
//     writes the engine's messages to stderr);
//   - the SQL runner of external references (query/sql_external.h), so that
//     the references of a database opened through the core are resolved at
//     open; it stays installed after the core ends (it holds no state);
//   - the class-relation builder of the schema layer (engine/schema.h; the
//     engine also installs it again at every d_Database open, this covers
//     the kernel-level opens of the process).
// The clock (base/clock.h) is the system's unless SetNow pins it.
//
// Opening. Read-only opens tell the kernel so for that open (nothing is
// ever written to the file, not even a rollback) and put the database in
// read-only mode, so writes raise TqdbAccessExc. Writable opens are the
// engine's ordinary open (a file whose owner write bit is clear still opens
// in read-only mode). A database already open in the core is first closed
// without saving. An open returns false when the kernel refuses the file
// (missing, locked, not a database): open_error() then holds the kernel's
// reason, possibly empty. Errors the engine raises while opening pass
// through; OpenTv also raises qdb_Error "Error number: 81" for a database of
// another schema signature and TvStartWorkError when the guide's roots
// cannot be bound (the file is closed again first, nothing written).
//
// Closing. Close() saves a database opened writable (a failed save raises
// TqdbException) and closes it; CloseWithoutSaving() rolls back what was not
// saved. The destructor closes without saving, then puts back the engine
// hook that was installed before the core and lets go of a pinned clock.
//
// Ownership: the core owns the database object it opened. References from
// db() and tv() stay valid (to a closed database after a close) until the
// next open or the core's end, so objects made on the database may outlive
// a close. The caller keeps the hook alive for the core's lifetime.
//
// Threading: one core per process at a time, since the hook, the runner and
// the clock are process-wide: making a second while one lives raises
// std::logic_error. A program that needs more databases open at once opens
// them with OpenDatabase. The core itself is not thread-safe: make, open,
// close and end it on one thread. The database it hands out follows
// d_Database's own contract (engine/d_database.h).

#include <memory>
#include <optional>
#include <string>

#include "base/clock.h"
#include "base/datetime.h"
#include "tvdata/tv_settings.h"

namespace zlt {

class EngineHook;
class TTVBase;
class d_Database;

enum class DbAccess { kReadOnly, kWritable };

class AppCore {
 public:
  explicit AppCore(EngineHook* hook = nullptr);
  ~AppCore();
  AppCore(const AppCore&) = delete;
  AppCore& operator=(const AppCore&) = delete;

  // Pins Now() for the whole process to `now` (a program's --now, a test's
  // fixed time) until UseSystemClock or the core's end.
  void SetNow(TDateTime now);
  void UseSystemClock();

  // Writes the compiled-in template (tvdata/tv_template.h), the database a
  // new installation starts with, to `path`. Raises std::runtime_error
  // "<path>: file exists" when the file exists and `overwrite` is false,
  // and std::runtime_error with the system's reason for other failures.
  static void CreateTvFile(const std::string& path, bool overwrite);

  // ';'-separated folders where the external references of the databases
  // opened from now on find the databases they name
  // (d_Database::SetExternalFolders); none until set.
  void SetExternalFolders(const std::string& folders) { external_folders_ = folders; }

  // The guide's database (TTVBase); `word` is the access word (CP1251).
  bool OpenTv(const std::string& path, DbAccess access = DbAccess::kWritable,
              const std::string& word = std::string(kTvAccessWord));
  // The same, first writing the template when no file is at `path` (a
  // failed write raises as CreateTvFile).
  bool OpenOrCreateTv(const std::string& path, DbAccess access = DbAccess::kWritable);
  // Any database of the engine, without the TV roots (a plain d_Database).
  bool OpenAny(const std::string& path, DbAccess access, const std::string& word);
  // As a TV database when it opens as one, else as any database: whatever
  // refused the TV open (error 81, TvStartWorkError, a refused file) is set
  // aside, and the second open returns and raises on its own.
  bool OpenTvOrAny(const std::string& path, DbAccess access, const std::string& word);

  // The opening rules above applied to a database object the caller owns
  // (one that must live elsewhere, such as an import's TTVBase, or one of
  // several open at once); the core does not close it. Returns and raises
  // as the opens above; the reason of a refusal is KernelLastOpenError().
  static bool OpenDatabase(d_Database& db, const std::string& path, DbAccess access = DbAccess::kWritable,
                           const std::string& word = std::string(kTvAccessWord),
                           const std::string& external_folders = {});

  bool IsOpen() const;
  bool IsTv() const { return tv_ != nullptr && IsOpen(); }
  bool writable() const { return access_ == DbAccess::kWritable; }
  // Why the last refused open was refused (the kernel's text, CP1251).
  const std::string& open_error() const { return open_error_; }
  // The open database; std::logic_error when none is open (tv(): when the
  // open one is not a TV database).
  d_Database& db();
  TTVBase& tv();

  // Saves when opened writable, then closes; nothing when nothing is open.
  void Close();
  // Closes, rolling back to the last save.
  void CloseWithoutSaving();

 private:
  bool Adopt(std::unique_ptr<d_Database> db, TTVBase* tv, const std::string& path, DbAccess access,
             const std::string& word);
  // Closes without saving and lets go of the database object.
  void Release();

  EngineHook* previous_hook_;
  std::optional<ScopedFixedNow> fixed_now_;
  std::unique_ptr<d_Database> db_;
  TTVBase* tv_ = nullptr;  // db_ as a TTVBase, when it is one
  DbAccess access_ = DbAccess::kReadOnly;
  std::string external_folders_;
  std::string open_error_;
};

}  // namespace zlt

/*
 * Implements autosave for one open database. TqdbAutosave holds the settings and, while on, owns a
 * TqdbKeeper whose thread counts ticks and calls CopyNow when a copy is requested, or when the
 * period has passed and the database is modified. CopyNow saves the database to an exclusively
 * created scratch file, runs the enabled outside checkers on it, rotates the numbered copies and
 * renames the scratch file to <base>.1. A checker's error or a failed write ends the keeper
 * through Fatal, which asks the engine hook to close the application. State shared by the owning
 * thread and the keeper thread is held in atomics; the mutex and condition variable only serve
 * waking.
 */
#include "engine/keeper.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/cp1251.h"
#include "engine/access_cipher.h"
#include "engine/d_database.h"
#include "engine/engine_hook.h"
#include "engine/qdb_errors.h"

// Handed to posix_spawn so that each checker inherits this process's environment.
extern char** environ;

namespace zlt {

namespace {

namespace fs = std::filesystem;

#ifndef ZLT_CHECK_TOOL_KEY
#define ZLT_CHECK_TOOL_KEY 0
#endif

bool Exists(const std::string& path) {
  struct stat st;
  // Any successful stat counts, so a directory of that name also passes as existing.
  return ::stat(path.c_str(), &st) == 0;
}

// Each byte becomes two upper-case digits, high nibble first: byte 0xA5 gives "A5".
std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

}  // namespace

std::string CheckToolKey() {
  // Made at run time so that the key is not one string in the binary.
  unsigned long long n = static_cast<unsigned long long>(ZLT_CHECK_TOOL_KEY);
  std::string key;
  // The number is written in base 26, lowest digit first, and do-while gives at least one letter:
  // 27 gives 'b' (27 % 26 = 1), then 1 gives 'b', so the key is "bb".
  do {
    key.push_back(char('a' + n % 26));
    n /= 26;
  } while (n);
  return key;
}

std::string ProgramFolder() {
  std::error_code ec;
  // Linux-specific; when the link cannot be read, the current directory "." is used.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

TqdbKeeper::TqdbKeeper(d_Database& db, Options options)
    : db_(db),
      folder_(options.program_folder.empty() ? ProgramFolder() : options.program_folder),
      tick_(options.tick),
      use_check_tool_(options.use_check_tool),
      use_app_checker_(options.use_app_checker),
      period_minutes_(options.period_minutes),
      copies_(options.copies) {}

TqdbKeeper::~TqdbKeeper() {
  // Loop sees terminate_ at its next wake and breaks, so the join below returns.
  RequestTerminate();
  if (thread_.joinable()) thread_.join();
}

void TqdbKeeper::Start() {
  // A second Start while the thread exists does nothing; running_ is set before the thread starts,
  // so running() is already true on return.
  if (thread_.joinable()) return;
  running_ = true;
  thread_ = std::thread([this] { Loop(); });
}

void TqdbKeeper::RequestTerminate() {
  {
    // The flag is set under the mutex so that wait_for's predicate cannot miss it between its
    // check and its sleep.
    std::lock_guard<std::mutex> lock(mu_);
    terminate_ = true;
  }
  wake_.notify_all();
}

void TqdbKeeper::RequestCopy() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    copy_requested_ = true;
  }
  wake_.notify_all();
}

void TqdbKeeper::Loop() {
  // Counts in minutes, 1/60 per pass: with the default one-second tick and a period of 60, a timed
  // copy becomes due after 3600 passes. Every pass adds a tick, including one woken by a request.
  double minutes = 0;
  try {
    while (true) {
      {
        std::unique_lock<std::mutex> lock(mu_);
        wake_.wait_for(lock, tick_, [this] { return terminate_ || copy_requested_; });
      }
      minutes += 1.0 / 60;
      if (terminate_) break;
      // exchange clears the request, so one request gives one copy.
      bool copy = copy_requested_.exchange(false);
      // A database that is unchanged is not copied, and the counter keeps growing, so the copy
      // comes at the first tick after its next change.
      if (!copy && copies_ != 0 && minutes >= period_minutes_ && db_.IsOpen() && db_.ModifiedState()) copy = true;
      if (!copy) continue;
      // false comes only from a checker's error.
      if (!CopyNow()) {
        Fatal();
        break;
      }
      // The counter restarts only after a kept copy.
      minutes = 0;
    }
  } catch (const std::exception& e) {
    // A copy that could not be written.
    GetEngineHook().ShowMessage(db_.path(), e.what(), EngineMessageKind::Error);
    // Reached when CopyNow throws: the scratch name could not be made, SaveAs failed, or the final
    // rename failed.
    Fatal();
  }
  // Cleared on every exit path; TqdbAutosave::SetOn(false) polls it.
  running_ = false;
}

void TqdbKeeper::Fatal() {
  // The caption is chosen only by check_tool_failed_; an application checker error and a write
  // failure both get the second caption.
  const char* caption = check_tool_failed_ ? "Системный контроль обнаружил ошибку в БД"
                                           : "Прикладной контроль обнаружил ошибку в БД";
  GetEngineHook().RequestApplicationClose(Utf8ToCp1251(caption), Utf8ToCp1251("Приложение завершается"));
}

int TqdbKeeper::RunChecker(const std::string& program, const std::string& copy, bool check_tool_switches) {
  const std::string tool = folder_ + "/" + program;
  // Arguments go to the program one by one (no shell), so the path needs
  // no quoting here.
  std::vector<std::string> args = {tool, "/B", copy};
  if (db_.StringsEnciphered()) {
    args.push_back("/K");
    args.push_back(Hex(PrintableEncipher(db_.AccessWord(), CheckToolKey())));
  }
  if (check_tool_switches) {
    args.push_back("/SQDBS");
    args.push_back("/H");
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  // The nonzero result is an error number; it is shown with the whole command line. Returning -1
  // leaves the copy kept, because callers treat only exit code 1 as an error.
  int err = ::posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv.data(), environ);
  if (err != 0) {
    std::string line;
    for (size_t i = 0; i < args.size(); ++i) line += (i ? " " : "") + args[i];
    GetEngineHook().ShowMessage("Error: " + std::to_string(err), line, EngineMessageKind::Error);
    return -1;
  }
  int status = 0;
  // Retried on EINTR; any other waitpid failure gives -1.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  // A checker killed by a signal gives -1, not 1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool TqdbKeeper::CopyNow() {
  // Guards against a second CopyNow running at the same time, for example one from the owning
  // thread and one from the keeper: the second returns true without copying. Done clears the flag
  // on every exit, exceptions included.
  if (copying_.exchange(true)) return true;
  copy_requested_ = false;
  struct Done {
    std::atomic<bool>& flag;
    ~Done() { flag = false; }
  } done{copying_};

  const fs::path db_path(db_.path());
  const fs::path dir = db_path.parent_path().empty() ? fs::path(".") : db_path.parent_path();
  // The copy's name is made and taken in one step, so no other file is
  // overwritten and no other run takes it; it goes when it is not kept.
  std::string tmp = (dir / db_path.stem()).string() + ".autosave-XXXXXX.qdb";
  // The six X are replaced and the four-character ".qdb" suffix is kept. Only the name is reserved
  // here; SaveAs writes the contents.
  int fd = ::mkostemps(tmp.data(), 4, O_CLOEXEC);
  if (fd < 0) throw TqdbException("QDBase keeping to " + tmp + ": error " + std::to_string(errno & 0xFF));
  ::close(fd);
  // The undo files are removed even when the copy is kept; their names derive from the scratch
  // name, not from <base>.1.
  struct Scratch {
    const std::string& path;
    bool kept = false;
    ~Scratch() {
      if (!kept) ::unlink(path.c_str());
      // What a checker opening it may leave: the engine's undo file, and
      // one named with the extension replaced.
      ::unlink((path + ".und").c_str());
      ::unlink((path.substr(0, path.size() - 4) + ".und").c_str());
    }
  } scratch{tmp};
  GetEngineHook().BeginBusy(Utf8ToCp1251("Автосохранение БД"));
  const auto taken = fs::file_time_type::clock::now();
  // Reported before the copy is taken, so that a change made while it is
  // written marks the database again; a copy that is not kept takes the
  // report back.
  struct Reported {
    d_Database& db;
    const bool was_modified;
    bool kept = false;
    ~Reported() {
      if (!kept && was_modified) db.SetModifiedState(true);
    }
  } reported{db_, db_.ModifiedState()};
  // Cleared before SaveAs, so that a change made during the write sets the flag again.
  db_.SetModifiedState(false);
  try {
    db_.SaveAs(tmp);
  } catch (...) {
    GetEngineHook().EndBusy();
    throw;
  }
  GetEngineHook().EndBusy();

  // Only exit code 1 rejects the copy. The checking tool also gets /SQDBS /H.
  if (use_check_tool_ && RunChecker(kCheckTool, tmp, true) == 1) {
    check_tool_failed_ = true;
    return false;
  }
  if (use_app_checker_ && RunChecker(kAppChecker, tmp, false) == 1) {
    app_checker_failed_ = true;
    return false;
  }

  const std::string base = (dir / db_path.stem()).string();
  std::error_code ec;
  // The count is capped at 999. With 3 copies: .3 is removed and .2 becomes .3, then .1 becomes
  // .2, then .1 is removed. With 0 or fewer copies (a requested copy), nothing rotates and the
  // rename below replaces any existing .1.
  for (int k = std::min(int(copies_), 999); k >= 1; --k) {
    const std::string to = base + "." + std::to_string(k);
    fs::remove(to, ec);
    const std::string from = k == 1 ? std::string() : base + "." + std::to_string(k - 1);
    if (!from.empty() && Exists(from)) fs::rename(from, to, ec);
  }
  // If this throws, Scratch deletes the copy and Reported restores the modified flag.
  fs::rename(tmp, base + ".1");  // raises: the copy is lost otherwise
  scratch.kept = true;
  // Errors are ignored; the copy keeps the write time on failure.
  fs::last_write_time(base + ".1", taken, ec);
  reported.kept = true;
  ++copies_made_;
  return true;
}

void TqdbAutosave::SetOn(bool on) {
  if (on) {
    // Turning on while already on does nothing; a new keeper takes the stored settings.
    if (keeper_) return;
    TqdbKeeper::Options o;
    o.program_folder = folder_;
    o.use_check_tool = use_check_tool_;
    o.use_app_checker = use_app_checker_;
    o.period_minutes = period_minutes_;
    o.copies = copies_;
    o.tick = tick_;
    keeper_ = std::make_unique<TqdbKeeper>(db_, o);
    keeper_->Start();
    return;
  }
  if (!keeper_) return;
  keeper_->RequestTerminate();
  while (keeper_->running()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  keeper_.reset();
}

void TqdbAutosave::SetPeriod(int minutes, int copies) {
  period_minutes_ = minutes;
  copies_ = copies;
  // The live keeper's fields are atomic, so its thread sees the new values at its next tick.
  if (keeper_) keeper_->SetPeriod(minutes, copies);
}

void TqdbAutosave::SetUseCheckTool(bool on) {
  const std::string folder = folder_.empty() ? ProgramFolder() : folder_;
  // Only switching on checks for the file; switching off never throws.
  if (on && !Exists(folder + "/" + kCheckTool)) throw qdb_Error("Settings error: check.exe not found", 0);
  use_check_tool_ = on;
  if (keeper_) keeper_->SetUseCheckTool(on);
}

void TqdbAutosave::SetUseAppChecker(bool on) {
  const std::string folder = folder_.empty() ? ProgramFolder() : folder_;
  if (on && !Exists(folder + "/" + kAppChecker)) throw qdb_Error("Settings error: app_ckr.exe not found", 0);
  use_app_checker_ = on;
  if (keeper_) keeper_->SetUseAppChecker(on);
}

}  // namespace zlt

#pragma once
// Autosave: rotating, optionally checked backup copies of an open database,
// written by a thread of their own (TqdbKeeper).
//
// Settings (TqdbAutosave, one per database): on/off, the period in minutes
// (60), the number of numbered copies kept (3; 0 disables the timed copy),
// and whether the two outside checking programs inspect each copy. They
// live in the program's folder: "check.exe" (the checking tool) and
// "app_chkr.exe" (the application checker); switching one on without its
// file raises qdb_Error "Settings error: check.exe not found" /
// "Settings error: app_ckr.exe not found".
//
// One copy: the database's current state is written page by page to a
// scratch file beside it, "<base>.autosave-XXXXXX.qdb" (XXXXXX random, the
// name created exclusively, so that no other file and no other run is
// touched; the database itself is not saved); each checker on
// runs as  <tool> /B <copy> [/K <word>] [/SQDBS /H]  and is waited for — an
// exit code of 1 means it found an error; <word> is the access word
// enciphered with the printable cipher under the tools' key, as upper-case
// hexadecimal, given only when the database enciphers its texts. Then the
// copies rotate: <base>.n is deleted, <base>.(k-1) becomes <base>.k for k
// from n down to 1, and the scratch file becomes <base>.1 with the time the
// copy was taken. A copy that is not kept is deleted, and so are the undo
// files a checker may have left beside it. A checker that cannot be started is
// shown through the engine hook and ignored; a checker's error, or a copy
// that cannot be written, ends the keeper through the fatal path: the hook
// is told the application must close.
//
// The timer: once a period has passed, the keeper copies when the
// database's modified state (d_Database::ModifiedState) is set. Taking a
// copy reports the database as not modified; a copy that is not kept (a
// checker's error, a failed write) takes that report back. So an unchanged
// database is copied once, and again only after its next change.
//
// Thread-safety: the settings belong to the thread that owns the database;
// the keeper reads and reports the database's modified state and copies
// through the kernel, which serialises it with every other call.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace zlt {

class d_Database;

// The names of the outside checking programs.
inline constexpr char kCheckTool[] = "check.exe";
inline constexpr char kAppChecker[] = "app_chkr.exe";

// The key the access word is enciphered with for the checking programs,
// made at run time from the build setting ZLT_CHECK_TOOL_KEY (a number).
std::string CheckToolKey();

// The folder of the running program (where the checking programs live).
std::string ProgramFolder();

class TqdbKeeper {
 public:
  struct Options {
    std::string program_folder;  // empty: ProgramFolder()
    bool use_check_tool = false;
    bool use_app_checker = false;
    int period_minutes = 60;
    int copies = 3;
    // The length of one tick of the minute counter (a second; tests shorten it).
    std::chrono::milliseconds tick{1000};
  };

  TqdbKeeper(d_Database& db, Options options);
  ~TqdbKeeper();  // terminates and waits
  TqdbKeeper(const TqdbKeeper&) = delete;
  TqdbKeeper& operator=(const TqdbKeeper&) = delete;

  void Start();
  // Asks the thread to end and returns at once.
  void RequestTerminate();
  // Cleared whenever the thread ends, for whatever reason.
  bool running() const { return running_; }
  // Asks for a copy at the next tick.
  void RequestCopy();
  void SetUseCheckTool(bool on) { use_check_tool_ = on; }
  void SetUseAppChecker(bool on) { use_app_checker_ = on; }
  void SetPeriod(int minutes, int copies) {
    period_minutes_ = minutes;
    copies_ = copies;
  }

  // One copy, in the calling thread: true on success, and the database is
  // then reported as not modified. A checker's error sets the flags below
  // and gives false; a copy that cannot be written raises.
  bool CopyNow();
  bool check_tool_failed() const { return check_tool_failed_; }
  bool app_checker_failed() const { return app_checker_failed_; }
  // How many copies the keeper has made.
  int copies_made() const { return copies_made_; }

 private:
  void Loop();
  void Fatal();
  // Runs a checker; its exit code, or -1 when it could not be started.
  int RunChecker(const std::string& program, const std::string& copy, bool check_tool_switches);

  d_Database& db_;
  const std::string folder_;
  const std::chrono::milliseconds tick_;
  std::atomic<bool> use_check_tool_, use_app_checker_;
  std::atomic<int> period_minutes_, copies_;
  std::atomic<bool> running_{false}, terminate_{false}, copy_requested_{false};
  std::atomic<bool> copying_{false}, check_tool_failed_{false}, app_checker_failed_{false};
  std::atomic<int> copies_made_{0};
  std::mutex mu_;
  std::condition_variable wake_;
  std::thread thread_;
};

// The autosave settings of one database, and its keeper while on.
class TqdbAutosave {
 public:
  explicit TqdbAutosave(d_Database& db) : db_(db) {}
  ~TqdbAutosave() { SetOn(false); }

  // On: a keeper starts with the current settings. Off: the keeper is asked
  // to end, waited for in steps of 100 ms until it no longer runs, and freed.
  void SetOn(bool on);
  bool on() const { return keeper_ != nullptr; }
  void SetPeriod(int minutes, int copies);
  int period_minutes() const { return period_minutes_; }
  int copies() const { return copies_; }
  // qdb_Error "Settings error: …" when the program is not in the folder.
  void SetUseCheckTool(bool on);
  void SetUseAppChecker(bool on);
  bool use_check_tool() const { return use_check_tool_; }
  bool use_app_checker() const { return use_app_checker_; }
  // Where the checking programs are looked for (default ProgramFolder()).
  void SetProgramFolder(std::string folder) { folder_ = std::move(folder); }
  void SetTick(std::chrono::milliseconds tick) { tick_ = tick; }
  TqdbKeeper* keeper() { return keeper_.get(); }

 private:
  d_Database& db_;
  std::unique_ptr<TqdbKeeper> keeper_;
  std::string folder_;
  std::chrono::milliseconds tick_{1000};
  int period_minutes_ = 60;
  int copies_ = 3;
  bool use_check_tool_ = false;
  bool use_app_checker_ = false;
};

}  // namespace zlt

#pragma once
// UpdateSession: one import of schedule data into the TV database, the
// workflow the update wizard's pages and `zltdb scan` / `zltdb import` share.
//
//   1. The data. An update file (ScanFile, ScanData, or ScanPlain for data
//      handed over with their containers open): its header is checked,
//      its week read and its described channels listed. A server reply
//      (TakeReply): no header and no list; every channel in it takes part and
//      each block of programmes goes into the week of its first programme.
//      Either way every container is decoded and its records read first
//      (updates/update_scan.h), so data the import would stop on part-way
//      are refused whole before anything is imported.
//   2. The choice (update file only). channels() in file order, each with
//        enabled  false when a channel of that name is already loaded for the
//                 week (the channels of its week record, tvdata/weeks.h);
//                 such a line never takes part
//        checked  the choice; after the scan the checking rules: a channel
//                 of that name exists in the database
//      SetChecked changes it. A channel takes part when a line of its name
//      is checked and enabled.
//   3. The import (once per session). RunImport in the calling thread or
//      StartImport in a worker: TUpdateThread reads the data
//      (updates/update_thread.h) and reports its progress; the week record
//      is found or created with the first block recorded in it, so an import
//      that records nothing leaves none. Cancel() asks it to stop between
//      blocks and programmes; the block being written is rolled back, what
//      was committed stays.
//
// Errors: the scan and TakeReply throw UpdateError (kIo, kFormat,
// kSizeMismatch, kCrc, kTruncated) and leave the session as it was; engine
// errors of the database pass through. An import that stops on a database
// error does not throw: import_error() says why.
//
// Without a database a file can be scanned but not imported: nothing exists
// and nothing is loaded.
//
// Threading: one thread uses the session. During StartImport the worker
// shares the database (TUpdateThread's contract: the caller begins no
// transaction levels until the end callback). Cancel may be called from the
// session's thread and from the progress callback. The destructor waits for
// a running import.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/datetime.h"
#include "engine/oid.h"
#include "updates/plain_update.h"
#include "updates/update_scan.h"
#include "updates/update_thread.h"

namespace zlt {

class TTVBase;

class UpdateSession {
 public:
  // The scan's progress: the read position in [0, size], and a breath after
  // every block so that an interface can process pending messages.
  struct ScanFeedback {
    std::function<void(size_t position, size_t size)> progress;
    std::function<void()> breathe;
  };
  // The import's progress text (Windows-1251) and percentage 0..100.
  using Progress = std::function<void(const std::string& text, int percent)>;
  using Finished = std::function<void()>;

  // `db`: the database to check the channels against and import into;
  // null to look at an update file on its own.
  explicit UpdateSession(TTVBase* db);
  ~UpdateSession();
  UpdateSession(const UpdateSession&) = delete;
  UpdateSession& operator=(const UpdateSession&) = delete;

  // Reads and scans an update file (ReadUpdateFile, then ScanData).
  void ScanFile(const std::string& path, const ScanFeedback& feedback = {});
  // Scans an update file's bytes and keeps them for the import.
  void ScanData(std::string data, const ScanFeedback& feedback = {});
  // Checks a server reply's bytes (CheckReplyData) and keeps them for the
  // import.
  void TakeReply(std::string data);
  // Scans update data handed over open (ScanPlainUpdate), to be imported as
  // an update file of that week. With `reload` the channels already loaded
  // for the week stay enabled: a caller that replaces their programmes in
  // its block hooks (SetBlockHooks) imports them again.
  void ScanPlain(PlainUpdate update, const ScanFeedback& feedback = {}, bool reload = false);
  // Each replaces the data and choice taken before; after the import began
  // they throw std::logic_error.

  bool has_data() const { return has_data_; }
  bool is_reply() const { return reply_; }
  // The update file's week (its header's value); 0 for a reply.
  TDateTime week() const { return scan_.week; }
  // The update file's channel lines; empty for a reply.
  const std::vector<ScannedChannel>& channels() const { return scan_.channels; }

  // Sets the choice of line `index`. False, and nothing changed, for a line
  // out of range or not enabled.
  bool SetChecked(size_t index, bool checked);
  // Whether a channel of this name takes part (a reply: every one).
  bool TakesPart(const std::string& name) const;

  // The import, in the calling thread; the progress callback runs here.
  // Requires a database and data; once per session (std::logic_error
  // otherwise).
  void RunImport(int global_zone, Progress progress = {});
  // Hooks for every block of programmes the import will write
  // (TUpdateThread::BlockHooks); set before the import.
  void SetBlockHooks(TUpdateThread::BlockHooks hooks) { hooks_ = std::move(hooks); }
  // The same in a worker thread; `progress` and `finished` run there
  // (`finished` once, whatever happened).
  void StartImport(int global_zone, Progress progress = {}, Finished finished = {});
  void Cancel();
  // Waits for StartImport's worker (returns at once when none runs).
  void WaitForImport();

  bool import_started() const;
  bool import_finished() const;
  bool cancelled() const { return cancel_; }
  // Why the import stopped early (CP1251: the data's or the database's
  // message), empty when it did not.
  std::string import_error() const;
  // After the import finished: an update file's week record when the
  // import recorded a channel in it; else, and for a reply, kNullOid.
  Oid week_record() const;

 private:
  std::unique_ptr<TUpdateThread> MakeThread(int global_zone, Progress progress, Finished finished);
  ScanHooks DatabaseHooks(const ScanFeedback& feedback, bool with_loaded = true) const;

  TTVBase* db_ = nullptr;
  std::string data_;
  std::optional<PlainUpdate> plain_;  // the data when handed over open
  bool has_data_ = false;
  bool reply_ = false;
  UpdateScan scan_;
  std::atomic<bool> cancel_{false};
  TUpdateThread::BlockHooks hooks_;
  std::unique_ptr<TUpdateThread> thread_;
};

}  // namespace zlt

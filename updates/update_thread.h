#pragma once
// TUpdateThread: imports a block stream (an update file's data or a server
// reply) into the TV database in a worker thread of its own.
//
//   "ZLTc"  creates the channel (zone: the user's global zone) or refreshes
//           the one of that name: info, site and logo; stored at once.
//   "ZLTl"  one transaction: every programme created and appended to its
//           channel; reminders for the favourites active on import
//           (tvdata/favourites.h; one set per matching line), for the
//           channel and for each group entry of it in another zone; the
//           channel recorded in its week; the channel's List sorted by
//           start. A block is imported whole or not at all: a record the
//           reader refuses (updates/records.h) rolls it back.
//   "ZLTa"  skipped.
// An unknown block kind ends the reading quietly (the closing steps are not
// done); otherwise "lUpdates" is sorted by week and the final report made.
// A block for a channel that is not selected, or unknown to the database
// and not described earlier in the same data, is skipped.
//
// Data handed over open (PlainUpdate) are read as an update file's: each
// block's records as they stand, nothing to decode.
//
// File import (Source::File): reading starts after the 62-byte header, each
// channel goes into the record of the file's week. Server reply: reading
// starts at 0, each channel goes into the record of its block's week. The
// record is found or created (FindOrCreateWeekRecord, tvdata/weeks.h) in the
// transaction of the block that records the channel, so a run that records
// nothing leaves no record behind; a new record is sorted into "lUpdates"
// there and then, so a run that ends early leaves the weeks in order.
//
// Lifecycle: constructed suspended with its own copy of the data; the caller
// sets the handlers and calls Resume(). Report and end handlers run in the
// worker thread — a user interface marshals them to its own thread; the
// thread never touches one. Terminate() is honoured between blocks and
// between the programmes of a block; the open transaction is then aborted.
// The end handler runs once at the end whatever happened. The destructor
// waits for the thread.
//
// The database is shared with the caller's thread: the kernel serialises
// the file; the caller must not begin transaction levels on it while the
// import runs (the wizard is modal).

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/datetime.h"
#include "engine/oid.h"
#include "tvdata/tv_base.h"
#include "updates/blocks.h"
#include "updates/plain_update.h"

namespace zlt {

class TUpdateThread {
 public:
  // `report`: the progress text (CP1251) and the percentage 0..100.
  using ReportHandler = std::function<void(const std::string& text, int percent)>;
  using EndHandler = std::function<void()>;
  // File import: whether a channel name takes part (the wizard's checked and
  // enabled entries). Unset: every name takes part.
  using Selection = std::function<bool(const std::string& name)>;

  // What the data are.
  struct Source {
    // An update file's data (its header included) for its header's week, a
    // Monday.
    static Source File(TDateTime week) { return Source{week}; }
    // A server reply: blocks alone.
    static Source Reply() { return Source{}; }

    std::optional<TDateTime> file_week;
  };

  // `global_zone`: the zone new channels get.
  TUpdateThread(TTVBase& db, std::string data, Source source, int global_zone, Selection selection = {});
  // Update data handed over open (updates/plain_update.h), imported as an
  // update file of `update.week`; the reports' percentage counts the
  // records' bytes.
  TUpdateThread(TTVBase& db, PlainUpdate update, int global_zone, Selection selection = {});
  ~TUpdateThread();
  TUpdateThread(const TUpdateThread&) = delete;
  TUpdateThread& operator=(const TUpdateThread&) = delete;

  void SetReportHandler(ReportHandler handler) { report_ = std::move(handler); }
  void SetEndHandler(EndHandler handler) { on_end_ = std::move(handler); }

  // What a caller adds to each block of programmes it imports, inside the
  // block's transaction (so it is written with the block or not at all):
  // `before` runs before the programmes are added, `after` once they are
  // (and the channel is recorded in its week). Both get the channel and its
  // name; an exception from either rolls the block back and ends the run
  // as a database error does. Unset: nothing.
  struct BlockHooks {
    std::function<void(Oid channel, const std::string& name)> before;
    std::function<void(Oid channel, const std::string& name)> after;
  };
  void SetBlockHooks(BlockHooks hooks) { hooks_ = std::move(hooks); }

  // Starts the worker thread (once).
  void Resume();
  // The import in the calling thread instead (tools, tests); handlers run
  // here. Returns when it is done.
  void RunHere();
  void Terminate() { terminate_ = true; }
  void WaitFor();
  bool finished() const { return finished_; }

  // After the end: why the run stopped early (a decoding or database error,
  // the data's own message), empty when it did not.
  const std::string& error() const { return error_; }
  bool terminated() const { return terminate_; }
  // The last report.
  const std::string& progress_text() const { return progress_text_; }
  int percent() const { return percent_; }
  // File import, after the end: the record of the file's week once a block
  // recorded a channel in it, else kNullOid (always for a server reply).
  Oid file_week_record() const { return file_week_record_; }

 private:
  struct RunState;  // what one run keeps between blocks (update_thread.cpp)

  void Run();
  // The import's steps, in the order the data drive them.
  void Import();
  void LoadKnownChannels(RunState& run);
  void LoadActiveFavourites(RunState& run);
  void ImportChannel(RunState& run, const std::string& record, size_t position);
  // The channel a programme block of that name is imported into: kNullOid
  // when it is not selected or not known (the block is skipped).
  Oid ProgrammesChannel(const RunState& run, const std::string& name) const;
  void ImportProgrammes(Oid channel, const RunState& run, const std::string& name, const std::string& records,
                        size_t position);
  void Finish(size_t position);
  std::optional<TDateTime> AddProgrammes(const RunState& run, tChanel& c, const std::string& records);
  std::vector<Oid> OtherZoneEntries(const tChanel& c);
  Oid RecordWeek(tChanel& c, std::optional<TDateTime> first_start);

  bool Selected(const std::string& name) const;
  // Throws the internal stop signal once Terminate() was called.
  void StopIfTerminated() const;
  void Report(const std::string& text, size_t position);

  TTVBase& db_;
  const std::string data_;
  const std::optional<PlainUpdate> plain_;
  const size_t size_;  // what the reports' positions count up to
  const Source source_;
  const int global_zone_;
  const Selection selection_;
  ReportHandler report_;
  EndHandler on_end_;
  BlockHooks hooks_;
  std::thread thread_;
  std::atomic<bool> terminate_{false};
  std::atomic<bool> finished_{false};
  std::string error_;
  std::string progress_text_;
  int percent_ = 0;
  Oid file_week_record_ = kNullOid;
};

}  // namespace zlt

/*
 * Holds one import's state, from the scan to the end of the import. Each scan, or TakeReply,
 * checks its data first and only then replaces scan_, data_, plain_ and the reply flag together,
 * so a check that throws leaves the session as it was. DatabaseHooks connects the database to the
 * scan. MakeThread turns the checked and enabled lines into the name set the import consults,
 * moves the data into the thread and passes on any cancel already requested. Once thread_ is set,
 * no further scan or import is accepted.
 */
#include "updates/update_session.h"

#include <memory>
#include <set>
#include <stdexcept>
#include <utility>

#include "tvdata/tv_base.h"
#include "tvdata/weeks.h"
#include "updates/update_thread.h"

namespace zlt {

UpdateSession::UpdateSession(TTVBase* db) : db_(db) {}

UpdateSession::~UpdateSession() { WaitForImport(); }

void UpdateSession::ScanFile(const std::string& path, const ScanFeedback& feedback) {
  ScanData(ReadUpdateFile(path), feedback);
}

ScanHooks UpdateSession::DatabaseHooks(const ScanFeedback& feedback, bool with_loaded) const {
  ScanHooks hooks;
  hooks.progress = feedback.progress;
  hooks.breathe = feedback.breathe;
  if (db_) {
    TTVBase& db = *db_;
    // Every channel name is read once into a shared set, so each channel_exists call is a set
    // lookup. The set lives on in the lambda after this returns.
    auto names = std::make_shared<std::set<std::string>>();
    for (Oid oid : db.lChanel().ElementOids()) names->insert(LoadTvObject<tChanel>(db, oid)->name);
    hooks.channel_exists = [names](const std::string& n) { return names->count(n) > 0; };
    if (with_loaded) {
      hooks.loaded_channels = [&db](TDateTime week) {
        std::vector<std::string> loaded;
        const Oid record = FindWeekRecord(db, week);
        // A week without a record has nothing loaded, so every line stays enabled.
        if (record == kNullOid) return loaded;
        for (Oid c : LoadTvObject<tUpdates>(db, record)->lUpdated->ElementOids())
          loaded.push_back(LoadTvObject<tChanel>(db, c)->name);
        return loaded;
      };
    }
  }
  return hooks;
}

void UpdateSession::ScanData(std::string data, const ScanFeedback& feedback) {
  // The data may already have been moved into the thread, so nothing may be rescanned or replaced.
  if (thread_) throw std::logic_error("UpdateSession: the import has begun");
  // The scan runs before any member is assigned, so an UpdateError leaves the earlier data and
  // choice in place.
  UpdateScan scan = ScanUpdateData(data, DatabaseHooks(feedback));
  scan_ = std::move(scan);
  data_ = std::move(data);
  plain_.reset();
  has_data_ = true;
  reply_ = false;
}

void UpdateSession::ScanPlain(PlainUpdate update, const ScanFeedback& feedback, bool reload) {
  if (thread_) throw std::logic_error("UpdateSession: the import has begun");
  // With reload, loaded_channels stays unset and every line stays enabled.
  UpdateScan scan = ScanPlainUpdate(update, DatabaseHooks(feedback, !reload));
  scan_ = std::move(scan);
  data_.clear();
  plain_ = std::move(update);
  has_data_ = true;
  reply_ = false;
}

void UpdateSession::TakeReply(std::string data) {
  if (thread_) throw std::logic_error("UpdateSession: the import has begun");
  CheckReplyData(data);
  // A reply has no header and no list, so week() becomes 0 and channels() empty.
  scan_ = UpdateScan{};
  data_ = std::move(data);
  plain_.reset();
  has_data_ = true;
  reply_ = true;
}

bool UpdateSession::SetChecked(size_t index, bool checked) {
  if (index >= scan_.channels.size() || !scan_.channels[index].enabled) return false;
  scan_.channels[index].checked = checked;
  return true;
}

bool UpdateSession::TakesPart(const std::string& name) const {
  // A reply has no choice, so every channel takes part.
  if (reply_) return true;
  for (const ScannedChannel& c : scan_.channels)
    if (c.checked && c.enabled && c.name == name) return true;
  return false;
}

std::unique_ptr<TUpdateThread> UpdateSession::MakeThread(int global_zone, Progress progress, Finished finished) {
  if (!db_) throw std::logic_error("UpdateSession: no database to import into");
  if (!has_data_) throw std::logic_error("UpdateSession: no data to import");
  if (thread_) throw std::logic_error("UpdateSession: one import per session");
  TUpdateThread::Selection selection;
  // For a reply the selection stays empty, which the thread treats as selecting every channel.
  if (!reply_) {
    auto chosen = std::make_shared<std::set<std::string>>();
    for (const ScannedChannel& c : scan_.channels)
      if (c.checked && c.enabled) chosen->insert(c.name);
    selection = [chosen](const std::string& n) { return chosen->count(n) > 0; };
  }
  const TUpdateThread::Source source =
      reply_ ? TUpdateThread::Source::Reply() : TUpdateThread::Source::File(scan_.week);
  // Only one source holds data, because ScanPlain clears data_ and the other scans reset plain_.
  // It is moved out here, which is why only one import is allowed per session.
  auto thread = plain_ ? std::make_unique<TUpdateThread>(*db_, std::move(*plain_), global_zone, std::move(selection))
                       : std::make_unique<TUpdateThread>(*db_, std::move(data_), source, global_zone,
                                                         std::move(selection));
  thread->SetReportHandler(std::move(progress));
  thread->SetEndHandler(std::move(finished));
  thread->SetBlockHooks(hooks_);
  // A Cancel made before the thread existed is passed on, so the import stops before its first
  // block.
  if (cancel_) thread->Terminate();
  return thread;
}

void UpdateSession::RunImport(int global_zone, Progress progress) {
  thread_ = MakeThread(global_zone, std::move(progress), {});
  thread_->RunHere();
}

void UpdateSession::StartImport(int global_zone, Progress progress, Finished finished) {
  thread_ = MakeThread(global_zone, std::move(progress), std::move(finished));
  // thread_ is set before Resume, so Cancel and WaitForImport can reach the worker at once.
  thread_->Resume();
}

void UpdateSession::Cancel() {
  cancel_ = true;
  if (thread_) thread_->Terminate();
}

void UpdateSession::WaitForImport() {
  if (thread_) thread_->WaitFor();
}

bool UpdateSession::import_started() const { return thread_ != nullptr; }

bool UpdateSession::import_finished() const { return thread_ && thread_->finished(); }

std::string UpdateSession::import_error() const { return thread_ ? thread_->error() : std::string(); }

Oid UpdateSession::week_record() const {
  // file_week_record_ may change with each block, so it is reported only once the import has
  // finished.
  return thread_ && thread_->finished() ? thread_->file_week_record() : kNullOid;
}

}  // namespace zlt

#include "updates/update_thread.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include "base/cp1251.h"
#include "engine/list_sort.h"
#include "tvdata/favourites.h"
#include "tvdata/programme_order.h"
#include "tvdata/weeks.h"
#include "updates/blocks.h"
#include "updates/container.h"
#include "updates/records.h"

namespace zlt {

namespace {

// Raised inside the import when a termination request is seen.
struct Terminated {};

}  // namespace

// What one run of the import keeps between blocks.
struct TUpdateThread::RunState {
  // Known channels by name, in the order of "lChanel" (element i of the
  // list is names[i] / oids[i]); channels made during the run are appended.
  std::vector<std::string> names;
  std::vector<Oid> oids;
  // The account's favourites active on import.
  std::vector<Favourite> favourites;

  // The first known channel of that name, kNullOid when there is none.
  Oid Find(const std::string& name) const {
    auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? kNullOid : oids[size_t(it - names.begin())];
  }
};

TUpdateThread::TUpdateThread(TTVBase& db, std::string data, Source source, int global_zone, Selection selection)
    : db_(db),
      data_(std::move(data)),
      size_(data_.size()),
      source_(source),
      global_zone_(global_zone),
      selection_(std::move(selection)) {}

TUpdateThread::TUpdateThread(TTVBase& db, PlainUpdate update, int global_zone, Selection selection)
    : db_(db),
      plain_(std::move(update)),
      size_(plain_->size()),
      source_(Source::File(plain_->week)),
      global_zone_(global_zone),
      selection_(std::move(selection)) {}

TUpdateThread::~TUpdateThread() { WaitFor(); }

void TUpdateThread::Resume() {
  if (thread_.joinable() || finished_) return;
  thread_ = std::thread([this] { Run(); });
}

void TUpdateThread::RunHere() {
  if (thread_.joinable() || finished_) return;
  Run();
}

void TUpdateThread::WaitFor() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void TUpdateThread::Run() {
  try {
    Import();
  } catch (const Terminated&) {
    // Stopped on request: what was committed stays.
  } catch (const std::exception& e) {
    error_ = e.what();
    Report(error_, size_);
  }
  finished_ = true;
  if (on_end_) on_end_();
}

void TUpdateThread::Report(const std::string& text, size_t position) {
  progress_text_ = text;
  percent_ = size_ == 0 ? 0 : int(100 * uint64_t(std::min(position, size_)) / size_);
  if (report_) report_(progress_text_, percent_);
}

void TUpdateThread::StopIfTerminated() const {
  if (terminate_) throw Terminated{};
}

bool TUpdateThread::Selected(const std::string& name) const { return !selection_ || selection_(name); }

void TUpdateThread::Import() {
  RunState run;
  LoadKnownChannels(run);
  LoadActiveFavourites(run);

  if (plain_) {
    size_t position = 0;
    for (const PlainBlock& block : plain_->blocks) {
      StopIfTerminated();
      position += block.records.size();
      if (block.kind == BlockKind::kChannel) {
        ImportChannel(run, block.records, position);
      } else if (block.kind == BlockKind::kProgrammes) {
        if (const Oid channel = ProgrammesChannel(run, block.channel_name); channel != kNullOid)
          ImportProgrammes(channel, run, block.channel_name, block.records, position);
      } else {
        return;  // as an unknown block of a file: no closing steps
      }
    }
    Finish(position);
    return;
  }

  const size_t start = std::min(source_.file_week ? kUpdateHeaderSize : size_t(0), data_.size());
  BlockReader reader(data_, start);
  Block block;
  while (true) {
    StopIfTerminated();
    if (!reader.Next(block)) break;
    switch (block.kind) {
      case BlockKind::kUnknown:
        return;  // ends the reading quietly: no closing steps
      case BlockKind::kChannel:
        ImportChannel(run, DecompressContainer(block.container), reader.position());
        break;
      case BlockKind::kAttachment:
        Report(Utf8ToCp1251("Добавляется служебная информация..."), reader.position());
        break;
      case BlockKind::kProgrammes: {
        const std::string name(block.channel_name);
        // Decoded only when it is imported.
        if (const Oid channel = ProgrammesChannel(run, name); channel != kNullOid)
          ImportProgrammes(channel, run, name, DecompressContainer(block.container), reader.position());
        break;
      }
    }
  }
  Finish(reader.position());
}

void TUpdateThread::Finish(size_t position) {
  SortList(db_.lUpdates(), {"Weeks"});
  Report(Utf8ToCp1251("Добавление выбранных каналов закончено."), position);
}

void TUpdateThread::LoadKnownChannels(RunState& run) {
  run.oids = db_.lChanel().ElementOids();
  for (Oid oid : run.oids) run.names.push_back(LoadTvObject<tChanel>(db_, oid)->name);
}

void TUpdateThread::LoadActiveFavourites(RunState& run) {
  db_.SysInfo().Load();
  for (Favourite& f : ParseFavourites(db_.SysInfo().favourites->lines()))
    if (f.on_import) run.favourites.push_back(std::move(f));
}

// A channel description: the channel is created (in the global zone) or
// refreshed, and stored at once.
void TUpdateThread::ImportChannel(RunState& run, const std::string& record, size_t position) {
  const ChannelHead head = ParseChannelHead(record);
  if (!Selected(head.name)) return;
  Report(Utf8ToCp1251("Добавляется канал ") + head.name + "...", position);
  const ChannelRecord rec = ParseChannelRecord(record);
  tChanel c(&db_);
  const Oid known = run.Find(head.name);
  const bool fresh = known == kNullOid;
  if (fresh) {
    run.names.push_back(head.name);
    c.name = head.name;
    c.zone = global_zone_;
    c.CreatePersistent();
    run.oids.push_back(c.oid());
  } else {
    c.SetOid(known);
    c.Load();
  }
  c.info->set_value(rec.info);
  c.site = head.site;
  c.logo->set_data(rec.logo);
  c.Store();
  if (fresh) db_.lChanel().Append(c);
}

// A week of programmes for one channel: all of it in one transaction.
Oid TUpdateThread::ProgrammesChannel(const RunState& run, const std::string& name) const {
  return Selected(name) ? run.Find(name) : kNullOid;
}

void TUpdateThread::ImportProgrammes(Oid channel, const RunState& run, const std::string& name,
                                     const std::string& records, size_t position) {
  Report(Utf8ToCp1251("Добавляется программа передач для канала ") + name + "...", position);
  Oid week_record = kNullOid;
  db_.BeginLevel();
  try {
    tChanel c(&db_);
    c.SetOid(channel);
    c.Load();
    if (hooks_.before) {
      hooks_.before(channel, name);
      c.Load();  // the hook may have changed the channel's list
    }
    const int old_count = c.List->Count();
    const std::optional<TDateTime> first_start = AddProgrammes(run, c, records);
    week_record = RecordWeek(c, first_start);
    // Only the block and the end of the list it reaches are read: the
    // channel's older programmes stay untouched on disk.
    PutNewProgrammesInOrder(db_, *c.List, old_count);
    if (hooks_.after) hooks_.after(channel, name);
    db_.CommitLevel();
  } catch (...) {
    db_.AbortLevel();
    throw;
  }
  if (source_.file_week) file_week_record_ = week_record;
}

// The channel's group entries in another zone: they get reminders of their
// own.
std::vector<Oid> TUpdateThread::OtherZoneEntries(const tChanel& c) {
  std::vector<Oid> entries;
  for (Oid g : db_.lGroup().ElementOids())
    for (Oid e : LoadTvObject<tGroup>(db_, g)->lUserChanel->ElementOids()) {
      auto entry = LoadTvObject<tUserChanel>(db_, e);
      if (entry->chanel->target() == c.oid() && entry->zone != c.zone) entries.push_back(e);
    }
  return entries;
}

// The block's programmes appended to the channel, with their reminders;
// returns the start of the first one (none for an empty block).
std::optional<TDateTime> TUpdateThread::AddProgrammes(const RunState& run, tChanel& c, const std::string& records) {
  const std::vector<Oid> other_zone_entries = run.favourites.empty() ? std::vector<Oid>{} : OtherZoneEntries(c);
  auto add_alarm = [&](Oid owner, const tPer& p) {
    tAlarm a(&db_);
    a.per->SetTarget(p.oid());
    a.owner->SetTarget(owner);
    a.CreatePersistent();
    db_.lAlarm().Append(a);
  };

  std::optional<TDateTime> first_start;
  ProgrammeReader programmes(records);
  ProgrammeRecord r;
  while (programmes.Next(r)) {
    StopIfTerminated();
    // The programme is written once, complete; its reminders need its OID,
    // and appending it links its channel.
    tPer p(&db_);
    if (!first_start) first_start = r.begin;
    p.dBegin = r.begin;
    p.dEnd = r.end;
    p.genre = r.genre;
    p.desc = r.desc;
    p.picture->set_data(r.picture);
    const int matches = run.favourites.empty() ? 0 : CountFavouriteMatches(run.favourites, UpperCase(p.desc));
    p.alarm = matches > 0;
    p.CreatePersistent();
    for (int m = 0; m < matches; ++m) {
      add_alarm(c.oid(), p);
      for (Oid e : other_zone_entries) add_alarm(e, p);
    }
    c.List->Append(p);
  }
  return first_start;
}

// The channel recorded in its week, in the block's transaction: the file's
// week, or for a server reply the week of the block's first programme (a
// reply's block without programmes names no week; nothing is recorded).
// Returns the week record, kNullOid when there is none. The reply's Monday
// is counted on the date (WeekStart): the block's week (ProgrammeBlockWeek)
// keeps the start's time of day, and before 30.12.1899 its date part alone
// could be another day than the Monday.
Oid TUpdateThread::RecordWeek(tChanel& c, std::optional<TDateTime> first_start) {
  TDateTime monday;
  if (source_.file_week) {
    monday = *source_.file_week;
  } else if (first_start) {
    monday = WeekStart(ProgrammeBlockWeek(*first_start));
  } else {
    return kNullOid;
  }
  // A file's week record, once a committed block has it, is not looked up
  // again: the search loads every week's record, which lie among the
  // records of their weeks all over the file.
  Oid record = source_.file_week ? file_week_record_ : kNullOid;
  if (record == kNullOid) {
    const int weeks = db_.lUpdates().Count();
    record = FindOrCreateWeekRecord(db_, monday);
    if (db_.lUpdates().Count() != weeks) SortList(db_.lUpdates(), {"Weeks"});
  }
  LoadTvObject<tUpdates>(db_, record)->lUpdated->Append(c);
  return record;
}

}  // namespace zlt

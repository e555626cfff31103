#include "updates/update_thread.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "base/cp1251.h"
#include "engine/list_sort.h"
#include "tvdata/favourites.h"
#include "updates/blocks.h"
#include "updates/container.h"
#include "updates/records.h"

namespace zlt {

namespace {

// Raised inside the import when a termination request is seen.
struct Terminated {};

}  // namespace

TUpdateThread::TUpdateThread(TTVBase& db, std::string data, Oid week_record, int global_zone, Selection selection)
    : db_(db),
      data_(std::move(data)),
      week_record_(week_record),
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
    Report(error_, data_.size());
  }
  finished_ = true;
  if (on_end_) on_end_();
}

void TUpdateThread::Report(const std::string& text, size_t position) {
  progress_text_ = text;
  percent_ = data_.empty() ? 0 : int(100 * uint64_t(std::min(position, data_.size())) / data_.size());
  if (report_) report_(progress_text_, percent_);
}

void TUpdateThread::Import() {
  const bool file_import = week_record_ != kNullOid;
  std::unique_ptr<tUpdates> file_week;
  if (file_import) file_week = LoadTvObject<tUpdates>(db_, week_record_);

  // Known channels by name, in the order of "lChanel" (position i is the
  // list's element i); channels made during the run are appended to both.
  std::vector<std::string> known;
  std::vector<Oid> channel_oids = db_.lChanel().ElementOids();
  for (Oid oid : channel_oids) known.push_back(LoadTvObject<tChanel>(db_, oid)->name);
  auto position_of = [&](const std::string& name) -> int {
    auto it = std::find(known.begin(), known.end(), name);
    return it == known.end() ? -1 : int(it - known.begin());
  };
  auto selected = [&](const std::string& name) { return !selection_ || selection_(name); };

  // The favourites active on import.
  std::vector<Favourite> favourites;
  db_.SysInfo().Load();
  for (Favourite& f : ParseFavourites(db_.SysInfo().favourites->lines()))
    if (f.on_import) favourites.push_back(std::move(f));

  const size_t start = std::min(file_import ? kUpdateHeaderSize : size_t(0), data_.size());
  BlockReader reader(data_, start);
  Block block;
  bool complete = true;
  while (true) {
    if (terminate_) throw Terminated{};
    if (!reader.Next(block)) break;
    if (block.kind == BlockKind::kUnknown) {
      complete = false;
      break;
    }
    if (block.kind == BlockKind::kChannel) {
      const std::string record = DecompressContainer(block.container);
      const ChannelHead head = ParseChannelHead(record);
      if (!selected(head.name)) continue;
      Report(Utf8ToCp1251("Добавляется канал ") + head.name + "...", reader.position());
      const ChannelRecord rec = ParseChannelRecord(record);
      tChanel c(&db_);
      const int k = position_of(head.name);
      const bool fresh = k < 0;
      if (fresh) {
        known.push_back(head.name);
        c.name = head.name;
        c.zone = global_zone_;
        c.CreatePersistent();
        channel_oids.push_back(c.oid());
      } else {
        c.SetOid(channel_oids[size_t(k)]);
        c.Load();
      }
      c.info->set_value(rec.info);
      c.site = head.site;
      c.logo->set_data(rec.logo);
      c.Store();
      if (fresh) db_.lChanel().Append(c);
      continue;
    }
    if (block.kind == BlockKind::kAttachment) {
      Report(Utf8ToCp1251("Добавляется служебная информация..."), reader.position());
      continue;
    }

    // A week of programmes for one channel: all of it in one transaction.
    const std::string name(block.channel_name);
    const int k = position_of(name);
    if (!selected(name) || k < 0) continue;
    Report(Utf8ToCp1251("Добавляется программа передач для канала ") + name + "...", reader.position());
    const std::string records = DecompressContainer(block.container);
    db_.BeginLevel();
    try {
      tChanel c(&db_);
      c.SetOid(channel_oids[size_t(k)]);
      c.Load();
      // The channel's group entries in another zone get reminders of their own.
      std::vector<Oid> other_zone_entries;
      if (!favourites.empty())
        for (Oid g : db_.lGroup().ElementOids())
          for (Oid e : LoadTvObject<tGroup>(db_, g)->lUserChanel->ElementOids()) {
            auto entry = LoadTvObject<tUserChanel>(db_, e);
            if (entry->chanel->target() == c.oid() && entry->zone != c.zone) other_zone_entries.push_back(e);
          }
      auto add_alarm = [&](Oid owner, const tPer& p) {
        tAlarm a(&db_);
        a.per->SetTarget(p.oid());
        a.owner->SetTarget(owner);
        a.CreatePersistent();
        db_.lAlarm().Append(a);
      };

      TDateTime week = 0;
      bool any = false;
      ProgrammeReader programmes(records);
      ProgrammeRecord r;
      while (programmes.Next(r)) {
        if (terminate_) throw Terminated{};
        // The programme is written once, complete; its reminders need its
        // OID, and appending it links its channel.
        tPer p(&db_);
        if (!any) week = ProgrammeBlockWeek(r.begin);
        any = true;
        p.dBegin = r.begin;
        p.dEnd = r.end;
        p.genre = r.genre;
        p.desc = r.desc;
        p.picture->set_data(r.picture);
        const int matches = favourites.empty() ? 0 : CountFavouriteMatches(favourites, UpperCase(p.desc));
        p.alarm = matches > 0;
        p.CreatePersistent();
        for (int m = 0; m < matches; ++m) {
          add_alarm(c.oid(), p);
          for (Oid e : other_zone_entries) add_alarm(e, p);
        }
        c.List->Append(p);
      }

      if (file_import) {
        file_week->lUpdated->Append(c);
      } else if (any) {
        // A block without programmes names no week; nothing to record.
        LoadTvObject<tUpdates>(db_, FindOrCreateWeekRecord(db_, week))->lUpdated->Append(c);
      }
      SortList(*c.List, {"dBegin"});
      db_.CommitLevel();
    } catch (...) {
      db_.AbortLevel();
      throw;
    }
  }
  if (!complete) return;
  SortList(db_.lUpdates(), {"Weeks"});
  Report(Utf8ToCp1251("Добавление выбранных каналов закончено."), reader.position());
}

}  // namespace zlt

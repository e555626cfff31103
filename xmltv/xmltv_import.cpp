#include "xmltv/xmltv_import.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>

#include "base/cp1251.h"
#include "tvdata/programme_order.h"
#include "tvdata/tv_base.h"
#include "tvdata/weeks.h"
#include "updates/update_session.h"
#include "xmltv/xmltv_channel_id.h"

namespace zlt {

namespace {

// How often (in the update import's reports, one per block: a channel's
// description, then its programmes) a week's import releases the file's
// mapped pages: often enough that what five channels' walks read stays at
// a few megabytes, seldom enough that faulting the pages in use in again
// costs little.
constexpr size_t kReleaseEveryReports = 10;

// Half a second in days: stored times are whole seconds.
constexpr double kSameInstant = 0.5 / 86400;

struct DbChannel {
  Oid oid = kNullOid;
  KnownChannel known;
  std::string xmltv_id;
};

// A reminder whose programme is replaced: where it pointed.
struct Orphan {
  Oid alarm = kNullOid;
  Oid channel = kNullOid;
  Oid owner = kNullOid;
  TDateTime begin = 0;
};

std::vector<DbChannel> LoadChannels(TTVBase& db) {
  std::vector<DbChannel> out;
  for (Oid oid : db.lChanel().ElementOids()) {
    auto c = LoadTvObject<tChanel>(db, oid);
    DbChannel d;
    d.oid = oid;
    d.known = KnownChannel{c->name, c->site, c->info->value(), c->logo->data()};
    d.xmltv_id = XmltvIdOfInfo(d.known.info);
    out.push_back(std::move(d));
  }
  return out;
}

// The database's channels by name (the first of a name), read once per
// week: the import of a week may add channels.
std::map<std::string, Oid> ChannelsByName(TTVBase& db) {
  std::map<std::string, Oid> by_name;
  for (Oid oid : db.lChanel().ElementOids()) by_name.emplace(LoadTvObject<tChanel>(db, oid)->name, oid);
  return by_name;
}

std::optional<KnownChannel> Lookup(const std::vector<DbChannel>& channels, const std::string& id,
                                   const std::string& name) {
  for (const DbChannel& c : channels)
    if (c.xmltv_id == id) return c.known;
  bool taken = false;
  for (const DbChannel& c : channels) {
    if (c.known.name != name) continue;
    if (c.xmltv_id.empty() || c.xmltv_id == id) return c.known;
    taken = true;
  }
  // The name belongs to another id's channel: update data would address
  // that one.
  if (taken) return KnownChannel{name + " (" + id + ")", "", "", "", true};
  return std::nullopt;
}

class Importer {
 public:
  Importer(TTVBase& db, const XmltvOptions& options, int global_zone)
      : db_(db), global_zone_(global_zone) {
    owned_ = std::make_unique<XmltvConverter>(options, DatabaseChannelLookup(db));
    converter_ = owned_.get();
  }
  Importer(TTVBase& db, XmltvConverter& converter, int global_zone, const XmltvImportControl& control)
      : db_(db), global_zone_(global_zone), control_(control), converter_(&converter) {}

  XmltvConverter& converter() { return *converter_; }

  XmltvImportResult Run() {
    XmltvImportResult result;
    const std::vector<XmltvChannelSummary> summary = converter_->channels();
    result.channels = summary.size();
    std::vector<bool> chosen(summary.size(), true);
    if (control_.chosen)
      for (size_t i = 0; i < summary.size(); ++i) chosen[i] = control_.chosen(i);
    const size_t weeks = converter_->weeks().size();
    // (channel index, Monday) already cleared.
    std::set<std::pair<size_t, TDateTime>> cleared;
    std::set<std::string> names;
    for (size_t i = 0; i < summary.size(); ++i)
      if (chosen[i]) names.insert(summary[i].name);
    converter_->EmitWeeks([&](PlainUpdate data) {
      const TDateTime monday = data.week;
      if (control_.stop && control_.stop()) throw XmltvImportStopped();
      // The file's channels that have programmes this week, by name: each
      // is cleared in its block's transaction, right before its new
      // programmes are added, and its reminders move right after.
      std::map<std::string, size_t> refilled;
      for (size_t i = 0; i < summary.size(); ++i) {
        const XmltvChannelSummary& s = summary[i];
        if (!chosen[i] || std::find(s.weeks.begin(), s.weeks.end(), monday) == s.weeks.end()) continue;
        refilled.emplace(s.name, i);
        cleared.insert({i, monday});
      }
      // The week's record as it was before the week: a record the week's
      // first block creates holds only what the week's blocks put there.
      const Oid week_record = FindWeekRecord(db_, monday);
      std::vector<Orphan> orphans;
      TUpdateThread::BlockHooks hooks;
      hooks.before = [&](Oid channel, const std::string& name) {
        orphans.clear();
        const auto it = refilled.find(name);
        if (it != refilled.end())
          result.replaced += Clear(summary[it->second], channel, monday, week_record, true, orphans);
      };
      hooks.after = [&](Oid, const std::string&) {
        for (const Orphan& o : orphans) (MoveReminder(o) ? result.reminders_moved : result.reminders_dropped)++;
        orphans.clear();
      };
      ImportWeek(std::move(data), names, hooks, result.weeks, weeks);
      Saved();
      ++result.weeks;
    });
    // Weeks inside a channel's range in which the file has none of its
    // programmes: emptied all the same.
    const std::map<std::string, Oid> by_name = ChannelsByName(db_);
    for (size_t i = 0; i < summary.size(); ++i) {
      const XmltvChannelSummary& s = summary[i];
      if (s.programmes == 0 || !chosen[i]) continue;
      for (TDateTime monday = WeekStart(s.first); monday < s.last; monday += 7) {
        if (cleared.count({i, monday})) continue;
        const auto found = by_name.find(s.name);
        if (found == by_name.end()) continue;
        InTransaction([&] {
          std::vector<Orphan> orphans;
          result.replaced += Clear(s, found->second, monday, FindWeekRecord(db_, monday), false, orphans);
          for (const Orphan& o : orphans) (MoveReminder(o) ? result.reminders_moved : result.reminders_dropped)++;
        });
      }
    }
    result.programmes = converter_->emitted();
    result.notes = converter_->notes();
    if (result.reminders_dropped > 0)
      result.notes.push_back({0, std::to_string(result.reminders_dropped) +
                                     " reminder(s) of replaced programmes had no new programme to move to "
                                     "(or it had one of its own) and were deleted"});
    return result;
  }

 private:
  // One channel's week emptied, whole or not at all.
  template <class Fn>
  void InTransaction(Fn fn) {
    db_.BeginLevel();
    try {
      fn();
      db_.CommitLevel();
    } catch (...) {
      db_.AbortLevel();
      throw;
    }
    Saved();
  }

  // Outside a caller's transaction level, what is written is made durable
  // and its pages leave this process's resident memory: the file's pages
  // written stay mapped otherwise, and a large file's import would hold
  // them all.
  void Saved() {
    if (db_.Level() == 0) {
      db_.Save();
      db_.ReleaseMappedPages();
    }
  }

  // The channel's programmes starting in the file's range for it and in the
  // week of `monday` deleted, their reminders noted. With `refill` the file
  // has programmes of the channel that week: the channel comes off the
  // week record `week` (kNullOid: none), for the import to record it again.
  // Without, it comes off only when no programme of it is left that week.
  size_t Clear(const XmltvChannelSummary& s, Oid channel, TDateTime monday, Oid week, bool refill,
               std::vector<Orphan>& orphans) {
    auto c = LoadTvObject<tChanel>(db_, channel);
    const TDateTime from = std::max(s.first, monday), to = std::min(s.last, monday + 7);
    std::map<Oid, TDateTime> doomed;
    bool left = false;
    auto consider = [&](Oid p, TDateTime begin) {
      if (begin >= from - kSameInstant && begin < to - kSameInstant)
        doomed[p] = begin;
      else if (begin >= monday && begin < monday + 7)
        left = true;
    };
    // The list is in start order: only its end, from the earliest start
    // that can matter, is read; a list found out of order is read whole.
    if (const auto tail = ProgrammesFrom(db_, *c->List, std::min(from - kSameInstant, monday))) {
      for (const ProgrammeStart& p : *tail) consider(p.oid, p.begin);
    } else {
      for (Oid p : c->List->ElementOids()) consider(p, LoadTvObject<tPer>(db_, p)->dBegin);
    }
    if (!doomed.empty()) {
      for (Oid a : db_.lAlarm().ElementOids()) {
        auto alarm = LoadTvObject<tAlarm>(db_, a);
        auto it = doomed.find(alarm->per->target());
        if (it != doomed.end()) orphans.push_back({a, channel, alarm->owner->target(), it->second});
      }
      for (const auto& [p, begin] : doomed) LoadTvObject<tPer>(db_, p)->DeletePersistent();
    }
    if (week != kNullOid && (refill || !left)) {
      auto record = LoadTvObject<tUpdates>(db_, week);
      while (record->lUpdated->RemoveElement(*c)) {
      }
    }
    return doomed.size();
  }

  // The week's data, `week` of `weeks`, for the channels named.
  void ImportWeek(PlainUpdate data, const std::set<std::string>& names, TUpdateThread::BlockHooks hooks,
                  size_t week, size_t weeks) {
    UpdateSession session(&db_);
    session.ScanPlain(std::move(data), {}, true);
    session.SetBlockHooks(std::move(hooks));
    for (size_t i = 0; i < session.channels().size(); ++i)
      session.SetChecked(i, names.count(session.channels()[i].name) > 0);
    // Outside a caller's level the import gives back the file's mapped
    // pages every few channel blocks as well: linking each channel to its
    // week reads the channel's week list, whose nodes lie among the records
    // of every earlier week, and a week's walks would otherwise hold pages
    // from all over the file at once.
    const bool release = db_.Level() == 0;
    size_t reports = 0;
    UpdateSession::Progress progress = [&](const std::string& text, int percent) {
      if (release && ++reports % kReleaseEveryReports == 0) db_.ReleaseMappedPages();
      if (control_.stop && control_.stop()) session.Cancel();
      if (control_.progress)
        control_.progress(text, int((week * 100 + size_t(std::clamp(percent, 0, 100))) / std::max<size_t>(weeks, 1)));
    };
    session.RunImport(global_zone_, progress);
    if (session.cancelled()) throw XmltvImportStopped();
    if (!session.import_error().empty()) throw std::runtime_error(session.import_error());
  }

  // The reminder pointed at the replacement; false when it was deleted.
  bool MoveReminder(const Orphan& o) {
    auto c = LoadTvObject<tChanel>(db_, o.channel);
    Oid target = kNullOid;
    for (Oid p : c->List->ElementOids()) {
      auto per = LoadTvObject<tPer>(db_, p);
      if (std::fabs(per->dBegin - o.begin) < kSameInstant) {
        target = p;
        break;
      }
      if (target == kNullOid && per->dBegin <= o.begin && per->dEnd > o.begin) target = p;
    }
    bool twin = false;
    if (target != kNullOid)
      for (Oid a : db_.lAlarm().ElementOids()) {
        if (a == o.alarm) continue;
        auto other = LoadTvObject<tAlarm>(db_, a);
        twin = twin || (other->per->target() == target && other->owner->target() == o.owner);
      }
    auto alarm = LoadTvObject<tAlarm>(db_, o.alarm);
    if (target == kNullOid || twin) {
      db_.lAlarm().RemoveElement(*alarm);
      alarm->DeletePersistent();
      return false;
    }
    alarm->per->SetTarget(target);
    alarm->Store();
    auto per = LoadTvObject<tPer>(db_, target);
    if (!per->alarm) {
      per->alarm = true;
      per->Store();
    }
    return true;
  }

  TTVBase& db_;
  const int global_zone_;
  XmltvImportControl control_;
  std::unique_ptr<XmltvConverter> owned_;
  XmltvConverter* converter_ = nullptr;
};

}  // namespace

ChannelLookup DatabaseChannelLookup(TTVBase& db) {
  auto channels = std::make_shared<const std::vector<DbChannel>>(LoadChannels(db));
  return [channels](const std::string& id, const std::string& name) { return Lookup(*channels, id, name); };
}

XmltvImportResult ImportXmltvFile(TTVBase& db, const std::string& path, const XmltvOptions& options,
                                  int global_zone) {
  Importer importer(db, options, global_zone);
  importer.converter().ReadFile(path);
  return importer.Run();
}

XmltvImportResult ImportXmltvConverted(TTVBase& db, XmltvConverter& converter, int global_zone,
                                       const XmltvImportControl& control) {
  Importer importer(db, converter, global_zone, control);
  return importer.Run();
}

XmltvImportResult ImportXmltvText(TTVBase& db, const std::string& xml, const XmltvOptions& options,
                                  int global_zone) {
  Importer importer(db, options, global_zone);
  importer.converter().ReadText(xml);
  return importer.Run();
}

}  // namespace zlt

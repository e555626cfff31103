/*
 * Checks the TV data's invariants with one Checker per call, which walks the roots and collects
 * one text line per problem. Run checks the schema, then channels, weeks, groups and reminders,
 * and the later steps read what the earlier ones record. CheckChannels records the readable
 * channels, which programme each channel lists, the (channel, week) pairs and the programmes
 * marked alarm. CheckGroups records each entry's channel for CheckAlarms. Lists and objects that
 * cannot be read become problems and are skipped, so one damaged object does not end the walk.
 */
#include "tvdata/tv_check.h"

#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <set>

#include "base/datetime.h"
#include "engine/file_format.h"
#include "engine/schema.h"

namespace zlt {

namespace {

class Checker {
 public:
  explicit Checker(TTVBase& db) : db_(db) {}

  std::vector<std::string> Run() {
    CheckSchema();
    CheckChannels();
    CheckWeeks();
    CheckGroups();
    CheckAlarms();
    // The problems are moved out, and Checker is only a temporary in CheckTvInvariants.
    return std::move(problems_);
  }

 private:
  // Each line starts with the object's OID text, then ": " and the description.
  void Problem(Oid oid, const std::string& what) { problems_.push_back(OidText(oid) + ": " + what); }

  // The object of class `cls` at `oid`, loaded; null (with a problem) when
  // the element is something else or cannot be read.
  template <typename T>
  std::unique_ptr<T> Load(Oid oid, int cls, const char* where) {
    // Type and class are checked before loading, so a foreign element is reported and never read
    // as T.
    if (db_.ElementType(oid) != qdbfmt::kTypeObject || db_.ElementClass(oid) != cls) {
      Problem(oid, std::string(where) + " is not a " + ClassName(cls));
      return nullptr;
    }
    auto obj = std::make_unique<T>(&db_);
    obj->SetOid(oid);
    try {
      obj->Load();
    } catch (const std::exception& e) {
      Problem(oid, std::string(where) + " cannot be read: " + e.what());
      return nullptr;
    }
    return obj;
  }

  // The element OIDs of a list; empty (with a problem) when it is damaged.
  std::vector<Oid> Elements(d_List& list, Oid owner, const char* what) {
    try {
      // A damaged list throws while it is read; the problem goes under the owner's OID, and the
      // empty result makes the caller skip its elements.
      return list.ElementOids();
    } catch (const std::exception& e) {
      Problem(owner, std::string(what) + " cannot be read: " + e.what());
      return {};
    }
  }

  static std::string ClassName(int cls) {
    static const char* const kNames[] = {"?", "tChanel", "tUserChanel", "tGroup", "tPer", "tSysInfo", "tUpdates", "tAlarm"};
    // Numbers outside 1..7 print as "class N", for example "class 9"; index 0 is never reached.
    return cls >= 1 && cls <= 7 ? kNames[cls] : "class " + std::to_string(cls);
  }

  void CheckSchema() {
    try {
      const TqdbProject& p = db_.Project();
      // For each class 1..7, a missing class or a wrong name is reported, and the size is compared
      // only once the name matches.
      for (int cls = kClassChanel; cls <= kClassAlarm; ++cls) {
        const TqdbClass* c = p.Class(cls);
        if (!c || c->name != ClassName(cls))
          problems_.push_back("schema: class " + std::to_string(cls) + " is not " + ClassName(cls));
        else if (c->record_size != kTvRecordSize[cls])
          problems_.push_back("schema: " + c->name + " records are " + std::to_string(c->record_size) +
                              " bytes, not " + std::to_string(kTvRecordSize[cls]));
      }
    } catch (const std::exception& e) {
      // Any exception while reading the schema ends this check with a single line.
      problems_.push_back(std::string("schema cannot be read: ") + e.what());
    }
  }

  void CheckChannels() {
    for (Oid c_oid : Elements(db_.lChanel(), db_.lChanel().oid(), "lChanel")) {
      auto c = Load<tChanel>(c_oid, kClassChanel, "an element of lChanel");
      if (!c) continue;
      // Only channels that load are recorded, so a group entry naming an unreadable channel is
      // later reported as not a listed channel.
      channels_.insert(c_oid);
      for (Oid p_oid : Elements(*c->List, c_oid, "the channel's List")) {
        auto p = Load<tPer>(p_oid, kClassPer, "a programme of the channel");
        if (!p) continue;
        // The first channel to list a programme is kept; a second listing reports both OIDs.
        auto [it, fresh] = owner_of_.emplace(p_oid, c_oid);
        if (!fresh)
          Problem(p_oid, "programme listed by two channels " + OidText(it->second) + " and " + OidText(c_oid));
        // The programme's own reference must point back to the channel whose List holds it.
        if (p->chanel->target() != c_oid)
          Problem(p_oid, "programme names channel " + OidText(p->chanel->target()) + " but is listed by " +
                             OidText(c_oid));
        // Finiteness is tested first, because a comparison with NaN is always false and would hide
        // a bad date from the order test.
        if (!std::isfinite(p->dBegin) || !std::isfinite(p->dEnd))
          Problem(p_oid, "programme's start or end is not a finite date");
        else if (p->dEnd < p->dBegin)
          Problem(p_oid, "programme ends before it begins");
        // CheckAlarms later demands a reminder for each programme collected here.
        if (p->alarm) with_alarm_.insert(p_oid);
      }
      // These pairs, taken from the channel side, are matched against the weeks' lUpdated in
      // CheckWeeks in both directions.
      for (Oid w_oid : Elements(*c->lWeeks, c_oid, "the channel's lWeeks")) channel_weeks_.insert({c_oid, w_oid});
    }
  }

  void CheckWeeks() {
    // Starting far below any real date keeps the first week from being reported as out of order.
    TDateTime last = -1e9;
    std::set<std::pair<Oid, Oid>> week_channels;  // (channel, week)
    for (Oid w_oid : Elements(db_.lUpdates(), db_.lUpdates().oid(), "lUpdates")) {
      auto w = Load<tUpdates>(w_oid, kClassUpdates, "an element of lUpdates");
      if (!w) continue;
      // DateOf removes the time of day, so a week stored at Monday 12:00 fails the first test.
      if (w->Weeks != DateOf(w->Weeks) || DayOfWeekMon1(w->Weeks) != 1)
        Problem(w_oid, "week " + FormatDateTime("dd.mm.yyyy hh:nn", w->Weeks) + " is not a Monday at 00:00");
      // Only readable weeks are compared, each with the readable week before it.
      if (w->Weeks < last) Problem(w_oid, "weeks are not in ascending order");
      last = w->Weeks;
      for (Oid c_oid : Elements(*w->lUpdated, w_oid, "the week's lUpdated")) {
        week_channels.insert({c_oid, w_oid});
        if (!channel_weeks_.count({c_oid, w_oid}))
          Problem(w_oid, "week lists channel " + OidText(c_oid) + " whose lWeeks lacks the week");
      }
    }
    // This is the reverse direction: a channel whose lWeeks names a week that does not list it
    // back.
    for (const auto& [c_oid, w_oid] : channel_weeks_)
      if (!week_channels.count({c_oid, w_oid}))
        Problem(c_oid, "channel lists week " + OidText(w_oid) + " whose lUpdated lacks the channel");
  }

  void CheckGroups() {
    std::map<Oid, Oid> group_of;
    for (Oid g_oid : Elements(db_.lGroup(), db_.lGroup().oid(), "lGroup")) {
      auto g = Load<tGroup>(g_oid, kClassGroup, "an element of lGroup");
      if (!g) continue;
      for (Oid u_oid : Elements(*g->lUserChanel, g_oid, "the group's lUserChanel")) {
        auto u = Load<tUserChanel>(u_oid, kClassUserChanel, "an entry of the group");
        if (!u) continue;
        // A duplicate is reported either as two different groups or as the same group twice.
        auto [it, fresh] = group_of.emplace(u_oid, g_oid);
        if (!fresh && it->second != g_oid)
          Problem(u_oid, "entry is in two groups " + OidText(it->second) + " and " + OidText(g_oid));
        else if (!fresh)
          Problem(u_oid, "entry is twice in group " + OidText(g_oid));
        if (!channels_.count(u->chanel->target()))
          Problem(u_oid, "entry names " + OidText(u->chanel->target()) + ", not a listed channel");
        // The entry's channel is recorded even when that channel is not listed, for CheckAlarms.
        entry_channel_[u_oid] = u->chanel->target();
      }
    }
  }

  void CheckAlarms() {
    std::set<Oid> reminded;
    for (Oid a_oid : Elements(db_.lAlarm(), db_.lAlarm().oid(), "lAlarm")) {
      auto a = Load<tAlarm>(a_oid, kClassAlarm, "an element of lAlarm");
      if (!a) continue;
      const Oid per = a->per->target(), owner = a->owner->target();
      auto it = owner_of_.find(per);
      // An OID missing from owner_of_ (a deleted programme, or one that was never read) is not
      // reported, and the reminder is not counted.
      if (it == owner_of_.end()) continue;  // the programme is gone: allowed
      reminded.insert(per);
      const Oid chanel = it->second;
      auto entry = entry_channel_.find(owner);
      // For example, for a programme listed by channel C, an owner of C or of an entry mapped to C
      // passes, while an owner that is another channel fails.
      const bool ok = owner == chanel || (entry != entry_channel_.end() && entry->second == chanel);
      if (!ok) Problem(a_oid, "reminder's owner " + OidText(owner) + " is neither the programme's channel nor an entry of it");
    }
    // This check only sees reminders that were readable and whose programme was found above.
    for (Oid p_oid : with_alarm_)
      if (!reminded.count(p_oid)) Problem(p_oid, "programme is marked alarm but has no reminder");
  }

  TTVBase& db_;
  std::vector<std::string> problems_;
  std::set<Oid> channels_;
  std::map<Oid, Oid> owner_of_;               // programme -> channel
  std::set<std::pair<Oid, Oid>> channel_weeks_;  // (channel, week)
  std::set<Oid> with_alarm_;
  std::map<Oid, Oid> entry_channel_;          // group entry -> channel
};

}  // namespace

// A fresh Checker per call, so no state carries over between checks.
std::vector<std::string> CheckTvInvariants(TTVBase& db) { return Checker(db).Run(); }

}  // namespace zlt

/*
 * Keeps the reminders that are still to pop up and edits reminders and favourites. Schedule reads
 * every alarm in lAlarm and encodes each one whose popup time has not come as a record in
 * pending_, sorted by start. The rest are counted as past and, when asked, deleted and saved.
 * Check hands out the earliest due entry and moves next_at_ on. DeleteRemindersThrough removes
 * alarms by owner and clears the alarm flag of programmes left with none. ToggleReminder and
 * ToggleFavourite change the database and then patch the matching rows of both lists in place.
 * ToggleReminder also reschedules.
 */
#include "shell/logic/reminders.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "base/clock.h"
#include "base/cp1251.h"
#include "base/le_bytes.h"
#include "shell/logic/reminder_owner.h"
#include "tvdata/favourites.h"
#include "tvdata/zones.h"

namespace zlt {

namespace {

// t moved by m minutes, rounded so that a clock reading the same minute
// compares equal.
TDateTime AddMinutes(TDateTime t, int m) { return RoundToMillisecond(t + m / 1440.0); }

// Record layout: start f64 at 0, text u32 at 8, a length byte at 12, the channel name's bytes from
// 13, and logo u32 at 63. Bytes 12 to 62 are zeroed first so that unused name bytes are defined,
// and a longer name is cut to kMaxChannelLength.
void Encode(const ReminderEntry& e, uint8_t* p) {
  PutF64(p, e.start);
  PutU32(p + 8, e.text);
  const size_t n = std::min<size_t>(e.channel.size(), ReminderEntry::kMaxChannelLength);
  std::fill(p + 12, p + 63, uint8_t{0});
  p[12] = uint8_t(n);
  std::copy_n(e.channel.data(), n, p + 13);
  PutU32(p + 63, e.logo);
}

ReminderEntry Decode(const uint8_t* p) {
  ReminderEntry e;
  e.start = GetF64(p);
  e.text = GetU32(p + 8);
  // The stored length is clamped again, so a damaged byte cannot read past the name field.
  const size_t n = std::min<size_t>(p[12], ReminderEntry::kMaxChannelLength);
  e.channel.assign(reinterpret_cast<const char*>(p + 13), n);
  e.logo = GetU32(p + 63);
  return e;
}

void SaveIfModified(TTVBase& db) {
  if (db.IsModified()) db.Save();
}

}  // namespace

ReminderEntry ReminderSchedule::At(int index) const {
  const tRamLstItem* item = pending_.Item(index);
  if (item == nullptr || item->size() < ReminderEntry::kSize) return ReminderEntry{};
  return Decode(item->data());
}

int ReminderSchedule::Schedule(int show_minutes, bool delete_past) {
  show_minutes_ = show_minutes;
  next_at_ = 0;
  pending_.Clear();
  texts_.Clear();
  const TDateTime now = Now();
  const std::vector<Oid> alarms = db_.lAlarm().ElementOids();
  std::vector<bool> past(alarms.size(), false);
  int past_count = 0;
  for (size_t i = 0; i < alarms.size(); ++i) {
    try {
      auto alarm = LoadTvObject<tAlarm>(db_, alarms[i]);
      // Owner and programme are read before the time test. Any failure, including a null programme
      // reference, goes to the handler and the reminder counts as past.
      const ReminderOwner owner = ReadReminderOwner(db_, alarm->owner->target());
      if (alarm->per->target() == kNullOid) throw std::runtime_error("reminder without programme");
      auto per = LoadTvObject<tPer>(db_, alarm->per->target());
      ReminderEntry e;
      e.start = RoundToMillisecond(ToZoneTime(per->dBegin, owner.zone));
      e.channel = owner.name;
      e.logo = owner.logo;
      // Kept while now is no later than the popup time. Worked example: start 20:00 and
      // show_minutes 5 keep the reminder until 19:55 inclusive.
      if (now <= AddMinutes(e.start, -show_minutes)) {
        e.text = texts_.Add(per->desc);
        uint8_t bytes[ReminderEntry::kSize];
        Encode(e, bytes);
        pending_.Append(bytes, sizeof bytes);
        continue;
      }
    } catch (const std::exception&) {
      // An owner or programme that can no longer be read leaves a reminder
      // that can never pop up: it goes with the past ones.
    }
    past[i] = true;
    ++past_count;
  }
  if (delete_past && past_count > 0) {
    // Walked backwards so the positions still to visit do not move. The list position is the index
    // plus one.
    for (size_t i = alarms.size(); i-- > 0;) {
      if (!past[i]) continue;
      db_.lAlarm().RemoveAt(int(i) + 1);
      tAlarm alarm(&db_);
      alarm.SetOid(alarms[i]);
      try {
        // The alarm is loaded only after it has been taken off the list, so an unreadable one is
        // just dropped from the list.
        alarm.Load();
      } catch (const std::exception&) {
        continue;  // not a readable reminder: taken off the list, nothing else touched
      }
      alarm.DeletePersistent();
    }
  }
  // Sorted on the start at offset 0; equal starts keep lAlarm order.
  pending_.StableSort(0, kRamKeyDateTime);
  if (pending_.Count() > 0) next_at_ = AddMinutes(At(0).start, -show_minutes);
  // The database is saved only when past reminders were to be deleted.
  if (delete_past) SaveIfModified(db_);
  return past_count;
}

std::optional<DueReminder> ReminderSchedule::Check(int show_minutes, int hide_minutes) {
  const TDateTime now = Now();
  // Nothing is due before next_at_, and next_at_ 0 means nothing is pending.
  if (next_at_ == 0 || now < next_at_ || pending_.Count() == 0) return std::nullopt;
  DueReminder due;
  due.entry = At(0);
  due.text = Text(due.entry);
  // The entry is removed even when its popup is suppressed below.
  pending_.Delete(0);
  // A check that comes after the popup would have closed again (the
  // computer slept) shows nothing.
  due.popup = !(hide_minutes > 0 && now > AddMinutes(next_at_, show_minutes + hide_minutes));
  next_at_ = pending_.Count() > 0 ? AddMinutes(At(0).start, -show_minutes) : 0;
  return due;
}

int DeleteRemindersThrough(TTVBase& db, const std::set<Oid>& owners) {
  const std::vector<Oid> alarms = db.lAlarm().ElementOids();
  std::set<Oid> bared;     // programmes that lost a reminder
  std::set<Oid> reminded;  // programmes that keep one
  int deleted = 0;
  // From the last to the first, so the positions still to visit stay put.
  for (size_t i = alarms.size(); i-- > 0;) {
    tAlarm alarm(&db);
    alarm.SetOid(alarms[i]);
    try {
      alarm.Load();
    } catch (const std::exception&) {
      continue;
    }
    const Oid per = alarm.per->target();
    // An alarm through any other owner marks its programme as still reminded. An alarm that cannot
    // be loaded was skipped above and marks nothing.
    if (!owners.count(alarm.owner->target())) {
      reminded.insert(per);
      continue;
    }
    db.lAlarm().RemoveAt(int(i) + 1);
    alarm.DeletePersistent();
    bared.insert(per);
    ++deleted;
  }
  // A programme's flag is cleared only when no kept alarm points at it, and it is stored only when
  // the flag was set.
  for (Oid p : bared) {
    if (p == kNullOid || reminded.count(p)) continue;
    try {
      auto per = LoadTvObject<tPer>(db, p);
      if (!per->alarm) continue;
      per->alarm = false;
      per->Store();
    } catch (const std::exception&) {
      // The programme is gone (its week was removed): no flag to clear.
    }
  }
  return deleted;
}

bool ToggleReminder(TTVBase& db, const ChannelPanel& panel, ProgrammeLists& lists, int index,
                    ReminderSchedule& schedule, int show_minutes) {
  ProgrammeRows& shown = lists.shown();
  if (index < 0 || index >= shown.Count()) return false;
  ProgrammeRow row = shown.At(index);
  // Separators and programmes that have already started cannot be toggled.
  if (row.IsSeparator() || Now() >= row.start) return false;
  // The owner is whatever the panel row the programme came through refers to, a channel or a group
  // entry.
  const Oid owner = panel.Row(row.row).id;
  if (owner == kNullOid) return false;
  auto per = LoadTvObject<tPer>(db, row.id);

  bool flag = !row.reminder;
  const std::vector<Oid> alarms = db.lAlarm().ElementOids();
  if (flag) {
    tAlarm alarm(&db);
    alarm.per->SetTarget(row.id);
    alarm.owner->SetTarget(owner);
    alarm.CreatePersistent();
    db.lAlarm().Append(alarm);
  } else {
    bool removed = false;
    // Only the first alarm matching both programme and owner is removed. Any other alarm for the
    // programme, even a second one through the same owner, keeps the flag set.
    for (size_t i = 0; i < alarms.size(); ++i) {
      auto alarm = LoadTvObject<tAlarm>(db, alarms[i]);
      if (alarm->per->target() != row.id) continue;
      if (!removed && alarm->owner->target() == owner) {
        db.lAlarm().RemoveAt(int(i) + 1);  // the first removal: nothing before it moved
        alarm->DeletePersistent();
        removed = true;
      } else {
        flag = true;  // a reminder through another channel or entry remains
      }
    }
  }
  per->alarm = flag;
  per->Store();

  row.reminder = flag;
  shown.Replace(index, row);
  ProgrammeRows& fetched = lists.fetched();
  // Only the first fetched row with this programme's OID is updated.
  for (int i = 0; i < fetched.Count(); ++i) {
    ProgrammeRow f = fetched.At(i);
    if (f.IsSeparator() || f.id != row.id) continue;
    f.reminder = flag;
    fetched.Replace(i, f);
    break;
  }
  schedule.Schedule(show_minutes);
  return true;
}

RowMenu MenuForRow(const ProgrammeLists& lists, int index) {
  RowMenu menu;
  if (index < 0 || index >= lists.shown().Count()) return menu;
  const ProgrammeRow row = lists.shown().At(index);
  if (row.IsSeparator()) return menu;
  // A reminder can be set only before the programme starts, as in ToggleReminder.
  menu.reminder_enabled = Now() < row.start;
  menu.reminder_set = row.reminder;
  menu.favourite_enabled = true;
  menu.favourite = row.favourite;
  return menu;
}

bool ToggleFavourite(TTVBase& db, ProgrammeLists& lists, int index) {
  ProgrammeRows& shown = lists.shown();
  if (index < 0 || index >= shown.Count()) return false;
  const ProgrammeRow row = shown.At(index);
  if (row.IsSeparator()) return false;
  // The favourite line's pattern is the upper-case desc.
  const std::string upper = UpperCase(lists.Text(row));

  tSysInfo& account = db.SysInfo();
  std::vector<std::string> lines = account.favourites->lines();
  const bool favourite = !row.favourite;
  if (favourite) {
    lines.push_back(FavouriteLine({.exact = true, .on_import = false, .pattern = upper}));
  } else {
    // Every line containing the pattern as a substring is removed, walking backwards so the erase
    // does not skip lines.
    for (size_t i = lines.size(); i-- > 0;)
      if (lines[i].find(upper) != std::string::npos) lines.erase(lines.begin() + std::ptrdiff_t(i));
  }
  account.favourites->set_lines(std::move(lines));
  account.Store();

  // Every row in both lists whose upper-case text equals the pattern is updated, not only the
  // clicked one.
  for (ProgrammeRows* rows : {&lists.fetched(), &shown})
    for (int i = 0; i < rows->Count(); ++i) {
      ProgrammeRow r = rows->At(i);
      if (r.IsSeparator() || UpperCase(rows->Text(r)) != upper) continue;
      r.favourite = favourite;
      rows->Replace(i, r);
    }
  SaveIfModified(db);
  return true;
}

}  // namespace zlt

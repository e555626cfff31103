#pragma once
// Reminders and favourites seen from the lists.
//
// A reminder is a tAlarm of lAlarm: `owner` the channel or group entry it
// was set through (its zone decides the time shown, its name is shown),
// `per` the programme; the programme's `alarm` flag tells the lists it has
// one. ReminderSchedule keeps the pending reminders sorted by start and says
// when a popup is due; the widget opens the popups.
//
// Favourites are the lines of the account's `favourites` (the line format
// and the matching: tvdata/favourites.h).
//
// Texts are Windows-1251. Times follow Now() (base/clock.h).

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "base/datetime.h"
#include "engine/oid.h"
#include "shell/logic/channel_panel.h"
#include "shell/logic/programme_lists.h"
#include "shell/logic/text_pool.h"
#include "tvdata/ram_lst.h"
#include "tvdata/tv_base.h"

namespace zlt {

// One pending reminder, a fixed little-endian record in a tRamLst:
//
//   offset size  field
//    0      8    start    f64  the programme's start in the owner's zone
//    8      4    text     u32  index of the programme's desc in the TextPool
//   12     51    channel  short text: length byte, then at most 50 characters
//                              (the owner's name, cut)
//   63      4    logo     u32  OID of the channel's logo
struct ReminderEntry {
  static constexpr uint32_t kSize = 67;
  static constexpr uint32_t kMaxChannelLength = 50;

  TDateTime start = 0;
  uint32_t text = 0;
  std::string channel;
  Oid logo = kNullOid;
};

// What the timer check decided: the reminder it took off the pending list,
// and whether its popup opens (false when the check came so late that the
// popup would already have closed).
struct DueReminder {
  ReminderEntry entry;
  std::string text;
  bool popup = true;
};

class ReminderSchedule {
 public:
  explicit ReminderSchedule(TTVBase& db) : db_(db) {}

  // Rebuilds the pending list from lAlarm: every reminder whose popup is
  // still to come (now <= start - show minutes) in start order (equal
  // starts in list order). The others are past: with `delete_past` they are
  // deleted and taken off lAlarm, together with reminders whose owner or
  // programme can no longer be read, and unsaved changes are written to
  // disk. Returns how many reminders were past or unreadable.
  int Schedule(int show_minutes, bool delete_past = true);

  // The timer check: when a reminder is due (now at or after next_at()),
  // takes the first pending one off the list and moves next_at() on to the
  // next one (0 when none is left). One per call; nothing when none is due.
  std::optional<DueReminder> Check(int show_minutes, int hide_minutes);

  // 0, or when the first pending reminder is due: its start - show minutes.
  TDateTime next_at() const { return next_at_; }
  int Count() const { return pending_.Count(); }
  ReminderEntry At(int index) const;
  const std::string& Text(const ReminderEntry& entry) const { return texts_.At(entry.text); }

 private:
  TTVBase& db_;
  TextPool texts_;
  tRamLst pending_;
  TDateTime next_at_ = 0;
  int show_minutes_ = 5;
};

// Deletes every reminder of lAlarm whose owner is one of `owners` and takes
// it off the list; a programme left without any reminder loses its `alarm`
// flag. Reminders that cannot be read are left for Schedule. Returns how
// many were deleted. The caller reschedules.
int DeleteRemindersThrough(TTVBase& db, const std::set<Oid>& owners);

// "Установить оповещение" / "Снять оповещение" on shown row `index`: nothing
// (false) for a separator, a row out of range or a programme that has
// started. Otherwise flips the row's reminder: sets one through the row's
// channel panel row (the channel or the group entry) or removes the first
// reminder set through that same owner, updates the programme's `alarm`
// flag, the shown row and the first fetched row of the programme, and
// reschedules. The flag stays set while another owner's reminder for the
// programme remains.
bool ToggleReminder(TTVBase& db, const ChannelPanel& panel, ProgrammeLists& lists, int index,
                    ReminderSchedule& schedule, int show_minutes);

// The list context menu for shown row `index`: the reminder item is
// enabled only for a programme that has not started and reads "Снять
// оповещение" when `reminder_set`, else "Установить оповещение"; the
// favourites item is enabled only on a programme row and reads
// "Убрать из \"любимых\"" when `favourite`, else "Добавить в \"любимые\"".
struct RowMenu {
  bool reminder_enabled = false;
  bool reminder_set = false;
  bool favourite_enabled = false;
  bool favourite = false;
};
RowMenu MenuForRow(const ProgrammeLists& lists, int index);

// "Добавить в любимые" / "Убрать из любимых" on shown row `index`: nothing
// (false) for a separator or a row out of range. A favourite row: every
// favourites line containing its upper-cased text is removed; otherwise
// "- " + that text is added. Every fetched and shown row with the same
// upper-cased text takes the new state; the account is stored and unsaved
// changes are written to disk.
bool ToggleFavourite(TTVBase& db, ProgrammeLists& lists, int index);

}  // namespace zlt

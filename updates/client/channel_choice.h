#pragma once
// ChannelChoice: the update wizard's channel list as a model, without
// widgets. Entries are Windows-1251 texts with two states:
//
//   week heading   text = the week's first day as a date-time number in text
//                  form ("46377"); never checked, never enabled
//   channel entry  file import: the channel's name;
//                  server: name "=" L "%" C (an offer line without its last
//                  11 characters; server_protocol.h)
//
// Disabled and unchecked entries are exactly the headings: a channel entry
// is disabled only when its channel is already loaded for the week, and such
// a channel exists, so it is checked.
//
// Built from the server's offers, one group per week, each after its
// heading:
//   order     each entry goes into the group of the latest heading added:
//             walking back from the list's last entry to the group's first,
//             after the first entry whose lower-cased text is less than the
//             lower-cased offer line (its 11 characters included); at the
//             group's front when there is none. (The server sends a week's
//             lines together.)
//   states    disabled when the channel is loaded for that week; checked
//             when a channel of that name is loaded for any week; then, if
//             still enabled, unchecked when its week began more than six days
//             before today.
//
// Not thread-safe: one thread (the wizard's) uses it; the import reads the
// choice only while the list cannot change.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "base/datetime.h"

namespace zlt {

class TTVBase;

struct ChoiceEntry {
  std::string text;
  bool checked = false;
  bool enabled = true;
  bool IsHeading() const { return !checked && !enabled; }
};

// What the database holds already: "name" for every channel loaded for some
// week, and "name=yyyy-mm-dd" with that week's Monday.
struct LoadedSet {
  std::set<std::string> names, name_weeks;
};

// From every week record of "lUpdates" and each channel of its lUpdated.
// Engine errors pass through.
LoadedSet LoadedChannels(TTVBase& db);

class ChannelChoice {
 public:
  void Clear();

  // Replaces the list with the offers of a channel-list answer
  // (ParseChannelListAnswer's lines; those without "=" are skipped).
  // `today`'s date decides which weeks are old. Throws ServerAnswerError
  // ("Сервер вернул неправильную информацию.") for an offer whose week
  // date cannot be read, that is shorter than its 11 trailing characters
  // or whose entry has no "%" after the "=" (so a request body can always
  // be built); the list is then left empty.
  void BuildFromOffers(const std::vector<std::string>& offers, const LoadedSet& loaded,
                       TDateTime today);

  // File import: a heading for the update file's week, then one entry per
  // described channel (its name only), in file order. A disabled entry is
  // kept checked whatever `checked` says (see above).
  void AddWeekHeading(TDateTime monday);
  void AddFileChannel(const std::string& name, bool checked, bool enabled);

  const std::vector<ChoiceEntry>& entries() const { return entries_; }

  // False, and nothing changed, for a heading, a disabled entry or an index
  // out of range.
  bool SetChecked(size_t index, bool checked);
  // "Пометить все" / "Снять все": every enabled entry.
  void CheckAllEnabled(bool checked);
  // Whether the wizard may go on: at least one entry checked and enabled.
  bool AnyChosen() const;

  // The schedule request's body: for each checked and enabled entry from
  // the top, its L and C (the text after the first "=", split at the first
  // "%"): "&chl=" L ".zlt_l" appended, and "&chl=" C ".zlt_c" put in front
  // unless the body already contains that text. Empty when nothing is
  // chosen.
  std::string ScheduleRequestBody() const;

  // What the list shows: a heading as "dd.mm.yyyy - dd.mm.yyyy" (its
  // Monday and the Sunday after), a channel entry up to its first "="
  // (whole when there is none).
  static std::string DisplayText(const ChoiceEntry& e);

 private:
  void AddOffer(const std::string& line, const LoadedSet& loaded, TDateTime today, size_t& group_start);

  std::vector<ChoiceEntry> entries_;
};

// A heading's text for a week's Monday (a whole day number) and back; false
// when `text` is not a number.
std::string WeekHeadingText(TDateTime monday);
bool ParseWeekHeadingText(const std::string& text, TDateTime& monday);

}  // namespace zlt

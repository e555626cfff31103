/*
 * Builds the list of channels a user can pick to download from the server's offer lines, and turns
 * the picks into a request body. LoadedChannels scans every week record for channels already
 * loaded, collecting their names and name-plus-week keys. BuildFromOffers turns each offer line
 * into an entry under a heading for its week, keeps each week's group sorted case-insensitively,
 * and sets the enabled and checked flags from the loaded set and today's date. Heading texts hold
 * the Monday's value as a number. ScheduleRequestBody turns the checked, enabled entries into
 * "&chl=" items.
 */
#include "updates/client/channel_choice.h"

#include <charconv>

#include "base/cp1251.h"
#include "tvdata/tv_base.h"
#include "tvdata/weeks.h"
#include "updates/client/server_protocol.h"

namespace zlt {
namespace {

// The characters after L "%" C on an offer line (the server's own field).
constexpr size_t kOfferTail = 11;
// "yyyy-mm-dd" right after the "=".
constexpr size_t kWeekDateLength = 10;

// from_chars would accept a leading '-', so the digit check also rejects signs. "-1" fails, as
// does empty text or text that is not fully consumed.
bool ParseDigits(std::string_view text, int& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The week date of an offer: year at characters 1-4, month at 6-7 and day
// at 9-10 of `date` (the separators are not looked at).
bool ParseOfferWeek(std::string_view date, TDateTime& week) {
  int year = 0, month = 0, day = 0;
  // For "2024-01-01" this gives 2024, 1 and 1. Characters 5 and 8 may be anything.
  if (date.size() != kWeekDateLength || !ParseDigits(date.substr(0, 4), year) ||
      !ParseDigits(date.substr(5, 2), month) || !ParseDigits(date.substr(8, 2), day))
    return false;
  return TryEncodeDate(year, month, day, week);
}

// The key matches the "name=yyyy-mm-dd" start of an offer line. For example, channel "X" in the
// week of 1 January 2024 gives "X=2024-01-01".
std::string NameWeek(const std::string& name, TDateTime week) {
  return name + "=" + FormatDateTime("yyyy-mm-dd", week);
}

}  // namespace

std::string WeekHeadingText(TDateTime monday) {
  char digits[32];
  // to_chars writes the shortest text that reads back to the same double, so ParseWeekHeadingText
  // recovers the exact Monday. On error the result is an empty string.
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, monday);
  return std::string(digits, ec == std::errc() ? end : digits);
}

bool ParseWeekHeadingText(const std::string& text, TDateTime& monday) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number. Any other text, such as an offer entry's "name=...", is
  // rejected.
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  monday = value;
  return true;
}

LoadedSet LoadedChannels(TTVBase& db) {
  LoadedSet loaded;
  for (Oid w : db.lUpdates().ElementOids()) {
    auto week = LoadTvObject<tUpdates>(db, w);
    // Week or channel records that cannot be loaded are skipped rather than failing the scan.
    if (!week) continue;
    for (Oid c : week->lUpdated->ElementOids()) {
      auto channel = LoadTvObject<tChanel>(db, c);
      if (!channel) continue;
      loaded.names.insert(channel->name);
      loaded.name_weeks.insert(NameWeek(channel->name, week->Weeks));
    }
  }
  return loaded;
}

void ChannelChoice::Clear() { entries_.clear(); }

void ChannelChoice::BuildFromOffers(const std::vector<std::string>& offers, const LoadedSet& loaded,
                                    TDateTime today) {
  entries_.clear();
  size_t group_start = 0;
  try {
    // Lines without '=' are ignored. group_start carries the current week group's first index from
    // one offer to the next.
    for (const std::string& line : offers)
      if (line.find('=') != std::string::npos) AddOffer(line, loaded, today, group_start);
  } catch (...) {
    // A bad offer empties the whole list, so no half-built choice remains.
    entries_.clear();
    throw;
  }
}

void ChannelChoice::AddOffer(const std::string& line, const LoadedSet& loaded, TDateTime today,
                             size_t& group_start) {
  const size_t eq = line.find('=');
  TDateTime week = 0;
  // Checking size < kOfferTail first keeps the subtraction from wrapping. The line must then still
  // hold '=', a ten-character date and the eleven-character tail. For example, length 40 with '='
  // at index 5 gives 29 >= 16, which passes.
  if (line.size() < kOfferTail || line.size() - kOfferTail < eq + 1 + kWeekDateLength ||
      !ParseOfferWeek(std::string_view(line).substr(eq + 1, kWeekDateLength), week))
    throw ServerAnswerError(WrongAnswerMessage());
  ChoiceEntry entry;
  entry.text = line.substr(0, line.size() - kOfferTail);
  // ScheduleRequestBody splits the text after '=' at this '%', so an entry without one is refused.
  if (entry.text.find('%', eq + 1) == std::string::npos) throw ServerAnswerError(WrongAnswerMessage());
  const std::string name = line.substr(0, eq);

  const std::string heading = WeekHeadingText(week);
  // The search for an existing heading covers all entries. Only a new heading moves group_start,
  // to the index just after it.
  bool have_heading = false;
  for (const ChoiceEntry& e : entries_)
    if (e.text == heading) have_heading = true;
  if (!have_heading) {
    entries_.push_back(ChoiceEntry{heading, false, false});
    group_start = entries_.size();
  }

  const std::string key = LowerCase(line);
  // Scans back from the end for the last entry whose lowercased text sorts below this line. The
  // new entry goes right after it, or at group_start if none does. For example, with "abc..." and
  // "xyz..." in the group, "mno..." lands between them.
  size_t at = group_start;
  for (size_t i = entries_.size(); i > group_start; --i) {
    if (LowerCase(entries_[i - 1].text) < key) {
      at = i;
      break;
    }
  }

  // An entry is disabled when this channel is already loaded for this very week. It starts checked
  // when the channel was loaded for any week.
  entry.enabled = loaded.name_weeks.count(NameWeek(name, week)) == 0;
  entry.checked = loaded.names.count(name) > 0;
  // Once the week is wholly past, the default check is dropped. A week of 1 January seen on 8
  // January gives 7 > 6, so the entry is unchecked.
  if (entry.enabled && DateOf(today) - week > 6) entry.checked = false;
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
}

void ChannelChoice::AddWeekHeading(TDateTime monday) {
  entries_.push_back(ChoiceEntry{WeekHeadingText(monday), false, false});
}

void ChannelChoice::AddFileChannel(const std::string& name, bool checked, bool enabled) {
  // A disabled file channel is always shown checked.
  entries_.push_back(ChoiceEntry{name, checked || !enabled, enabled});
}

bool ChannelChoice::SetChecked(size_t index, bool checked) {
  // Headings and disabled entries refuse the change, and the call returns false.
  if (index >= entries_.size() || !entries_[index].enabled) return false;
  entries_[index].checked = checked;
  return true;
}

void ChannelChoice::CheckAllEnabled(bool checked) {
  for (ChoiceEntry& e : entries_)
    if (e.enabled) e.checked = checked;
}

bool ChannelChoice::AnyChosen() const {
  for (const ChoiceEntry& e : entries_)
    if (e.checked && e.enabled) return true;
  return false;
}

std::string ChannelChoice::ScheduleRequestBody() const {
  std::string body;
  for (const ChoiceEntry& e : entries_) {
    if (!e.checked || !e.enabled) continue;
    const size_t eq = e.text.find('=');
    if (eq == std::string::npos) continue;  // a file import's entry: nothing to request
    // For text "name=P%C", the entry requests "&chl=P.zlt_l" and, when there is no '%', an empty
    // channel part.
    const std::string files = e.text.substr(eq + 1);
    const size_t percent = files.find('%');
    const std::string programmes = files.substr(0, percent);
    const std::string channel = percent == std::string::npos ? std::string() : files.substr(percent + 1);
    body += "&chl=" + programmes + ".zlt_l";
    const std::string channel_item = "&chl=" + channel + ".zlt_c";
    // Channel items go to the front of the body, each only once, even when several chosen entries
    // share the same channel file.
    if (body.find(channel_item) == std::string::npos) body = channel_item + body;
  }
  return body;
}

std::string ChannelChoice::DisplayText(const ChoiceEntry& e) {
  if (e.IsHeading()) {
    TDateTime monday = 0;
    // A heading is shown as its Monday-to-Sunday range, or as raw text if it does not parse as a
    // number.
    return ParseWeekHeadingText(e.text, monday) ? WeekRangeText(monday) : e.text;
  }
  // The part before '=' is the channel name. A file entry without '=' is shown whole.
  return e.text.substr(0, e.text.find('='));
}

}  // namespace zlt

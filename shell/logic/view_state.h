#pragma once
// Everything the programme lists' rules read besides the database and the
// clock: the page, the week and day chosen, the channel panel row, the sort
// choice per page, the view options, the type filter, the now-showing and
// search inputs and the reminder timing. The widgets write it; the logic
// only reads it (LoadingClick/CBWeeksChange set the week and the day).

#include <array>
#include <string>

#include "base/datetime.h"

namespace zlt {

enum Page : int { kWeekPage = 0, kNowPage = 1, kSearchPage = 2 };

// Day strip columns: 0..4 Monday..Friday, 5 and 8 gaps, 6 Saturday,
// 7 Sunday, 9 the whole week.
inline constexpr int kWholeWeekColumn = 9;
inline bool IsGapColumn(int column) { return column == 5 || column == 8; }

// Check states of the list context menu's view items.
struct ViewOptions {
  bool show_end_time = true;  // "Показывать время конца передачи"
  bool show_type = true;      // "Показывать тип передачи"
  bool lines = true;          // "Разделительные полосы"
  bool show_past = true;      // "Показывать прошедшие передачи"
  bool one_line = false;      // "Передачи в одну строку"
  bool pictures = true;       // "Отображать картинки"
};

inline constexpr int kTypeButtons = 16;  // genres 0..14, 15 favourites
inline constexpr int kMaxNowPlus = 6;

struct ViewState {
  int page = kWeekPage;       // -1 before the first page is shown
  TDateTime week_start = 0;   // the chosen week's Monday
  int day_start_hour = 6;     // "BeginDay", 0..12
  int day_column = 0;         // day strip column
  int channel_row = -1;       // the channel panel row the header shows
  // Per page: true "по времени начала передачи", false "по каналам в группе".
  std::array<bool, 3> sort_by_time{true, true, true};
  ViewOptions options;
  std::array<bool, kTypeButtons> type_hidden{};  // a pressed button hides its type
  int now_plus = 1;           // "NowPlus", 0..6
  int now_group = 0;          // now-showing group item: 0 all channels, k group k
  std::string search_text;    // as typed, Windows-1251
  bool search_alarms = false; // "Показать все установленные оповещения"
  int reminder_show = 5;      // "Show": minutes before the start
  int reminder_hide = 0;      // "Hide": minutes a popup stays, 0 = until clicked

  bool SortByTime() const { return page >= 0 && page < 3 ? sort_by_time[size_t(page)] : true; }
};

}  // namespace zlt

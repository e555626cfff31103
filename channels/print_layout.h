#pragma once
// The newspaper-style print layout: print rows in (programme rows, channel
// and day separators, as ProgrammeRow records), positioned text boxes per
// page out. All lengths are page units, tenths of a millimetre; all texts
// Windows-1251.
//
// The page: the printable area less the four margins is the usable area;
// it is cut into `columns` columns of width
//   (right - left - gap * (columns - 1)) div columns
// and rows flow down a column, on into the next, and onto a new page when
// the columns run out. A column starts at top + 2L (L = the height of "0"),
// leaving room for the page heading; nothing is placed below bottom - L,
// where the site address goes.
//
// Text measuring is the caller's (the painter's fonts): the layout asks for
// widths of single lines and heights of texts word-wrapped in a width. A
// "\n" in a text is a line break.
//
// Single-threaded; a layout run owns all its state.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/datetime.h"
#include "engine/oid.h"
#include "shell/logic/programme_row.h"

namespace zlt {

struct TextMeasure {
  // The width of `text` on one line.
  std::function<int(std::string_view text, int font_size, bool bold)> width;
  // The height of `text` word-wrapped in `width`.
  std::function<int(std::string_view text, int width, int font_size, bool bold)> height;
};

// What a channel separator's panel row prints as its heading.
struct PrintChannel {
  std::string name;
  Oid logo = kNullOid;
};

struct PrintLayoutOptions {
  // The page and its printable area, in page coordinates.
  int page_width = 2100, page_height = 2970;
  int area_left = 0, area_top = 0, area_right = 2100, area_bottom = 2970;
  int columns = 4;                                   // 1..100
  int margin_top = 25, margin_bottom = 25, margin_left = 20, margin_right = 20;
  int gap = 20;                                      // between columns
  bool new_channel_column = false;  // each channel (after a day's first) in a new column
  bool new_day_page = true;         // each day (after the first) on a new page
  bool end_time = true;             // "hh:nn-hh:nn" instead of "hh:nn"
  bool time_window = false;         // only programmes starting in [begin, end) hours
  int time_begin = 16, time_end = 24;  // hours 0..24; begin >= end crosses midnight
  bool limit_text = false;          // cut texts to text_limit characters + "..."
  int text_limit = 100;             // never below 20
  int font_size = 10;
  // Each programme row names its channel under the time (the on-screen
  // mode of a list that mixes channels).
  bool channel_lines = false;
  std::string heading;  // the page heading, bold at font_size + 2
  std::string site;     // the grey address at the bottom right
};

enum class PrintItemKind {
  kText,     // `text` in the rectangle, per align/wrap/elide
  kBox,      // a filled rectangle (fill)
  kLine,     // a horizontal line of thickness `height`, grey
  kLogo,     // the picture `logo` scaled into the rectangle
};

enum class PrintAlign { kLeft, kCentre, kRight };
enum class PrintFill { kNone, kSilver, kWhite };

struct PrintItem {
  PrintItemKind kind = PrintItemKind::kText;
  int x = 0, y = 0, width = 0, height = 0;
  std::string text;
  int font_size = 10;
  bool bold = false;
  bool grey = false;     // text in grey
  bool wrap = false;     // word-wrapped in the width, else one line
  bool elide = false;    // one line cut with "..." to the width
  PrintAlign align = PrintAlign::kLeft;
  PrintFill fill = PrintFill::kNone;  // kBox
  Oid logo = kNullOid;                // kLogo
};

struct PrintPage {
  std::vector<PrintItem> items;
};

struct PrintLayout {
  std::vector<PrintPage> pages;
  int left = 0, top = 0, right = 0, bottom = 0;  // the usable area
  int column_width = 0;
  int line_height = 0;   // L
  int time_width = 0;    // the time column
};

// The time text of a programme row: "hh:nn", with `end_time` "hh:nn-hh:nn".
std::string PrintTimeText(const ProgrammeRow& row, bool end_time);
// The body of a programme row: the text, with `limit_text` cut to
// max(limit, 20) characters followed by "..." when it was longer.
std::string PrintBodyText(std::string_view text, bool limit_text, int limit);
// A day heading: "DDDD (dd.mm.yyyy)" in upper case.
std::string PrintDayText(TDateTime day);

// Lays out `rows` (texts from rows.Text). `channel` gives the heading of a
// panel row (channel separators' and, with channel_lines, every row's
// `row`). Always at least one page. Page n (1-based) carries the heading,
// its rule, the site address and "n/count" bold at the top right.
PrintLayout LayOutPrint(const ProgrammeRows& rows, const PrintLayoutOptions& options,
                        const TextMeasure& measure, const std::function<PrintChannel(int row)>& channel);

}  // namespace zlt

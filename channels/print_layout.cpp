/*
 * Lays out a programme list as pages of positioned print items, walking the rows once. Day
 * separators become day headings and may set a time window, channel separators become channel
 * headings, and programmes become a time cell, an optional channel line and a wrapped body. A
 * cursor (x_, y_) moves down a column, then to the next column and the next page. A programme that
 * does not fit is split at a space and continued, with the headings repeated after a page break.
 * Page numbers are added last, once the count is known.
 */
#include "channels/print_layout.h"

#include <algorithm>
#include <optional>

#include "base/cp1251.h"

namespace zlt {

namespace {

constexpr int kHeadingExtra = 8;  // a heading takes L + 8: a box of L + 6 and a gap of 2
constexpr int kRuleWidth = 2;

class Layouter {
 public:
  Layouter(const ProgrammeRows& rows, const PrintLayoutOptions& o, const TextMeasure& m,
           const std::function<PrintChannel(int)>& channel)
      : rows_(rows), o_(o), m_(m), channel_(channel) {}

  PrintLayout Run() {
    out_.left = o_.area_left + o_.margin_left;
    out_.right = o_.area_right - o_.margin_right;
    out_.top = o_.area_top + o_.margin_top;
    out_.bottom = o_.area_bottom - o_.margin_bottom;
    const int columns = std::max(1, o_.columns);
    // With an area 1000 wide, a gap of 20 and 3 columns, each column is (1000 - 40) / 3 = 320.
    out_.column_width = (out_.right - out_.left - o_.gap * (columns - 1)) / columns;
    // Measured in a very wide box so that "0" never wraps: one plain line.
    L_ = m_.height("0", 1 << 20, o_.font_size, false);
    out_.line_height = L_;
    const int digits = m_.width("000000", o_.font_size, true);
    // With end times the cell is twice the bold width of six zeros less 8, e.g. 60 gives 112.
    out_.time_width = o_.end_time ? 2 * digits - 8 : digits;
    x_ = out_.left;
    // The first page exists before any row, so page() always has a page to return.
    NewPage();

    for (int i = 0; i < rows_.Count(); ++i) {
      const ProgrammeRow r = rows_.At(i);
      if (r.IsDaySeparator()) {
        // A list's separator may carry the hour its TV day begins at.
        const TDateTime day = DateOf(r.end);
        DayHeading(day, false);
        if (o_.time_window) {
          window_from_ = day + o_.time_begin / 24.0;
          // An end hour not after the begin hour wraps into the next day: begin 6 and end 2 give
          // 06:00 to 02:00 of the next day; equal hours give a whole day.
          window_to_ = o_.time_begin < o_.time_end ? day + o_.time_end / 24.0 : day + 1 + o_.time_end / 24.0;
          windowed_ = true;
        }
      } else if (r.IsChannelSeparator()) {
        ChannelHeading(r.row, false);
      } else if (!windowed_ || (r.start >= window_from_ - kEps && r.start < window_to_ - kEps)) {
        Programme(r);
      }
    }
    FinishPages();
    return std::move(out_);
  }

 private:
  static constexpr double kEps = 1.0 / 86400000.0;  // a millisecond: stored times are rounded to it

  PrintPage& page() { return out_.pages.back(); }

  void Add(PrintItem item) { page().items.push_back(std::move(item)); }

  void NewPage() {
    out_.pages.emplace_back();
    fresh_ = true;
    x_ = out_.left;
    // Content begins two lines down, below the page heading and its rule.
    y_ = out_.top + 2 * L_;
    // The page heading.
    PrintItem h;
    h.x = out_.left;
    h.y = out_.top;
    h.width = out_.right - out_.left;
    h.height = m_.height("0", 1 << 20, o_.font_size + 2, true);
    h.text = o_.heading;
    h.font_size = o_.font_size + 2;
    h.bold = true;
    h.elide = true;
    Add(h);
    PrintItem rule;
    rule.kind = PrintItemKind::kLine;
    rule.x = out_.left;
    rule.y = out_.top + L_ + 4;
    rule.width = out_.right - out_.left;
    rule.height = kRuleWidth;
    Add(rule);
    if (!o_.site.empty()) {
      PrintItem site;
      site.width = m_.width(o_.site, o_.font_size, false);
      site.x = out_.right - site.width;
      // The site text sits on the bottom line, which Fits keeps free.
      site.y = out_.bottom - L_;
      site.height = L_;
      site.text = o_.site;
      site.font_size = o_.font_size;
      site.grey = true;
      Add(site);
    }
  }

  // Moves to the next column, or to a new page when the columns run out.
  // True when a new page started.
  bool NextColumn() {
    fresh_ = true;
    y_ = out_.top + 2 * L_;
    x_ += out_.column_width + o_.gap;
    // With left 0, width 320, gap 20 and right 1000, x goes 0, 340, 680, then 1020 opens a new
    // page.
    if (x_ >= out_.right) {
      NewPage();
      return true;
    }
    return false;
  }

  bool Fits(int h) const { return y_ + h <= out_.bottom - L_; }

  // The room check before a heading: a new column (or page) when `h` does
  // not fit. True when a new page started.
  bool Room(int h) { return Fits(h) ? false : NextColumn(); }

  // After a page break inside a day or a channel: the headings again.
  void RepeatHeadings(bool with_channel) {
    // day_ and channel_row_ are set by the headings; repeated headings get white boxes instead of
    // silver.
    if (day_) DayHeading(*day_, true);
    if (with_channel && channel_row_) ChannelHeading(*channel_row_, true);
  }

  void HeadingBox(bool repeated) {
    PrintItem box;
    box.kind = PrintItemKind::kBox;
    box.x = x_;
    box.y = y_;
    box.width = out_.column_width;
    box.height = L_ + 6;
    box.fill = repeated ? PrintFill::kWhite : PrintFill::kSilver;
    Add(box);
  }

  void DayHeading(TDateTime day, bool repeated) {
    if (!repeated) {
      // With new_day_page every day but the first starts a new page.
      if (o_.new_day_page && day_printed_) NewPage();
      channels_in_day_ = 0;
    }
    // A break here needs no repeated heading, since this heading is the one being placed.
    Room(L_ + kHeadingExtra);
    HeadingBox(repeated);
    PrintItem t;
    t.x = x_;
    t.y = y_ + 3;
    t.width = out_.column_width;
    t.height = L_;
    t.text = PrintDayText(day);
    t.font_size = o_.font_size;
    t.align = PrintAlign::kCentre;
    t.elide = true;
    Add(t);
    y_ += L_ + kHeadingExtra;
    day_ = day;
    day_printed_ = true;
    // A new day forgets the channel, so breaks repeat only the day until the next channel heading.
    if (!repeated) channel_row_.reset();
  }

  void ChannelHeading(int row, bool repeated) {
    if (!repeated && o_.new_channel_column && channels_in_day_ > 0) {
      // Each channel after the first of a day starts a column; on a new page only the day heading
      // comes back.
      if (NextColumn()) RepeatHeadings(false);
    }
    // For a repeated heading no repeat follows, since its caller just reprinted the day heading.
    if (Room(L_ + kHeadingExtra) && !repeated) RepeatHeadings(false);
    const PrintChannel c = channel_(row);
    HeadingBox(repeated);
    // The logo square of L + 4 is reserved even when there is no logo, keeping the names aligned.
    const int logo_side = L_ + 4;
    if (c.logo != kNullOid) {
      PrintItem logo;
      logo.kind = PrintItemKind::kLogo;
      logo.x = x_ + 1;
      logo.y = y_ + 1;
      logo.width = logo_side - 1;
      logo.height = logo_side;
      logo.logo = c.logo;
      Add(logo);
    }
    PrintItem t;
    t.x = x_ + logo_side;
    t.y = y_ + 3;
    t.width = out_.column_width - logo_side;
    t.height = L_;
    t.text = c.name;
    t.font_size = o_.font_size;
    t.align = PrintAlign::kCentre;
    t.elide = true;
    Add(t);
    y_ += L_ + kHeadingExtra;
    channel_row_ = row;
    if (!repeated) ++channels_in_day_;
  }

  int BodyHeight(std::string_view body) const {
    return m_.height(body, out_.column_width - out_.time_width, o_.font_size, false);
  }

  void PlaceRow(const std::string& time, const std::string& channel_line, const std::string& body, int h) {
    if (!time.empty()) {
    PrintItem t;
    t.x = x_;
    t.y = y_;
    t.width = out_.time_width;
    t.height = L_;
    t.text = time;
    t.font_size = o_.font_size;
    t.bold = true;
    t.align = PrintAlign::kCentre;
    Add(t);
    }
    if (!channel_line.empty()) {
      PrintItem c;
      c.x = x_;
      c.y = y_ + L_;
      c.width = out_.time_width;
      c.height = L_;
      c.text = channel_line;
      c.font_size = o_.font_size;
      c.elide = true;
      Add(c);
    }
    PrintItem b;
    b.x = x_ + out_.time_width;
    b.y = y_;
    b.width = out_.column_width - out_.time_width;
    b.height = h;
    b.text = body;
    b.font_size = o_.font_size;
    b.wrap = true;
    Add(b);
    // A row takes at least one line, or two with a channel line, even when its body is shorter.
    y_ += std::max(h, channel_line.empty() ? L_ : 2 * L_);
    fresh_ = false;
  }

  // The characters of `body` (cut at a space) whose wrapped height still
  // fits this column; 0 when not even the first word does.
  size_t FittingPrefix(const std::string& body) const {
    size_t fit = 0;
    // Tries the prefixes ending at each space in turn and keeps the longest one before the first
    // that does not fit.
    for (size_t at = body.find(' '); at != std::string::npos; at = body.find(' ', at + 1)) {
      if (!Fits(BodyHeight(std::string_view(body).substr(0, at)))) break;
      fit = at;
    }
    return fit;
  }

  void Programme(const ProgrammeRow& r) {
    std::string time = PrintTimeText(r, o_.end_time);
    std::string channel_line;
    std::string body = PrintBodyText(rows_.Text(r), o_.limit_text, o_.text_limit);
    if (o_.channel_lines) {
      channel_line = " " + channel_(r.row).name;
      // The leading newline leaves the body's first line empty, so the text begins beside the
      // channel name, below the time.
      body = "\n" + body;
    }
    for (;;) {
      const int h = BodyHeight(body);
      if (Fits(h)) {
        PlaceRow(time, channel_line, body, h);
        return;
      }
      const size_t fit = FittingPrefix(body);
      // Without this case a word too tall for any column would move on to new columns without end.
      if (fit == 0 && fresh_) {
        // Not even one word fits an empty column: it goes here all the same.
        PlaceRow(time, channel_line, body, h);
        return;
      }
      if (fit > 0) {
        // The part that fits carries the time; the rest follows at the top
        // of the next column.
        PlaceRow(time, channel_line, body.substr(0, fit), BodyHeight(std::string_view(body).substr(0, fit)));
        // The placed prefix and the space after it are dropped; only the first part carries the
        // time and channel line.
        body.erase(0, fit + 1);
        time.clear();
        channel_line.clear();
      }
      // When nothing fits in a column that already has rows, the whole programme moves on;
      // headings are repeated only when a page starts.
      if (NextColumn()) RepeatHeadings(true);
    }
  }

  void FinishPages() {
    // Numbers read "n/count", e.g. "2/5", right-aligned at the top right of each page over the
    // elided page heading.
    const int count = int(out_.pages.size());
    for (int n = 0; n < count; ++n) {
      PrintItem p;
      p.text = std::to_string(n + 1) + "/" + std::to_string(count);
      p.font_size = o_.font_size + 2;
      p.bold = true;
      p.width = m_.width(p.text, p.font_size, true);
      p.height = m_.height("0", 1 << 20, p.font_size, true);
      p.x = out_.right - p.width;
      p.y = out_.top;
      p.align = PrintAlign::kRight;
      out_.pages[size_t(n)].items.push_back(p);
    }
  }

  const ProgrammeRows& rows_;
  const PrintLayoutOptions& o_;
  const TextMeasure& m_;
  const std::function<PrintChannel(int)>& channel_;
  PrintLayout out_;
  int L_ = 0;
  int x_ = 0, y_ = 0;
  bool fresh_ = true;  // nothing but headings in the current column yet
  bool windowed_ = false;
  TDateTime window_from_ = 0, window_to_ = 0;
  std::optional<TDateTime> day_;
  std::optional<int> channel_row_;
  bool day_printed_ = false;
  int channels_in_day_ = 0;
};

}  // namespace

std::string PrintTimeText(const ProgrammeRow& row, bool end_time) {
  std::string t = FormatDateTime("hh:nn", row.start);
  if (end_time) t += FormatDateTime("-hh:nn", row.end);
  return t;
}

std::string PrintBodyText(std::string_view text, bool limit_text, int limit) {
  // Limits under 20 are raised to 20: with limit 10 a 30-byte text becomes its first 20 bytes and
  // "...".
  const size_t n = size_t(std::max(limit, 20));
  if (!limit_text || text.size() <= n) return std::string(text);
  return std::string(text.substr(0, n)) + "...";
}

std::string PrintDayText(TDateTime day) { return UpperCase(FormatDateTime("dddd (dd.mm.yyyy)", day)); }

PrintLayout LayOutPrint(const ProgrammeRows& rows, const PrintLayoutOptions& options, const TextMeasure& measure,
                        const std::function<PrintChannel(int row)>& channel) {
  // Each call uses a fresh Layouter, which keeps references to the arguments only for the length
  // of the call.
  return Layouter(rows, options, measure, channel).Run();
}

}  // namespace zlt

// The page layout on a fixed-pitch measure: every character 10 units wide,
// every line 40 high, texts wrapped at spaces (a word longer than the width
// is broken), so heights and positions can be worked out by hand.
#include "channels/print_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/cp1251.h"

namespace zlt {
namespace {

constexpr int kChar = 10;
constexpr int kLine = 40;

int WrappedLines(std::string_view text, int width) {
  const size_t per_line = size_t(std::max(1, width / kChar));
  int lines = 0;
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    std::string_view para = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
    // Greedy word wrap of one paragraph.
    size_t used = 0;
    int para_lines = 1;
    size_t i = 0;
    while (i < para.size()) {
      size_t j = para.find(' ', i);
      if (j == std::string_view::npos) j = para.size();
      size_t word = j - i;
      const size_t need = used == 0 ? word : used + 1 + word;
      if (need <= per_line) {
        used = need;
      } else if (used == 0) {
        para_lines += int((word - 1) / per_line);
        used = word % per_line == 0 ? per_line : word % per_line;
      } else {
        ++para_lines;
        used = 0;
        continue;
      }
      i = j + 1;
    }
    lines += para_lines;
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return lines;
}

TextMeasure FixedMeasure() {
  return {[](std::string_view text, int, bool) { return int(text.size()) * kChar; },
          [](std::string_view text, int width, int, bool) { return WrappedLines(text, width) * kLine; }};
}

class PrintLayoutTest : public ::testing::Test {
 protected:
  PrintLayoutTest() {
    // A page whose printable area is the page, 2100 x 2970 (A4 upright).
    o_.area_left = 0;
    o_.area_top = 0;
    o_.area_right = 2100;
    o_.area_bottom = 2970;
    o_.margin_left = o_.margin_right = 20;
    o_.margin_top = o_.margin_bottom = 25;
    o_.gap = 20;
    o_.columns = 4;
    o_.new_day_page = false;
    o_.heading = "Heading";
  }

  static TDateTime Day(int d) { return EncodeDate(2026, 12, d); }
  void AddDay(int d) { rows_.Append(ProgrammeRow::DaySeparator(Day(d))); }
  void AddChannel(int panel_row) {
    ProgrammeRow r;
    r.row = panel_row;
    rows_.Append(r);
  }
  void AddProgramme(TDateTime start, TDateTime end, const std::string& text, int panel_row = 1) {
    ProgrammeRow r;
    r.start = start;
    r.end = end;
    r.row = panel_row;
    r.text = texts_.Add(text);
    rows_.Append(r);
  }

  PrintLayout Run() {
    return LayOutPrint(rows_, o_, FixedMeasure(), [](int row) {
      return PrintChannel{"Channel" + std::to_string(row), kNullOid};
    });
  }

  // The texts of a page's text items in the order they were placed, each
  // with its column index ("c:text"), page heading and numbers left out.
  std::vector<std::string> Texts(const PrintLayout& layout, size_t page) const {
    std::vector<std::string> out;
    for (const PrintItem& item : layout.pages.at(page).items) {
      if (item.kind != PrintItemKind::kText || item.text == o_.heading || item.grey || item.y == layout.top)
        continue;
      const int column = (item.x - layout.left) / (layout.column_width + o_.gap);
      out.push_back(std::to_string(column) + ":" + item.text);
    }
    return out;
  }

  TextPool texts_;
  ProgrammeRows rows_{texts_};
  PrintLayoutOptions o_;
};

TEST_F(PrintLayoutTest, ColumnWidthIsTheUsableWidthLessGapsSharedOut) {
  // 2100 less margins 20 + 20 less three gaps of 20, in four: 500.
  struct Case {
    int columns, gap, expected;
  } cases[] = {{4, 20, 500}, {1, 20, 2060}, {3, 0, 686}, {5, 15, 400}};
  for (const Case& c : cases) {
    o_.columns = c.columns;
    o_.gap = c.gap;
    const PrintLayout layout = Run();
    EXPECT_EQ(layout.column_width, c.expected) << c.columns << " columns, gap " << c.gap;
    EXPECT_EQ(layout.left, 20);
    EXPECT_EQ(layout.right, 2080);
    EXPECT_EQ(layout.top, 25);
    EXPECT_EQ(layout.bottom, 2945);
  }
}

TEST_F(PrintLayoutTest, HeadingsAndRowsFlowDownAColumn) {
  AddDay(7);
  AddChannel(1);
  AddProgramme(Day(7) + 6.0 / 24, Day(7) + 7.0 / 24, "Morning news");
  const PrintLayout layout = Run();
  ASSERT_EQ(layout.pages.size(), 1u);
  EXPECT_EQ(Texts(layout, 0), (std::vector<std::string>{"0:" + Utf8ToCp1251("ПОНЕДЕЛЬНИК (07.12.2026)"),
                                                       "0:Channel1", "0:06:00-07:00", "0:Morning news"}));
  // The time column: "000000" twice less 8 with end times; the body right of it.
  EXPECT_EQ(layout.time_width, 2 * 60 - 8);
  const auto& items = layout.pages[0].items;
  const auto body = std::find_if(items.begin(), items.end(), [](const PrintItem& i) { return i.text == "Morning news"; });
  ASSERT_NE(body, items.end());
  // y: top 25 + 2L, then two headings of L + 8.
  EXPECT_EQ(body->y, 25 + 2 * kLine + 2 * (kLine + 8));
  EXPECT_EQ(body->x, 20 + layout.time_width);
  EXPECT_EQ(body->width, 500 - layout.time_width);
  // Headings sit in silver boxes a column wide.
  const auto box = std::find_if(items.begin(), items.end(), [](const PrintItem& i) { return i.kind == PrintItemKind::kBox; });
  ASSERT_NE(box, items.end());
  EXPECT_EQ(box->fill, PrintFill::kSilver);
  EXPECT_EQ(box->width, 500);
  EXPECT_EQ(box->height, kLine + 6);
}

TEST_F(PrintLayoutTest, LongTextContinuesInTheNextColumnAndOnANewPageUnderRepeatedHeadings) {
  o_.end_time = false;  // time column 60, body 440 wide: 44 characters a line
  AddDay(7);
  AddChannel(3);
  // Lines available in a column after the headings: from 25 + 80 + 96 = 201
  // down to 2945 - 40 = 2905: 67 lines. 4 columns less the headings' room
  // hold 277 lines; 334 lines of text need a second page.
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "word ";  // 9 words a line: 334 lines
  text.pop_back();
  AddProgramme(Day(7) + 20.0 / 24, Day(7) + 21.0 / 24, text, 3);
  const PrintLayout layout = Run();
  ASSERT_EQ(layout.pages.size(), 2u);
  const auto first = Texts(layout, 0);
  // Page 1: the headings, the time once, and a piece of the text in each
  // column, which starts at the column's top (no heading repeated there).
  ASSERT_GE(first.size(), 6u);
  EXPECT_EQ(first[1], "0:Channel3");
  EXPECT_EQ(first[2], "0:20:00");
  for (int c = 0; c < 4; ++c)
    EXPECT_EQ(std::count_if(first.begin(), first.end(),
                            [&](const std::string& t) { return t.rfind(std::to_string(c) + ":word", 0) == 0; }),
              1)
        << "column " << c;
  // Page 2: the day and channel headings again (white boxes), then the rest
  // of the text without a time.
  const auto second = Texts(layout, 1);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0], "0:" + Utf8ToCp1251("ПОНЕДЕЛЬНИК (07.12.2026)"));
  EXPECT_EQ(second[1], "0:Channel3");
  EXPECT_EQ(second[2].substr(0, 6), "0:word");
  int white = 0;
  for (const PrintItem& i : layout.pages[1].items) white += i.kind == PrintItemKind::kBox && i.fill == PrintFill::kWhite;
  EXPECT_EQ(white, 2);
  // No word is lost or doubled across the pieces.
  size_t words = 0;
  for (size_t p = 0; p < 2; ++p)
    for (const PrintItem& i : layout.pages[p].items)
      if (i.wrap) words += size_t(std::count(i.text.begin(), i.text.end(), ' ')) + 1;
  EXPECT_EQ(words, 3000u);
  // Every piece stays above bottom - L.
  for (size_t p = 0; p < 2; ++p)
    for (const PrintItem& i : layout.pages[p].items)
      if (i.wrap) {
        EXPECT_LE(i.y + i.height, layout.bottom - kLine);
      }
}

TEST_F(PrintLayoutTest, TimeWindowAcrossMidnightTakesTheStartsFrom22To02) {
  o_.time_window = true;
  o_.time_begin = 22;
  o_.time_end = 2;
  // The day separator as built by parameters (midnight) and as a list
  // makes it (the TV day's first hour): the same window.
  for (const TDateTime separator : {Day(7), Day(7) + 6.0 / 24}) {
    rows_.Clear();
    rows_.Append(ProgrammeRow::DaySeparator(separator));
    AddChannel(1);
    struct Row {
      int day, hour, minute;
      const char* text;
    } programmes[] = {{7, 21, 59, "before"}, {7, 22, 0, "at22"}, {7, 23, 30, "late"},
                      {8, 1, 59, "night"},   {8, 2, 0, "at02"},  {8, 6, 0, "morning"}};
    for (const Row& p : programmes) {
      const TDateTime start = Day(p.day) + (p.hour + p.minute / 60.0) / 24;
      AddProgramme(start, start + 1.0 / 48, p.text);
    }
    std::vector<std::string> bodies;
    const PrintLayout layout = Run();
    for (const PrintItem& i : layout.pages.at(0).items)
      if (i.wrap) bodies.push_back(i.text);
    EXPECT_EQ(bodies, (std::vector<std::string>{"at22", "late", "night"}));
  }
}

TEST_F(PrintLayoutTest, TextLimitCutsToTwentyCharactersAndDots) {
  EXPECT_EQ(PrintBodyText("abcdefghijklmnopqrstuvwxyz", true, 20), "abcdefghijklmnopqrst...");
  EXPECT_EQ(PrintBodyText("abcdefghijklmnopqrstuvwxyz", true, 5), "abcdefghijklmnopqrst...");  // never below 20
  EXPECT_EQ(PrintBodyText("abcdefghijklmnopqrst", true, 20), "abcdefghijklmnopqrst");
  EXPECT_EQ(PrintBodyText("abcdefghijklmnopqrstuvwxyz", false, 20), "abcdefghijklmnopqrstuvwxyz");
  o_.limit_text = true;
  o_.text_limit = 20;
  AddProgramme(Day(7) + 0.5, Day(7) + 0.6, "An announcement that runs on and on");
  bool found = false;
  const PrintLayout layout = Run();
  for (const PrintItem& i : layout.pages.at(0).items) found |= i.wrap && i.text == "An announcement that...";
  EXPECT_TRUE(found);
}

TEST_F(PrintLayoutTest, NewDayStartsANewPageAndNewChannelANewColumn) {
  o_.new_day_page = true;
  o_.new_channel_column = true;
  AddDay(7);
  AddChannel(1);
  AddProgramme(Day(7) + 0.5, Day(7) + 0.6, "one");
  AddChannel(2);
  AddProgramme(Day(7) + 0.5, Day(7) + 0.6, "two");
  AddDay(8);
  AddChannel(1);
  AddProgramme(Day(8) + 0.5, Day(8) + 0.6, "three");
  const PrintLayout layout = Run();
  ASSERT_EQ(layout.pages.size(), 2u);
  EXPECT_EQ(Texts(layout, 0), (std::vector<std::string>{"0:" + Utf8ToCp1251("ПОНЕДЕЛЬНИК (07.12.2026)"),
                                                       "0:Channel1", "0:12:00-14:24", "0:one", "1:Channel2",
                                                       "1:12:00-14:24", "1:two"}));
  EXPECT_EQ(Texts(layout, 1), (std::vector<std::string>{"0:" + Utf8ToCp1251("ВТОРНИК (08.12.2026)"),
                                                       "0:Channel1", "0:12:00-14:24", "0:three"}));
}

TEST_F(PrintLayoutTest, ChannelLinesGoUnderTheTimeAndOpenTheBodyWithALineBreak) {
  o_.channel_lines = true;
  AddProgramme(Day(7) + 0.5, Day(7) + 0.6, "News", 4);
  const auto texts = Texts(Run(), 0);
  EXPECT_EQ(texts, (std::vector<std::string>{"0:12:00-14:24", "0: Channel4", "0:\nNews"}));
}

TEST_F(PrintLayoutTest, EveryPageCarriesHeadingRuleSiteAndBoldNumber) {
  o_.site = "https://example.net/";
  o_.new_day_page = true;
  for (int d = 7; d <= 9; ++d) {
    AddDay(d);
    AddProgramme(Day(d) + 0.5, Day(d) + 0.6, "x");
  }
  const PrintLayout layout = Run();
  ASSERT_EQ(layout.pages.size(), 3u);
  for (size_t p = 0; p < 3; ++p) {
    const auto& items = layout.pages[p].items;
    auto find = [&](auto pred) { return std::find_if(items.begin(), items.end(), pred); };
    const auto heading = find([&](const PrintItem& i) { return i.text == "Heading"; });
    ASSERT_NE(heading, items.end());
    EXPECT_TRUE(heading->bold);
    EXPECT_EQ(heading->font_size, o_.font_size + 2);
    EXPECT_EQ(heading->x, layout.left);
    EXPECT_EQ(heading->y, layout.top);
    const auto rule = find([](const PrintItem& i) { return i.kind == PrintItemKind::kLine; });
    ASSERT_NE(rule, items.end());
    EXPECT_EQ(rule->y, layout.top + kLine + 4);
    EXPECT_EQ(rule->width, layout.right - layout.left);
    const auto site = find([](const PrintItem& i) { return i.grey; });
    ASSERT_NE(site, items.end());
    EXPECT_EQ(site->x + site->width, layout.right);
    EXPECT_EQ(site->y, layout.bottom - kLine);
    const std::string number = std::to_string(p + 1) + "/3";
    const auto n = find([&](const PrintItem& i) { return i.text == number; });
    ASSERT_NE(n, items.end());
    EXPECT_TRUE(n->bold);
    EXPECT_EQ(n->x + n->width, layout.right);
    EXPECT_EQ(n->y, layout.top);
  }
}

}  // namespace
}  // namespace zlt

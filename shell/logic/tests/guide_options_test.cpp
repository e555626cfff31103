/*
 * Checks the command-line parser and the time-zone list texts. ParseGuideOptions takes the
 * arguments and an error string. When an option is unknown, lacks its value or has a value it
 * cannot read, it returns an empty result and names that option in the error. Options and the file
 * argument may come in any order. The print options come together: a PDF path, a week date,
 * channel names, a day range and a column count. ZoneItemText turns a list position into an item's
 * text: the offset in brackets, then the places.
 */
#include "shell/logic/guide_options.h"

#include <gtest/gtest.h>

#include "base/cp1251.h"
#include "shell/logic/zone_list.h"

namespace zlt {
namespace {

TEST(GuideOptionsTest, OptionsAndTheFileArgumentInAnyOrder) {
  std::string error;
  auto options = ParseGuideOptions({"--folder", "/tmp/g", "week.zlt_l", "--now", "12.02.2007 20:30",
                                    "second.zlt_l", "--screenshots", "shots", "--language", "english.zltlang"},
                                   error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->file_argument, "week.zlt_l");
  EXPECT_EQ(*options->folder, "/tmp/g");
  EXPECT_EQ(*options->screenshots, "shots");
  ASSERT_TRUE(options->language);
  EXPECT_EQ(*options->language, "english.zltlang");
  ASSERT_TRUE(options->now);
  TDateTime expected = 0;
  // --now must hold the same time that TryParseDateToMinute gives for its text.
  ASSERT_TRUE(TryParseDateToMinute("12.02.2007 20:30", expected));
  EXPECT_DOUBLE_EQ(*options->now, expected);
  EXPECT_FALSE(options->first_paint_report);

  auto none = ParseGuideOptions({}, error);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->file_argument.empty());
  // With no arguments, every optional value stays unset.
  EXPECT_FALSE(none->folder || none->now || none->screenshots || none->language);
}

TEST(GuideOptionsTest, BadOptionsSayWhich) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--folder"}, "--folder"},
      {{"--now", "31.02.2007 10:00"}, "--now"},
      {{"--now", "tomorrow"}, "--now"},
      {{"--screenshots", ""}, "--screenshots"},
      {{"--language"}, "--language"},
      {{"--language", ""}, "--language"},
      {{"--colour", "red"}, "--colour"},
      {{"--print-pdf"}, "--print-pdf"},
      {{"--week", "32.12.2026"}, "--week"},
      {{"--days", "0-3"}, "--days"},
      {{"--days", "5-2"}, "--days"},
      {{"--days", "1-8"}, "--days"},
      {{"--columns", "0"}, "--columns"},
      {{"--columns", "4x"}, "--columns"},
  };
  // Missing or empty values, impossible dates such as 31.02 or 32.12, an unknown option, day 0 or
  // 8, the reversed range 5-2, and a column count of 0 or with trailing text are all refused.
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseGuideOptions(c.args, error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

TEST(GuideOptionsTest, PrintToPdfTakesWeekChannelsDaysAndColumns) {
  std::string error;
  auto options = ParseGuideOptions({"--print-pdf", "out.pdf", "--week", "14.12.2026", "--channels", "A,B C,,D",
                                    "--days", "2-5", "--columns", "3"},
                                   error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(*options->print_pdf, "out.pdf");
  ASSERT_TRUE(options->print_week);
  EXPECT_DOUBLE_EQ(*options->print_week, EncodeDate(2026, 12, 14));
  // The channel list splits on commas, keeps spaces inside names and drops empty pieces.
  EXPECT_EQ(options->print_channels, (std::vector<std::string>{"A", "B C", "D"}));
  EXPECT_EQ(options->print_first_day, 2);
  EXPECT_EQ(options->print_last_day, 5);
  EXPECT_EQ(options->print_columns, 3);

  // A single day number sets both ends of the range; options not given stay unset or empty.
  auto one_day = ParseGuideOptions({"--print-pdf", "x.pdf", "--days", "6"}, error);
  ASSERT_TRUE(one_day) << error;
  EXPECT_EQ(one_day->print_first_day, 6);
  EXPECT_EQ(one_day->print_last_day, 6);
  EXPECT_FALSE(one_day->print_week || one_day->print_columns);
  EXPECT_TRUE(one_day->print_channels.empty());
}

TEST(ZoneListTest, ItemsReadTheOffsetAndThePlaces) {
  // Items step by half an hour from GMT -30:00 at item 0, so item i is (i - 60) × 30 minutes: 53
  // gives -03:30 and 65 gives +02:30.
  EXPECT_EQ(Cp1251ToUtf8(ZoneItemText(0)), "(GMT -30:00)");
  EXPECT_EQ(Cp1251ToUtf8(ZoneItemText(60)),
            "(GMT  00:00) Время по Гринвичу, Дублин, Лондон, Лиссабон, Эдинбург, Касабланка");
  EXPECT_EQ(Cp1251ToUtf8(ZoneItemText(120)), "(GMT +30:00)");
  EXPECT_EQ(Cp1251ToUtf8(ZoneItemText(59)), "(GMT -00:30)");
  EXPECT_EQ(Cp1251ToUtf8(ZoneItemText(53)), "(GMT -03:30) Ньюфаундленд");
  // An offset with no places keeps the space after the bracket.
  EXPECT_EQ(Cp1251ToUtf8(ZoneItemText(65)), "(GMT +02:30) ");
  EXPECT_EQ(Cp1251ToUtf8(ZoneItemText(kDefaultZoneItem)),
            "(GMT +03:00) Москва, С-Петербург, Волгоград, Багдад, Кувейт, Найроби");
  // Positions outside 0 to kZoneItems - 1 give an empty text.
  EXPECT_EQ(ZoneItemText(-1), "");
  EXPECT_EQ(ZoneItemText(kZoneItems), "");
  // In every item, the bracket closing the offset sits at index kZoneItemBoldChars - 2.
  for (int item = 0; item < kZoneItems; ++item) {
    const std::string text = ZoneItemText(item);
    ASSERT_GE(text.size(), size_t(kZoneItemBoldChars - 1)) << item;
    EXPECT_EQ(text[kZoneItemBoldChars - 2], ')') << item;
  }
}

}  // namespace
}  // namespace zlt

/*
 * Tests the date-time library, whose values count days from 1899-12-30 and hold the time of day as
 * a fraction. It covers encoding and decoding of dates and times, rounding to the millisecond,
 * weekdays, Unix seconds, FormatDateTime and two strict text parsers. Decoding rounds to the
 * nearest millisecond and lets that rounding carry into the date, so many cases sit a hair below a
 * midnight. FormatDateTime takes and returns CP1251 text; the format tests keep their strings in
 * UTF-8, convert both ways through CheckFormats, and run once per locale in kTestLocales. Each
 * failing Try function must leave its output untouched, which the tests check against a sentinel
 * value.
 */
#include "base/datetime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "base/cp1251.h"
#include "base/tests/in_locale.h"

namespace zlt {
namespace {

// Year, month and day as DecodeDate splits a value; holds both expected dates and decoded results.
struct Ymd {
  int y, m, d;
};

// Decodes only the calendar date of dt, so a test can compare all three parts at once.
Ymd DateParts(TDateTime dt) {
  Ymd r{};
  DecodeDate(dt, r.y, r.m, r.d);
  return r;
}

// Renders the decoded time as h:n:s.ms with no zero padding, so 09:05:07.045 becomes "9:5:7.45";
// the expected strings in the tests use this form.
std::string TimeText(TDateTime dt) {
  int h = 0, n = 0, s = 0, ms = 0;
  DecodeTime(dt, h, n, s, ms);
  return std::to_string(h) + ":" + std::to_string(n) + ":" + std::to_string(s) + "." +
         std::to_string(ms);
}

// Each pair is checked both ways: encoding must give the serial, and decoding the serial must give
// the date. 1900-03-01 is 61 because 1900 is not a leap year: 1900-01-01 is 2, plus 31 for January
// and 28 for February. The cases reach years 1 and 9999 and dates below day 0.
TEST(DateTime, KnownDates) {
  struct Case {
    int y, m, d;
    double serial;
  };
  const Case cases[] = {
      {1899, 12, 30, 0},      {1899, 12, 31, 1},    {1900, 1, 1, 2},
      {1900, 3, 1, 61},       {1970, 1, 1, 25569},  {2000, 3, 1, 36586},
      {2024, 2, 29, 45351},   {2026, 12, 14, 46370}, {1899, 12, 29, -1},
      {1600, 3, 1, -109511},  {1, 1, 1, -693593},   {9999, 12, 31, 2958465},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    const Ymd back = DateParts(c.serial);
    EXPECT_EQ(back.y, c.y) << c.serial;
    EXPECT_EQ(back.m, c.m) << c.serial;
    EXPECT_EQ(back.d, c.d) << c.serial;
  }
}

// Walks every day from 1895 to 2105, through the non-leap years 1900 and 2100 and the leap year
// 2000, and requires decode-then-encode to return the same serial; ASSERT stops at the first
// failure instead of flooding the log.
TEST(DateTime, EveryDayDecodesToItself) {
  for (double day = EncodeDate(1895, 1, 1); day <= EncodeDate(2105, 1, 1); day += 1) {
    const Ymd p = DateParts(day);
    ASSERT_EQ(EncodeDate(p.y, p.m, p.d), day);
  }
}

TEST(DateTime, InvalidDatesAndTimesAreRejected) {
  // Days past the month's length, month 0 or 13, day 0 and years outside 1..9999 must all fail.
  const Ymd badDates[] = {{2023, 2, 29}, {2024, 2, 30}, {2024, 4, 31}, {2024, 13, 1},
                          {2024, 0, 1},  {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
  for (const Ymd& d : badDates) {
    // TryEncodeDate must return false and keep the prior value of out; EncodeDate reports the same
    // dates by throwing std::invalid_argument.
    TDateTime out = 123;
    EXPECT_FALSE(TryEncodeDate(d.y, d.m, d.d, out)) << d.y << "-" << d.m << "-" << d.d;
    EXPECT_EQ(out, 123);
    EXPECT_THROW(EncodeDate(d.y, d.m, d.d), std::invalid_argument);
  }
  struct Hms {
    int h, n, s, ms;
  };
  // Each time field just past its range on either side; EncodeDateTime must reject a bad time even
  // when the date is valid.
  const Hms badTimes[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000},
                          {-1, 0, 0, 0}, {0, 0, 0, -1}};
  for (const Hms& t : badTimes) {
    EXPECT_THROW(EncodeTime(t.h, t.n, t.s, t.ms), std::invalid_argument) << t.h << ":" << t.n;
    EXPECT_THROW(EncodeDateTime(2024, 1, 1, t.h, t.n, t.s, t.ms), std::invalid_argument);
  }
}

// Leap years follow the Gregorian rule: 2000 is one, 1900 and 2100 are not. DaysInMonth returns 0
// for a month outside 1..12 instead of throwing.
TEST(DateTime, LeapYearsAndMonthLengths) {
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(2023));
  EXPECT_FALSE(IsLeapYear(2100));
  struct Case {
    int y, m, days;
  };
  const Case cases[] = {{2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2024, 1, 31},
                        {2024, 4, 30}, {2024, 12, 31}, {2024, 13, 0}, {2024, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(DaysInMonth(c.y, c.m), c.days) << c.y << "-" << c.m;
}

TEST(DateTime, TimeOfDay) {
  // A time of day is its share of 24 hours, so noon is 0.5 and 18:00 on day 2 is 2.75.
  EXPECT_EQ(EncodeTime(12, 0, 0), 0.5);
  EXPECT_EQ(EncodeTime(6, 0, 0), 0.25);
  EXPECT_EQ(EncodeDateTime(1900, 1, 1, 18, 0, 0), 2.75);
  // Every second of a day, with assorted milliseconds, decodes to itself.
  for (int sec = 0; sec < 86400; ++sec) {
    // Splits sec into h, n and s and picks a varying millisecond: sec 3661 gives 1:1:1 with (3661
    // * 7) % 1000 = 627 ms.
    const int h = sec / 3600, n = sec / 60 % 60, s = sec % 60, ms = (sec * 7) % 1000;
    const TDateTime dt = EncodeDateTime(2026, 12, 14, h, n, s, ms);
    int h2 = -1, n2 = -1, s2 = -1, ms2 = -1;
    DecodeTime(dt, h2, n2, s2, ms2);
    ASSERT_TRUE(h2 == h && n2 == n && s2 == s && ms2 == ms) << sec << " -> " << TimeText(dt);
    // No time of day may round over into the next date, not even 23:59:59 with its milliseconds.
    ASSERT_EQ(DateOf(dt), 46370);
  }
}

TEST(DateTime, DecodingRoundsToTheMillisecondAndCarriesIntoTheDate) {
  struct Case {
    double value;
    Ymd date;
    const char* time;
  };
  // Each value sits a hair from a millisecond boundary. 46370.99999 is 1e-5 of a day, 864 ms,
  // short of midnight and decodes as 23:59:59.136; 46370.99999999 is 0.864 ms short and rounds to
  // 23:59:59.999; 46370.999999999 is 0.0864 ms short and rounds up to midnight of the next date.
  const Case cases[] = {
      {0.9999999999, {1899, 12, 31}, "0:0:0.0"},
      {46370.999999999, {2026, 12, 15}, "0:0:0.0"},
      {46370.99999999, {2026, 12, 14}, "23:59:59.999"},
      {46370.99999, {2026, 12, 14}, "23:59:59.136"},
      {EncodeTime(10, 0, 0, 1) - 1e-12, {1899, 12, 30}, "10:0:0.1"},
      {EncodeDate(2026, 12, 31) + 0.99999999999, {2027, 1, 1}, "0:0:0.0"},
      // Before day 0 the fraction's absolute value is the time of day.
      {-1.25, {1899, 12, 29}, "6:0:0.0"},
      {-0.5, {1899, 12, 30}, "12:0:0.0"},
      {-1.9999999999, {1899, 12, 30}, "0:0:0.0"},
      {-2.9999999999, {1899, 12, 29}, "0:0:0.0"},
  };
  // Carries move to the next calendar date on both sides of day 0: -1.9999999999 is day -1 with a
  // fraction that rounds to a whole day, so it decodes as 1899-12-30, day 0.
  for (const Case& c : cases) {
    const Ymd d = DateParts(c.value);
    EXPECT_TRUE(d.y == c.date.y && d.m == c.date.m && d.d == c.date.d)
        << c.value << " -> " << d.y << "-" << d.m << "-" << d.d;
    EXPECT_EQ(TimeText(c.value), c.time) << c.value;
  }
  // DateOf and TimeOf apply the same rounding, so 0.9999999999 is day 1 with time 0, not day 0
  // with a time near 1.
  EXPECT_EQ(DateOf(0.9999999999), 1);
  EXPECT_EQ(TimeOf(0.9999999999), 0);
  EXPECT_EQ(DateOf(-1.25), -1);
  EXPECT_EQ(TimeOf(-1.25), 0.25);
  // Encoding before day 0 subtracts the time from the day number: day -1 at 6:00 is -1 - 0.25.
  EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
}

// Shifting by half hours leaves rounding noise; rounded, the result is the
// very value the encoding gives, before and after day 0 alike.
TEST(DateTime, RoundToMillisecondGivesTheEncodedValue) {
  // (zone - 6) / 48.0 shifts by whole half hours, from -33 to +27 hours; adding and subtracting
  // such fractions leaves noise in the low bits that RoundToMillisecond must remove.
  for (int zone = -60; zone <= 60; ++zone) {
    SCOPED_TRACE(zone);
    const TDateTime stored = EncodeDateTime(2026, 12, 7, 20, 0, 0);
    const TDateTime shifted = RoundToMillisecond(stored + (zone - 6) / 48.0);
    const TDateTime back = RoundToMillisecond(shifted - (zone - 6) / 48.0);
    EXPECT_EQ(back, stored);
    int y, mo, d, h, mi, s, ms;
    // The shifted value, once rounded, must equal the exact encoding of its own decoded fields, so
    // it compares equal to a value built from scratch.
    DecodeDateTime(shifted, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(shifted, EncodeDateTime(y, mo, d, h, mi, s, ms));
  }
  // Rounding also holds below day 0: noise of 1e-12 on -1.25 vanishes.
  EXPECT_EQ(RoundToMillisecond(-1.25 + 1e-12), -1.25);
}

// NaN and both infinities decode as day 0, 1899-12-30, without crashing; finite values far out of
// range give years outside 1..9999, and FormatDateTime still returns text for them.
TEST(DateTime, NonFiniteAndHugeValuesDoNotCrash) {
  for (double v : {std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity(),
                   -std::numeric_limits<double>::infinity()}) {
    const Ymd d = DateParts(v);
    EXPECT_TRUE(d.y == 1899 && d.m == 12 && d.d == 30) << v;
  }
  EXPECT_GT(DateParts(1e300).y, 9999);
  EXPECT_LT(DateParts(-1e300).y, 1);
  EXPECT_FALSE(FormatDateTime("dd.mm.yyyy dddd", 1e300).empty());
}

// DayOfWeekMon1 counts Monday as 1 through Sunday as 7, and DayOfWeekSun1 counts Sunday as 1
// through Saturday as 7. The weekday comes from the decoded calendar date: 1899-12-24 at 23:00 is
// about -6.96, whose floor would be the Saturday -7, yet it counts as Sunday. A value that rounds
// to midnight counts as the next day.
TEST(DateTime, DayOfWeekInBothNumberings) {
  struct Case {
    TDateTime dt;
    int mon1, sun1;
  };
  const Case cases[] = {
      {EncodeDate(2026, 12, 14), 1, 2},                 // Monday
      {EncodeDate(2026, 3, 5), 4, 5},                   // Thursday
      {EncodeDate(2023, 1, 1), 7, 1},                   // Sunday
      {0, 6, 7},                                        // Saturday 1899-12-30
      {EncodeDate(1900, 1, 1), 1, 2},                   // Monday
      {EncodeDate(1899, 12, 24), 7, 1},                 // Sunday, before day 0
      {EncodeDateTime(1899, 12, 24, 23, 0, 0), 7, 1},   // and late that day
      {EncodeDateTime(2026, 12, 13, 23, 59, 59), 7, 1}, // Sunday night
      {EncodeDate(2026, 12, 13) + 0.99999999999, 1, 2}, // rounds into Monday
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DayOfWeekMon1(c.dt), c.mon1) << c.dt;
    EXPECT_EQ(DayOfWeekSun1(c.dt), c.sun1) << c.dt;
  }
}

// FromUnixSeconds and ToUnixSeconds convert between seconds from 1970-01-01 and day values.
// 1970-01-01 is day 25569, and 25569 * 86400 = 2209161600, so -2209161600 seconds is day 0.
TEST(DateTime, UnixSeconds) {
  struct Case {
    int64_t unix;
    int y, m, d;
    const char* time;
  };
  const Case cases[] = {
      {0, 1970, 1, 1, "0:0:0.0"},
      {86399, 1970, 1, 1, "23:59:59.0"},
      {-1, 1969, 12, 31, "23:59:59.0"},
      {1700000000, 2023, 11, 14, "22:13:20.0"},
      {-2209161600, 1899, 12, 30, "0:0:0.0"},
      {-2209161600 - 86400 + 21600, 1899, 12, 29, "6:0:0.0"},
  };
  for (const Case& c : cases) {
    const TDateTime dt = FromUnixSeconds(c.unix);
    const Ymd d = DateParts(dt);
    EXPECT_TRUE(d.y == c.y && d.m == c.m && d.d == c.d) << c.unix;
    EXPECT_EQ(TimeText(dt), c.time) << c.unix;
    EXPECT_EQ(ToUnixSeconds(dt), c.unix);
  }
  // Steps of 9876543 seconds from -3e9 to 5e9 cover values beyond 32 bits on both sides; each must
  // survive the round trip exactly.
  for (int64_t s = -3000000000; s < 5000000000; s += 9876543)
    ASSERT_EQ(ToUnixSeconds(FromUnixSeconds(s)), s);
  // ToUnixSeconds rounds to the nearest second, with 500 ms going up.
  EXPECT_EQ(ToUnixSeconds(EncodeDateTime(1970, 1, 1, 0, 0, 0, 499)), 0);
  EXPECT_EQ(ToUnixSeconds(EncodeDateTime(1970, 1, 1, 0, 0, 0, 500)), 1);
  // Day 46370 less 25569 is 20801 days; times 86400 that is 1797206400, and adding 43200 for noon
  // gives 1797249600.
  EXPECT_EQ(ToUnixSeconds(EncodeDateTime(2026, 12, 14, 12, 0, 0)), 1797249600);
}

// One FormatDateTime check: a format, the value and the expected text in UTF-8.
struct FormatCase {
  const char* format;  // UTF-8 here; converted before the call
  TDateTime value;
  const char* expected;
};

// Converts each format to CP1251, formats it, and converts the result back, so the tests can write
// Cyrillic in UTF-8 while FormatDateTime sees only CP1251.
void CheckFormats(const FormatCase* begin, const FormatCase* end) {
  for (const FormatCase* c = begin; c != end; ++c)
    EXPECT_EQ(Cp1251ToUtf8(FormatDateTime(Utf8ToCp1251(c->format), c->value)), c->expected)
        << "format \"" << c->format << "\"";
}

// The texts are the same in every locale (base/tests/in_locale.h).
using FormatDateTimeTest = test::InLocale;
// Runs every FormatDateTimeTest case once per locale in kTestLocales; InLocale's SetUp switches
// LC_ALL and skips the case when the locale is missing.
INSTANTIATE_TEST_SUITE_P(Locales, FormatDateTimeTest, ::testing::ValuesIn(test::kTestLocales), test::LocaleName);

// Repeating a letter picks the width or form. d and dd give the day unpadded and padded; ddd and
// dddd give the short and full weekday name; mmm and mmmm give the short and full month name, and
// mmmmm acts as mmmm. y and yy give two year digits, while yyy and yyyy give four, zero-padded as
// in 0999. hhh acts as hh. z is unpadded milliseconds, zz gives two digits, and zzz or zzzz three.
TEST_P(FormatDateTimeTest, Tokens) {
  const TDateTime thu = EncodeDateTime(2026, 3, 5, 9, 5, 7, 45);
  const TDateTime mon = EncodeDateTime(2026, 12, 14, 21, 45, 30);
  const TDateTime ms5 = EncodeDateTime(2005, 3, 5, 0, 0, 0, 5);
  const FormatCase cases[] = {
      {"d", thu, "5"},          {"dd", thu, "05"},        {"d", mon, "14"},
      {"ddd", thu, "Чт"},       {"dddd", thu, "четверг"}, {"m", thu, "3"},
      {"mm", thu, "03"},        {"mmm", thu, "мар"},      {"mmmm", thu, "марта"},
      {"mmmmm", mon, "декабря"}, {"y", thu, "26"},         {"yy", ms5, "05"},
      {"yyy", thu, "2026"},     {"yyyy", EncodeDate(999, 1, 1), "0999"},
      {"h", thu, "9"},          {"hh", thu, "09"},        {"hhh", mon, "21"},
      {"n", thu, "5"},          {"nn", thu, "05"},        {"s", thu, "7"},
      {"ss", thu, "07"},        {"z", thu, "45"},         {"z", ms5, "5"},
      {"zz", ms5, "05"},        {"zzz", ms5, "005"},      {"zzzz", thu, "045"},
      {"ddddd", thu, "05.03.2026"},
      {"dddddd", thu, "5 марта 2026 г."},
      {"c", thu, "05.03.2026 09:05:07"},
      {"c", EncodeDate(2026, 3, 5), "05.03.2026"},
      {"c", ms5, "05.03.2005"},
  };
  // ddddd is the short date dd.mm.yyyy and dddddd the long date. c is the short date followed by
  // hh:nn:ss, with the time left out when hours, minutes and seconds are all zero, even with the 5
  // ms of ms5.
  CheckFormats(std::begin(cases), std::end(cases));
}

// Token letters match in any mix of case, and case changes nothing in the output.
TEST_P(FormatDateTimeTest, LettersAreCaseInsensitive) {
  const TDateTime thu = EncodeDateTime(2026, 3, 5, 9, 5, 7, 45);
  const FormatCase cases[] = {
      {"DD.MM.YYYY", thu, "05.03.2026"},
      {"Dd.mM.yYyY", thu, "05.03.2026"},
      {"DDDD MMMM", thu, "четверг марта"},
      {"HH:NN:SS.ZZZ", thu, "09:05:07.045"},
      {"C", thu, "05.03.2026 09:05:07"},
  };
  CheckFormats(std::begin(cases), std::end(cases));
}

// m and mm mean minutes when they follow an h token, and the month otherwise. Only the first m
// group after an h counts, so in "hh:mm mm" the second group is the month. An intervening dd or
// the letter x also ends the link, while quoted text, spaces, punctuation and the unquoted "ч." do
// not.
TEST_P(FormatDateTimeTest, MonthLetterAfterHourMeansMinutes) {
  const TDateTime thu = EncodeDateTime(2026, 3, 5, 9, 5, 7, 45);
  const TDateTime mon = EncodeDateTime(2026, 12, 14, 21, 45, 30);
  const FormatCase cases[] = {
      {"hh:mm", thu, "09:05"},
      {"HH:MM:SS", mon, "21:45:30"},
      {"h:m", thu, "9:5"},
      {"hh 'ч' mm 'мин'", thu, "09 ч 05 мин"},
      {"hh ч. mm", mon, "21 ч. 45"},
      {"mm hh", thu, "03 09"},
      {"hh:mm mm", thu, "09:05 03"},
      {"hh dd mm", thu, "09 05 03"},
      {"dd.mm.yyyy hh:mm", mon, "14.12.2026 21:45"},
      {"hh x mm", thu, "09 x 03"},
  };
  CheckFormats(std::begin(cases), std::end(cases));
}

// Text outside tokens is copied. A / becomes the . date separator, and text in double or single
// quotes comes out as written without its quotes. Two single-quoted runs back to back join with no
// quote between them, an unclosed quote runs to the end, and an empty format gives empty text.
TEST_P(FormatDateTimeTest, LiteralsAndSeparators) {
  const TDateTime thu = EncodeDateTime(2026, 3, 5, 9, 5, 7, 45);
  const TDateTime mon = EncodeDateTime(2026, 12, 14, 21, 45, 30);
  const FormatCase cases[] = {
      {" DDDD, dd mmm. yyyyг.", mon, " понедельник, 14 дек. 2026г."},
      {"dddd, d mmmm", mon, "понедельник, 14 декабря"},
      {"d/m/yy h:n", thu, "5.3.26 9:5"},
      {"\"dd\" 'mm' dd", thu, "dd mm 05"},
      {"'it''s'", thu, "its"},
      {"\"it's\"", thu, "it's"},
      {"dd 'mm", thu, "05 mm"},
      {"Эфир: hh:nn!", mon, "Эфир: 21:45!"},
      {"", thu, ""},
  };
  CheckFormats(std::begin(cases), std::end(cases));
}

// Day 14 + i walks Monday through Sunday, and the first of each month yields every month name.
TEST_P(FormatDateTimeTest, AllDayAndMonthNames) {
  // 2026-12-14 is a Monday.
  const char* days[] = {"понедельник Пн", "вторник Вт", "среда Ср", "четверг Чт",
                        "пятница Пт",     "суббота Сб", "воскресенье Вс"};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(Cp1251ToUtf8(FormatDateTime("dddd ddd", EncodeDate(2026, 12, 14 + i))), days[i]);
  const char* months[] = {"января янв",   "февраля фев", "марта мар",    "апреля апр",
                          "мая май",      "июня июн",    "июля июл",     "августа авг",
                          "сентября сен", "октября окт", "ноября ноя",   "декабря дек"};
  for (int m = 1; m <= 12; ++m)
    EXPECT_EQ(Cp1251ToUtf8(FormatDateTime("mmmm mmm", EncodeDate(2026, m, 1))), months[m - 1]);
}

// Compared without conversion: the month name comes out as CP1251 bytes, and a non-ASCII byte in
// the format is copied unchanged.
TEST_P(FormatDateTimeTest, OutputIsCp1251) {
  EXPECT_EQ(FormatDateTime("mmmm", EncodeDate(2026, 3, 5)), "\xEC\xE0\xF0\xF2\xE0");
  EXPECT_EQ(FormatDateTime("yyyy\xE3.", EncodeDate(2026, 3, 5)), "2026\xE3.");
}

// Rounding to the millisecond carries into the new year before any field is taken, so the date,
// the time and the weekday all come from 2027-01-01.
TEST_P(FormatDateTimeTest, RoundingCarriesBeforeFormatting) {
  const TDateTime almostNewYear = EncodeDate(2026, 12, 31) + 0.99999999999;
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss.zzz dddd", almostNewYear),
            "01.01.2027 00:00:00.000 " + Utf8ToCp1251("пятница"));
}

// A date is a one- or two-digit day and month and a four-digit year, separated by dots. A time of
// h:mm or h:mm:ss may follow after blanks, and blanks and tabs around the whole text are allowed.
// A time of 00:00 yields the bare date.
TEST(TryParseDateTime, AcceptsDateWithOptionalTime) {
  struct Case {
    const char* text;
    TDateTime expected;
  };
  const Case cases[] = {
      {"05.03.2026", EncodeDate(2026, 3, 5)},
      {"5.3.2026", EncodeDate(2026, 3, 5)},
      {"29.02.2024", EncodeDate(2024, 2, 29)},
      {"05.03.2026 09:05", EncodeDateTime(2026, 3, 5, 9, 5, 0)},
      {"05.03.2026 9:05:07", EncodeDateTime(2026, 3, 5, 9, 5, 7)},
      {"31.12.2026 23:59:59", EncodeDateTime(2026, 12, 31, 23, 59, 59)},
      {"  05.03.2026 \t 00:00  ", EncodeDate(2026, 3, 5)},
      {"01.01.1800 12:00", EncodeDateTime(1800, 1, 1, 12, 0, 0)},
  };
  for (const Case& c : cases) {
    TDateTime out = -12345;
    EXPECT_TRUE(TryParseDateTime(c.text, out)) << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

// Rejected are two-digit years, other separators, missing or extra digits (005, 20261, 09:5,
// 09:05:7), letters, a missing blank between date and time, out-of-range values, a trailing colon,
// text after the time, signs and fractional seconds. out must keep its prior value on every
// failure.
TEST(TryParseDateTime, RejectsEverythingElse) {
  const char* bad[] = {
      "",                   "   ",                 "05.03.26",
      "05-03-2026",         "05.03",               "32.01.2026",
      "29.02.2023",         "00.01.2026",          "05.13.2026",
      "005.03.2026",        "05.03.20261",         "a5.03.2026",
      "05.03.2026x",        "05.03.202609:05",     "05.03.2026 24:00",
      "05.03.2026 09:60",   "05.03.2026 09",       "05.03.2026 09:5",
      "05.03.2026 09:05:",  "05.03.2026 09:05:61", "05.03.2026 09:05:7",
      "05.03.2026 09:05 x", "05.03.2026 -1:00",    "05.03.2026 09:05:07.5",
  };
  for (const char* text : bad) {
    TDateTime out = -12345;
    EXPECT_FALSE(TryParseDateTime(text, out)) << '"' << text << '"';
    EXPECT_EQ(out, -12345) << text;
  }
}

// Day and month take the same digits as in TryParseDateTime, but the time stops at minutes and may
// be separated from the date by any run of blanks, tabs included. Years run from 0001 to 9999.
TEST(TryParseDateToMinute, AcceptsADateWithOptionalHoursAndMinutes) {
  struct Case {
    const char* text;
    TDateTime expected;
  };
  const Case cases[] = {
      {"21.12.2026", EncodeDate(2026, 12, 21)},
      {"1.2.2027", EncodeDate(2027, 2, 1)},
      {"29.02.2024", EncodeDate(2024, 2, 29)},
      {"27.12.2026 23:30", EncodeDateTime(2026, 12, 27, 23, 30, 0)},
      {"28.12.2026 0:30", EncodeDateTime(2026, 12, 28, 0, 30, 0)},
      {"28.12.2026  \t09:05", EncodeDateTime(2026, 12, 28, 9, 5, 0)},
      {"01.01.0001 00:00", EncodeDate(1, 1, 1)},
      {"31.12.9999 23:59", EncodeDateTime(9999, 12, 31, 23, 59, 0)},
  };
  for (const Case& c : cases) {
    TDateTime out = -12345;
    EXPECT_TRUE(TryParseDateToMinute(c.text, out)) << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

// Unlike TryParseDateTime, this parser rejects blanks before or after the text and seconds in the
// time; it also rejects a sign on any number and blanks inside the date or time.
TEST(TryParseDateToMinute, RejectsOtherFormsAndImpossibleDates) {
  const char* bad[] = {
      // Impossible dates and times.
      "31.02.2026", "29.02.2023", "00.01.2026", "05.13.2026", "01.01.0000", "05.03.2026 24:00",
      "05.03.2026 09:60",
      // Signs and blanks around the numbers.
      "+5.03.2026", "-5.03.2026", "5.+3.2026", "05.03.2026 +9:00", " 05.03.2026", "05.03.2026 ",
      "05.03.2026 09:05 ", "05. 03.2026", "05.03.2026 09: 05",
      // Digits missing or too many.
      "", "05.03", "05.03.26", "05.03.20261", "005.03.2026", "05.03.2026 09", "05.03.2026 09:5",
      "05.03.2026 009:05", "05.03.2026 09:055",
      // More than the form holds.
      "05.03.2026x", "05.03.202609:05", "05.03.2026 09:05:07", "05.03.2026 09:05x", "05-03-2026",
  };
  for (const char* text : bad) {
    TDateTime out = -12345;
    EXPECT_FALSE(TryParseDateToMinute(text, out)) << '"' << text << '"';
    EXPECT_EQ(out, -12345) << text;
  }
}

}  // namespace
}  // namespace zlt

/*
 * Converts between calendar dates, clock times and TDateTime, a count of days from day 0 whose
 * fraction is the time of day. It also formats values with Russian names and parses two text
 * forms. Every decode goes through Split, which clamps, rounds to the millisecond and yields a day
 * number plus the millisecond of that day; Compose is its inverse. On negative days the fraction
 * is subtracted, so its size still gives the time of day: -1.25 is day -1 at 06:00. Day numbers
 * reach dates through the days-from-civil pair, offset by kUnixEpochDay.
 */
#include "base/datetime.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "base/cp1251.h"

namespace zlt {
namespace {

constexpr int64_t kMsPerDay = 86400000;
// 1970-01-01 as a TDateTime day number.
constexpr int64_t kUnixEpochDay = 25569;
// Decoding clamps to this many days either side (about 2.7 million years),
// which keeps every intermediate product inside int64 and every year in int.
constexpr double kMaxDays = 1e9;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counting years from March puts the leap day at the end of the year. Worked for 1970-01-01: y
  // is 1969, era 4, yoe 369, doy 306 and doe 135080, and 4*146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil. The year comes back as an int, which the kMaxDays clamp in Split
// keeps in range.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Rounds toward negative infinity where C++ division truncates: FloorDiv(-1, 7) is -1, not 0. This
// keeps weekdays and seconds of the day in range for instants before the epochs.
int64_t FloorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// A TDateTime taken apart into its day number and the millisecond of that
// day, rounded to the nearest millisecond with the carry into the day.
struct DayMs {
  int64_t day;
  int64_t ms;  // 0 .. kMsPerDay-1
};

DayMs Split(TDateTime dt) {
  // NaN and the infinities decode as day 0 at midnight instead of reaching the integer casts.
  if (!std::isfinite(dt)) return {0, 0};
  if (dt > kMaxDays) dt = kMaxDays;
  if (dt < -kMaxDays) dt = -kMaxDays;
  double whole = 0;
  // modf splits toward zero, and the fraction carries the sign of dt. Its absolute value is
  // therefore the time of day under Compose's sign rule.
  const double frac = std::modf(dt, &whole);
  DayMs r{static_cast<int64_t>(whole),
          static_cast<int64_t>(std::llround(std::fabs(frac) * static_cast<double>(kMsPerDay)))};
  if (r.ms >= kMsPerDay) {
    // The next instant in time is the start of the next day, whichever side
    // of day 0 we are on.
    ++r.day;
    r.ms -= kMsPerDay;
  }
  return r;
}

TDateTime Compose(int64_t day, int64_t ms) {
  const double t = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  const double d = static_cast<double>(day);
  return day >= 0 ? d + t : d - t;
}

// The sign goes before the padding, and minDigits counts digits only: -5 with 2 gives "-05".
void AppendNumber(std::string& out, int64_t value, int minDigits) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out += '-';
  for (int i = static_cast<int>(digits.size()); i < minDigits; ++i) out += '0';
  out += digits;
}

struct Names {
  std::array<std::string, 8> shortDay;  // [1] = Sunday, as DayOfWeekSun1
  std::array<std::string, 8> longDay;
  std::array<std::string, 13> shortMonth;  // [1] = January
  std::array<std::string, 13> longMonth;
  std::string yearSuffix;
};

// Built once, on first use; the UTF-8 literals are stored converted to Windows-1251.
const Names& RussianNames() {
  static const Names names = [] {
    Names n;
    const char* shortDay[] = {"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"};
    const char* longDay[] = {"воскресенье", "понедельник", "вторник", "среда",
                             "четверг",     "пятница",     "суббота"};
    const char* shortMonth[] = {"янв", "фев", "мар", "апр", "май", "июн",
                                "июл", "авг", "сен", "окт", "ноя", "дек"};
    const char* longMonth[] = {"января", "февраля", "марта",    "апреля",
                               "мая",    "июня",    "июля",     "августа",
                               "сентября", "октября", "ноября", "декабря"};
    for (int i = 0; i < 7; ++i) {
      n.shortDay[i + 1] = Utf8ToCp1251(shortDay[i]);
      n.longDay[i + 1] = Utf8ToCp1251(longDay[i]);
    }
    for (int i = 0; i < 12; ++i) {
      n.shortMonth[i + 1] = Utf8ToCp1251(shortMonth[i]);
      n.longMonth[i + 1] = Utf8ToCp1251(longMonth[i]);
    }
    n.yearSuffix = Utf8ToCp1251("г.");
    return n;
  }();
  return names;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Returning 0 for a bad month makes TryEncodeDate's day check fail for every day.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  // Years are limited to 1..9999. The result is the Unix day number plus 25569, so 1970-01-01
  // encodes as 25569.
  if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month)) return false;
  out = static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochDay);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r = 0;
  if (!TryEncodeDate(year, month, day, r)) throw std::invalid_argument("invalid date");
  return r;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out) {
  if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 ||
      msec > 999)
    return false;
  // Computed in whole milliseconds before dividing, so 23:59:59.999 is 86399999 of the day's
  // 86400000.
  const int64_t ms = ((hour * 60 + min) * 60 + sec) * int64_t{1000} + msec;
  out = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r = 0;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw std::invalid_argument("invalid time");
  return r;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec,
                       TDateTime& out) {
  TDateTime d = 0, t = 0;
  if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, min, sec, msec, t))
    return false;
  // The same sign rule as Compose: on a negative day the time moves the value further from zero.
  out = d >= 0 ? d + t : d - t;
  return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec) {
  TDateTime r = 0;
  if (!TryEncodeDateTime(year, month, day, hour, min, sec, msec, r))
    throw std::invalid_argument("invalid date or time");
  return r;
}

// Also applies Split's clamp and maps non-finite input to 0.
TDateTime RoundToMillisecond(TDateTime dt) {
  const DayMs s = Split(dt);
  return Compose(s.day, s.ms);
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  CivilFromDays(Split(dt).day - kUnixEpochDay, year, month, day);
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  // Worked: 45296789 ms into the day gives 12:34:56.789.
  const int64_t ms = Split(dt).ms;
  msec = static_cast<int>(ms % 1000);
  sec = static_cast<int>(ms / 1000 % 60);
  min = static_cast<int>(ms / 60000 % 60);
  hour = static_cast<int>(ms / 3600000);
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min,
                    int& sec, int& msec) {
  DecodeDate(dt, year, month, day);
  DecodeTime(dt, hour, min, sec, msec);
}

// Day 0, 30 December 1899, was a Saturday.
int DayOfWeekMon1(TDateTime dt) {
  // Day 0 gives k = 5 and so 6 here (Monday = 1), and k = 6 and so 7 in DayOfWeekSun1 (Sunday =
  // 1). FloorDiv keeps earlier days within 1..7.
  const int64_t k = Split(dt).day + 5;
  return static_cast<int>(k - 7 * FloorDiv(k, 7)) + 1;
}

int DayOfWeekSun1(TDateTime dt) {
  const int64_t k = Split(dt).day + 6;
  return static_cast<int>(k - 7 * FloorDiv(k, 7)) + 1;
}

TDateTime DateOf(TDateTime dt) { return static_cast<double>(Split(dt).day); }

// Always the positive fraction, even when dt is negative.
TDateTime TimeOf(TDateTime dt) {
  return static_cast<double>(Split(dt).ms) / static_cast<double>(kMsPerDay);
}

TDateTime FromUnixSeconds(int64_t seconds) {
  // Floor division puts times before 1970 into the previous day: -1 gives day 25568 at second
  // 86399, 23:59:59.
  const int64_t day = FloorDiv(seconds, 86400);
  const int64_t sec = seconds - day * 86400;
  return Compose(day + kUnixEpochDay, sec * 1000);
}

int64_t ToUnixSeconds(TDateTime dt) {
  const DayMs s = Split(dt);
  const int64_t ms = (s.day - kUnixEpochDay) * kMsPerDay + s.ms;
  // Rounds to the nearest second, with halves going up: -500 ms gives 0 and -501 gives -1.
  return FloorDiv(ms + 500, 1000);
}

// Letters are read without regard to case, and a run of one field letter forms one field. M means
// minutes when the last letter seen was H, so the colon in "hh:mm" keeps the link, but any other
// letter in between breaks it.
std::string FormatDateTime(std::string_view format, TDateTime dt) {
  const Names& names = RussianNames();
  int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
  DecodeDateTime(dt, year, month, day, hour, min, sec, msec);
  const int dow = DayOfWeekSun1(dt);

  auto appendShortDate = [&](std::string& out) {
    AppendNumber(out, day, 2);
    out += '.';
    AppendNumber(out, month, 2);
    out += '.';
    AppendNumber(out, year, 4);
  };

  std::string out;
  char lastToken = ' ';
  std::size_t i = 0;
  const std::size_t n = format.size();
  while (i < n) {
    const char starter = format[i];
    char token = AsciiUpper(starter);
    ++i;
    if (IsAsciiLetter(starter)) {
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    // Length of the run of this letter, the first one included.
    auto takeCount = [&] {
      int count = 1;
      while (i < n && AsciiUpper(format[i]) == AsciiUpper(starter)) {
        ++i;
        ++count;
      }
      return count;
    };
    switch (token) {
      case 'Y': {
        const int count = takeCount();
        // One or two Y give the last two digits, made non-negative for years below zero; three or
        // more give at least four digits.
        if (count <= 2)
          AppendNumber(out, ((year % 100) + 100) % 100, 2);
        else
          AppendNumber(out, year, 4);
        break;
      }
      case 'M': {
        const int count = takeCount();
        // One or two M pad the month to that many digits, three give the short name and four or
        // more the long name.
        if (count <= 2)
          AppendNumber(out, month, count);
        else if (count == 3)
          out += names.shortMonth[month];
        else
          out += names.longMonth[month];
        break;
      }
      case 'D': {
        const int count = takeCount();
        // For D, one or two give the number, three the short weekday, four the long weekday, and
        // five the short date dd.mm.yyyy. Six or more give the day, the long month, the year and
        // the year suffix.
        if (count <= 2) {
          AppendNumber(out, day, count);
        } else if (count == 3) {
          out += names.shortDay[dow];
        } else if (count == 4) {
          out += names.longDay[dow];
        } else if (count == 5) {
          appendShortDate(out);
        } else {
          AppendNumber(out, day, 1);
          out += ' ';
          out += names.longMonth[month];
          out += ' ';
          AppendNumber(out, year, 4);
          out += ' ';
          out += names.yearSuffix;
        }
        break;
      }
      case 'H':
        // A longer run is consumed whole but pads to at most two digits, or three for Z.
        AppendNumber(out, hour, std::min(takeCount(), 2));
        break;
      case 'N':
        AppendNumber(out, min, std::min(takeCount(), 2));
        break;
      case 'S':
        AppendNumber(out, sec, std::min(takeCount(), 2));
        break;
      case 'Z':
        AppendNumber(out, msec, std::min(takeCount(), 3));
        break;
      case 'C':
        takeCount();
        appendShortDate(out);
        // C adds the time only when it is not exactly midnight to the second; milliseconds never
        // show.
        if (hour != 0 || min != 0 || sec != 0) {
          out += ' ';
          AppendNumber(out, hour, 2);
          out += ':';
          AppendNumber(out, min, 2);
          out += ':';
          AppendNumber(out, sec, 2);
        }
        break;
      // A slash prints as a dot: "d/m/yy" on day 25569 gives "1.1.70".
      case '/':
        out += '.';
        break;
      case ':':
        out += ':';
        break;
      case '"':
      case '\'': {
        // Quoted text is copied up to the next quote of the same kind; an unclosed quote copies
        // the rest of the format.
        const std::size_t end = format.find(starter, i);
        const std::size_t stop = end == std::string_view::npos ? n : end;
        out.append(format.substr(i, stop - i));
        i = end == std::string_view::npos ? n : end + 1;
        break;
      }
      default:
        // Letters with no field here are copied one at a time, but they still update lastToken, so
        // they break an H-M link.
        out += starter;
        break;
    }
  }
  return out;
}

namespace {

// The two text forms of a date with an optional time (datetime.h).
enum class DateTextForm { kLenient, kToMinute };

// Both forms want day.month.year with 1-2, 1-2 and exactly 4 digits, then optionally at least one
// space and h:mm. The lenient form also allows spaces around the text and a :ss part; the
// to-minute form allows neither.
bool ScanDateTime(std::string_view text, DateTextForm form, TDateTime& out) {
  const bool lenient = form == DateTextForm::kLenient;
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto skipSpaces = [&] {
    const std::size_t from = i;
    while (i < n && IsSpace(text[i])) ++i;
    return i - from;
  };
  // Reads minDigits..maxDigits digits.
  auto number = [&](int minDigits, int maxDigits, int& value) {
    int count = 0;
    value = 0;
    while (i < n && count < maxDigits && IsDigit(text[i])) {
      value = value * 10 + (text[i] - '0');
      ++i;
      ++count;
    }
    // A digit left over after maxDigits fails the number, so 123.1.2000 and 1.1.20001 are refused
    // instead of being split.
    return count >= minDigits && !(i < n && IsDigit(text[i]));
  };
  auto expect = [&](char c) {
    if (i < n && text[i] == c) {
      ++i;
      return true;
    }
    return false;
  };

  int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0;
  if (lenient) skipSpaces();
  if (!number(1, 2, day) || !expect('.') || !number(1, 2, month) || !expect('.') ||
      !number(4, 4, year))
    return false;
  const std::size_t gap = skipSpaces();
  if (i < n) {
    // Text that follows the date with no space between, as in 1.1.2000x, is refused.
    if (gap == 0) return false;
    if (!number(1, 2, hour) || !expect(':') || !number(2, 2, min)) return false;
    if (lenient) {
      // A colon after the minutes must bring two digits of seconds. In the to-minute form that
      // colon is never read, so the end check refuses it.
      if (expect(':') && !number(2, 2, sec)) return false;
      skipSpaces();
    }
    if (i < n) return false;
  } else if (gap > 0 && !lenient) {
    return false;
  }
  TDateTime r = 0;
  // Field ranges are checked only here: 31.2.2000 scans but fails. On every failure `out` keeps
  // its old value.
  if (!TryEncodeDateTime(year, month, day, hour, min, sec, 0, r)) return false;
  out = r;
  return true;
}

}  // namespace

bool TryParseDateTime(std::string_view text, TDateTime& out) {
  return ScanDateTime(text, DateTextForm::kLenient, out);
}

bool TryParseDateToMinute(std::string_view text, TDateTime& out) {
  return ScanDateTime(text, DateTextForm::kToMinute, out);
}

}  // namespace zlt

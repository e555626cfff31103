#pragma once
// Date and time as the guide stores them: a TDateTime is a double counting
// days since 30 December 1899 00:00, the fraction being the time of day.
// Values before that day keep the day in the integer part and the time in
// the absolute value of the fraction: -1.25 is 29 December 1899 06:00.
// Dates are proleptic Gregorian; years 1..9999 encode, and decoding never
// fails (an infinite or NaN value decodes as 30 December 1899 00:00).
//
// Every decoding function first rounds the value to the nearest millisecond
// and carries a full day into the date, so a value a hair short of midnight
// reads as 00:00:00.000 of the next day, never as 24:00.

#include <cstdint>
#include <string>
#include <string_view>

namespace zlt {

using TDateTime = double;

bool IsLeapYear(int year);
// 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

bool TryEncodeDate(int year, int month, int day, TDateTime& out);
// Throws std::invalid_argument for an invalid date.
TDateTime EncodeDate(int year, int month, int day);

// h 0..23, n 0..59, s 0..59, ms 0..999.
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
// Throws std::invalid_argument for an invalid time.
TDateTime EncodeTime(int hour, int min, int sec, int msec = 0);

bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec,
                       TDateTime& out);
// Throws std::invalid_argument for an invalid date or time.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec,
                         int msec = 0);

void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min,
                    int& sec, int& msec);

// Monday = 1 ... Sunday = 7.
int DayOfWeekMon1(TDateTime dt);
// Sunday = 1 ... Saturday = 7.
int DayOfWeekSun1(TDateTime dt);

// The same instant rounded to the nearest millisecond, in the form the
// encoding functions give: times that read the same compare equal.
TDateTime RoundToMillisecond(TDateTime dt);

// The day alone (a whole number) and the time of day alone (0 <= t < 1).
TDateTime DateOf(TDateTime dt);
TDateTime TimeOf(TDateTime dt);

// Seconds since 1970-01-01 00:00 with no time zone applied either way;
// ToUnixSeconds rounds to the nearest second.
TDateTime FromUnixSeconds(int64_t seconds);
int64_t ToUnixSeconds(TDateTime dt);

// Formats in the manner of the Delphi FormatDateTime, with the Russian names
// and the separators the guide uses. The format and the result are
// Windows-1251. Letters are case-insensitive; a run of the same letter is
// one token:
//   d dd        day, 1 or 2 digits at least
//   ddd dddd    short / long day name ("Пн", "понедельник")
//   ddddd       dd.mm.yyyy;  dddddd and longer: d mmmm yyyy г.
//   m mm        month number, or minutes when the last letter token before
//               it was h/hh (quoted text, punctuation and Cyrillic letters in
//               between do not count; any other Latin letter does)
//   mmm mmmm    short / long (genitive) month name ("янв", "января")
//   yy yyyy     year; y and yy give two digits, three or more give four
//   h hh        hour 0..23;  n nn minutes;  s ss seconds (at most 2 digits)
//   z zz zzz    milliseconds, at least that many digits (at most 3)
//   c           dd.mm.yyyy hh:nn:ss, the time left out when it is 00:00:00
//   /  :        the separators "." and ":"
//   "..." '...' literal text (an unclosed quote runs to the end)
// Everything else is copied as it stands.
std::string FormatDateTime(std::string_view format, TDateTime dt);

// Accepts "d.m.yyyy", optionally followed by whitespace and "h:nn" or
// "h:nn:ss" (day, month and hour take one or two digits, the year exactly
// four). Surrounding whitespace is allowed. On failure `out` is untouched.
bool TryParseDateTime(std::string_view text, TDateTime& out);

// Accepts exactly "d.m.yyyy" or "d.m.yyyy h:nn", the form the tools' options
// and description files use: day, month and hour of one or two digits, the
// year of four, the minutes of two, blanks between date and time and
// nothing before or after them. On failure `out` is untouched.
bool TryParseDateToMinute(std::string_view text, TDateTime& out);

}  // namespace zlt

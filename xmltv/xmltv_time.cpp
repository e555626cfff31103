/*
 * Converts XMLTV time stamps to stored TDateTime values and writes stored values back as stamps.
 * ParseXmltvTime splits a stamp into its leading digits and a zone and checks the date. It then
 * lets mktime place a stamp without a zone in the machine's local time, or applies a numeric
 * offset (ParseOffset) or a named one (XmltvZoneOffset over kZones). Both paths go through whole
 * Unix seconds and shift into kStoredZone, which counts half-hours. FormatXmltvTime writes the
 * stored wall clock followed by that zone's offset.
 */
#include "xmltv/xmltv_time.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ctime>

#include "tvdata/zones.h"

namespace zlt {

namespace {

// Minutes east of GMT. The names are upper case, which XmltvZoneOffset relies on when it raises
// the input's letters.
struct NamedZone {
  const char* name;
  int minutes;
};

// The names XMLTV grabbers write; each means one fixed offset (a summer
// name is its own entry). Ambiguous abbreviations (IST) are left out.
constexpr std::array<NamedZone, 46> kZones{{
    {"UTC", 0},      {"UT", 0},       {"GMT", 0},      {"Z", 0},        {"WET", 0},
    {"WEST", 60},    {"BST", 60},     {"CET", 60},     {"MET", 60},     {"MEZ", 60},
    {"CEST", 120},   {"MEST", 120},   {"MESZ", 120},   {"EET", 120},    {"SAST", 120},
    {"EEST", 180},   {"MSK", 180},    {"TRT", 180},    {"MSD", 240},    {"SAMT", 240},
    {"YEKT", 300},   {"OMST", 360},   {"KRAT", 420},   {"IRKT", 480},   {"YAKT", 540},
    {"VLAT", 600},   {"MAGT", 660},   {"PETT", 720},   {"EST", -300},   {"EDT", -240},
    {"CST", -360},   {"CDT", -300},   {"MST", -420},   {"MDT", -360},   {"PST", -480},
    {"PDT", -420},   {"AKST", -540},  {"AKDT", -480},  {"HST", -600},   {"AST", -240},
    {"ADT", -180},   {"JST", 540},    {"KST", 540},    {"AEST", 600},   {"AEDT", 660},
    {"NZST", 720},
}};

// Only plain decimal digits pass: an empty view, a sign or a blank fails, and from_chars fails on
// a value too large for int.
bool Digits(std::string_view s, int& out) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return std::from_chars(s.data(), s.data() + s.size(), out).ec == std::errc();
}

// Writes the message only when the caller asked for one, and returns false so callers can return
// it directly.
bool Fail(std::string* why, std::string text) {
  if (why) *why = std::move(text);
  return false;
}

// "+hhmm", "+hh:mm", "+hh" (or '-') as minutes east of GMT.
bool ParseOffset(std::string_view s, int& minutes) {
  // The caller has checked that s[0] is '+' or '-'. For example, "+0530" gives 330, "-08:00" gives
  // -480 and "+05" gives 300.
  const int sign = s[0] == '-' ? -1 : 1;
  s.remove_prefix(1);
  int h = 0, m = 0;
  if (s.size() == 2) {
    if (!Digits(s, h)) return false;
  } else if (s.size() == 4) {
    if (!Digits(s.substr(0, 2), h) || !Digits(s.substr(2), m)) return false;
  } else if (s.size() == 5 && s[2] == ':') {
    if (!Digits(s.substr(0, 2), h) || !Digits(s.substr(3), m)) return false;
  } else {
    return false;
  }
  if (h > 14 || m > 59) return false;
  minutes = sign * (h * 60 + m);
  return true;
}

// Left-pads with zeros to width, so 7 at width 2 gives "07"; a number as wide or wider is written
// whole.
void AppendPadded(std::string& out, int value, int width) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  out.append(size_t(std::max<long>(0, width - (r.ptr - buf))), '0');
  out.append(buf, r.ptr);
}

// Only space, tab, newline and carriage return are trimmed.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<int> XmltvZoneOffset(std::string_view name) {
  for (const NamedZone& z : kZones) {
    std::string_view n(z.name);
    if (n.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < n.size() && same; ++i)
      same = n[i] == (name[i] >= 'a' && name[i] <= 'z' ? char(name[i] - 32) : name[i]);
    if (same) return z.minutes;
  }
  return std::nullopt;
}

std::optional<TDateTime> ParseXmltvTime(std::string_view stamp, std::string* why) {
  stamp = Trim(stamp);
  size_t n = 0;
  while (n < stamp.size() && stamp[n] >= '0' && stamp[n] <= '9') ++n;
  const std::string_view digits = stamp.substr(0, n);
  const std::string_view zone = Trim(stamp.substr(n));
  // The accepted lengths are 8, 10, 12 and 14: the date, then hours, minutes and seconds at two
  // digits each.
  if (digits.size() < 8 || digits.size() > 14 || digits.size() % 2 != 0) {
    Fail(why, "the time stamp \"" + std::string(stamp) + "\" is not yyyymmdd[hh[mm[ss]]]");
    return std::nullopt;
  }
  int part[6] = {0, 0, 0, 0, 0, 0};
  // These calls cannot fail, because every character is a digit and at most four are read at once;
  // parts not written stay 0.
  Digits(digits.substr(0, 4), part[0]);
  for (size_t i = 4, k = 1; i < digits.size(); i += 2, ++k) Digits(digits.substr(i, 2), part[k]);
  if (part[0] < kXmltvFirstYear || part[0] > kXmltvLastYear) {
    Fail(why, "the time stamp \"" + std::string(stamp) + "\" names a year outside " +
                  std::to_string(kXmltvFirstYear) + ".." + std::to_string(kXmltvLastYear));
    return std::nullopt;
  }
  TDateTime local;
  // Dates and times that do not exist, such as month 13 or 25:00, stop here, before any zone is
  // applied.
  if (!TryEncodeDateTime(part[0], part[1], part[2], part[3], part[4], part[5], 0, local)) {
    Fail(why, "the time stamp \"" + std::string(stamp) + "\" names no real date and time");
    return std::nullopt;
  }
  int minutes = 0;
  if (zone.empty()) {
    // Local time: the C library's view of the machine's zone, daylight
    // saving decided by the date.
    std::tm tm{};
    tm.tm_year = part[0] - 1900;
    tm.tm_mon = part[1] - 1;
    tm.tm_mday = part[2];
    tm.tm_hour = part[3];
    tm.tm_min = part[4];
    tm.tm_sec = part[5];
    // -1 lets mktime decide from the date whether daylight saving applies; its result is seconds
    // since the Unix epoch, in GMT.
    tm.tm_isdst = -1;
    const std::time_t utc = std::mktime(&tm);
    if (utc == std::time_t(-1)) {
      Fail(why, "the local time \"" + std::string(stamp) + "\" cannot be placed");
      return std::nullopt;
    }
    // kStoredZone counts half-hours, so kStoredZone * 1800 is its offset in seconds, which turns
    // the GMT instant into the stored zone's wall clock.
    return FromUnixSeconds(int64_t(utc) + kStoredZone * 1800);
  }
  // Example: "…120000 +0100" gives minutes 60. The wall clock 12:00 is 11:00 GMT, and adding
  // kStoredZone * 30 minutes gives 14:00 in GMT+03:00.
  if (zone[0] == '+' || zone[0] == '-') {
    if (!ParseOffset(zone, minutes)) {
      Fail(why, "the zone offset \"" + std::string(zone) + "\" is not +hhmm");
      return std::nullopt;
    }
  } else if (auto named = XmltvZoneOffset(zone)) {
    minutes = *named;
  } else {
    Fail(why, "the zone \"" + std::string(zone) + "\" is unknown");
    return std::nullopt;
  }
  // To GMT, then to the stored zone, in whole seconds, so that equal
  // instants written in other zones give the very same double.
  return FromUnixSeconds(ToUnixSeconds(local) + (kStoredZone * 30 - minutes) * 60);
}

std::string FormatXmltvTime(TDateTime stored) {
  int y, mo, d, h, mi, s, ms;
  // The value passes through whole Unix seconds before it is split into fields, so no fraction of
  // a second reaches the fields.
  DecodeDateTime(FromUnixSeconds(ToUnixSeconds(stored)), y, mo, d, h, mi, s, ms);
  std::string out;
  // The year is padded to four digits and every other field to two.
  for (int v : {y, mo, d, h, mi, s}) AppendPadded(out, v, v == y ? 4 : 2);
  out += " +";
  // Halving the half-hours gives the hours; an odd count adds 30 minutes.
  AppendPadded(out, kStoredZone / 2, 2);
  AppendPadded(out, kStoredZone % 2 * 30, 2);
  return out;
}

}  // namespace zlt

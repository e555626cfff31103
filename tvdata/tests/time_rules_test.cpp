/*
 * Tests the time helpers: labels for zones counted in half-hour steps, moving a stored time into a
 * zone and back, and finding a week's Monday and date range. The zone cases imply that stored
 * times are kept at zone 6: each step away from it moves the shown time by 30 minutes. The week
 * cases pin the Monday rule on both sides of TDateTime day 0 and just before midnight.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/datetime.h"
#include "tvdata/weeks.h"
#include "tvdata/zones.h"

namespace zlt {
namespace {

// TDateTime counts days, so one millisecond is 1/86400000 of a day; it serves as the tolerance for
// the floating-point comparisons below.
constexpr double kMillisecond = 1.0 / 86400000;

TEST(Zones, Labels) {
  // A zone is a signed count of half-hours: 1 is 00:30, 6 is 03:00, -7 is 03:30 west and 21 is
  // 10:30 east. Zone 0 has no sign, and the range runs out to ±60, which is 30 hours.
  const std::pair<int, const char*> cases[] = {
      {1, "GMT +00:30"},  {-60, "GMT -30:00"}, {60, "GMT +30:00"}, {6, "GMT +03:00"},
      {-7, "GMT -03:30"}, {0, "GMT 00:00"},    {-1, "GMT -00:30"}, {21, "GMT +10:30"},
      {-2, "GMT -01:00"},
  };
  for (const auto& [zone, label] : cases) EXPECT_EQ(ZoneLabel(zone), label) << zone;
}

TEST(Zones, StoredTimeShownInZone) {
  const TDateTime stored = EncodeDateTime(2024, 3, 4, 12, 0, 0);
  // From 12:00 at zone 6, zone 4 is two steps, one hour, earlier. Zone 60 is 54 steps, 27 hours,
  // later, which is 15:00 the next day. Zone -60 is 33 hours earlier, which is 03:00 the day
  // before.
  const std::pair<int, const char*> cases[] = {
      {4, "04.03.2024 11:00"},  {6, "04.03.2024 12:00"},  {7, "04.03.2024 12:30"},
      {0, "04.03.2024 09:00"},  {-1, "04.03.2024 08:30"}, {60, "05.03.2024 15:00"},
      {-60, "03.03.2024 03:00"},
  };
  for (const auto& [zone, shown] : cases) {
    SCOPED_TRACE(zone);
    EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn", ToZoneTime(stored, zone)), shown);
  }
  EXPECT_EQ(ToZoneTime(stored, kStoredZone), stored);
}

TEST(Zones, ShownTimeGoesBackToStored) {
  // 23:45 on the last day of the year makes most zone shifts cross a day boundary, and some cross
  // into the next year.
  const TDateTime stored = EncodeDateTime(2023, 12, 31, 23, 45, 0);
  for (int zone = -60; zone <= 60; ++zone) {
    const TDateTime shown = ToZoneTime(stored, zone);
    // Each half-hour step is 1/48 of a day, so zone 60 sits (60 - kStoredZone)/48 days after the
    // stored time.
    EXPECT_NEAR(shown - stored, (zone - kStoredZone) / 48.0, kMillisecond) << zone;
    EXPECT_NEAR(FromZoneTime(shown, zone), stored, kMillisecond) << zone;
  }
}

TEST(Weeks, StartIsTheMondayAtMidnight) {
  struct Case {
    TDateTime t;
    TDateTime monday;
  };
  const Case cases[] = {
      {EncodeDateTime(2024, 3, 4, 0, 0, 0), EncodeDate(2024, 3, 4)},     // Monday
      {EncodeDateTime(2024, 3, 4, 10, 30, 0), EncodeDate(2024, 3, 4)},   // Monday
      {EncodeDateTime(2024, 3, 6, 18, 0, 0), EncodeDate(2024, 3, 4)},    // Wednesday
      {EncodeDateTime(2024, 3, 10, 23, 59, 0), EncodeDate(2024, 3, 4)},  // Sunday
      {EncodeDateTime(2024, 3, 3, 12, 0, 0), EncodeDate(2024, 2, 26)},   // Sunday
      {EncodeDateTime(2023, 1, 1, 0, 0, 0), EncodeDate(2022, 12, 26)},   // Sunday
      // Around day 0, where TDateTime's fraction changes direction.
      {EncodeDateTime(1899, 12, 30, 12, 0, 0), EncodeDate(1899, 12, 25)},
      {EncodeDateTime(1899, 12, 29, 6, 0, 0), EncodeDate(1899, 12, 25)},
      // A hair before midnight counts as the next day, a Monday.
      {EncodeDate(2024, 3, 11) - kMillisecond / 4, EncodeDate(2024, 3, 11)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatDateTime("dd.mm.yyyy hh:nn:ss", c.t));
    EXPECT_EQ(WeekStart(c.t), c.monday);
  }
}

// SameWeekDate is true only when both values fall on the same calendar date. Monday and Tuesday of
// one week are still false, and each pair is checked in both orders.
TEST(Weeks, ARecordIsTheMondaysDate) {
  const TDateTime monday = EncodeDate(2026, 12, 21);
  const TDateTime old_monday = EncodeDate(1899, 12, 25);  // before day 0: the fraction runs the other way
  struct Case {
    TDateTime a, b;
    bool same;
  } cases[] = {
      {monday, monday, true},
      {monday, monday + 0.5, true},  // a time part names no other week
      {monday + 0.25, monday + 23.0 / 24, true},
      {monday, monday - kMillisecond, false},  // Sunday 23:59:59.999
      {monday, monday + 1, false},
      {monday, monday + 7, false},
      {old_monday, EncodeDateTime(1899, 12, 25, 18, 0, 0), true},
      {EncodeDateTime(1899, 12, 25, 6, 0, 0), EncodeDateTime(1899, 12, 26, 6, 0, 0), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(FormatDateTime("dd.mm.yyyy hh:nn:ss", c.a) + " / " + FormatDateTime("dd.mm.yyyy hh:nn:ss", c.b));
    EXPECT_EQ(SameWeekDate(c.a, c.b), c.same);
    EXPECT_EQ(SameWeekDate(c.b, c.a), c.same);
  }
}

TEST(Weeks, RangeText) {
  // The range runs from the Monday to the Sunday six days later and crosses month and year ends.
  EXPECT_EQ(WeekRangeText(EncodeDate(2024, 2, 26)), "26.02.2024 - 03.03.2024");
  EXPECT_EQ(WeekRangeText(EncodeDate(2024, 12, 30)), "30.12.2024 - 05.01.2025");
}

}  // namespace
}  // namespace zlt

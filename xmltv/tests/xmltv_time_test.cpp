// XMLTV time stamps: every precision, offsets and zone names, local time
// without a zone, and the stamps that are refused.
#include "xmltv/xmltv_time.h"

#include <gtest/gtest.h>

#include <ctime>

#include "engine/tests/test_util.h"

namespace zlt {
namespace {

// A stored (GMT+03:00) time.
TDateTime Stored(int y, int mo, int d, int h, int mi, int s = 0) { return EncodeDateTime(y, mo, d, h, mi, s, 0); }

// Each stamp is converted into the stored zone, GMT+03:00. For example, "202612210630 -0500" is
// 11:30 UTC, which is 14:30 stored, and "20261221063015 +0530" is 01:00:15 UTC, which is 04:00:15
// stored. Zone names work the same way: EST 12:00 is 17:00 UTC, which is 20:00 stored. Leading and
// trailing blanks are accepted.
TEST(XmltvTimeTest, StampsOfEveryPrecisionAndZoneForm) {
  struct Case {
    const char* stamp;
    TDateTime stored;
  };
  const Case cases[] = {
      {"20261221 +0300", Stored(2026, 12, 21, 0, 0)},
      {"2026122106 +0000", Stored(2026, 12, 21, 9, 0)},
      {"202612210630 -0500", Stored(2026, 12, 21, 14, 30)},
      {"20261221063015 +0530", Stored(2026, 12, 21, 4, 0, 15)},
      {"20261221063015+0300", Stored(2026, 12, 21, 6, 30, 15)},
      {"20261221120000 +03:00", Stored(2026, 12, 21, 12, 0)},
      {"20261221120000 -03", Stored(2026, 12, 21, 18, 0)},
      {"20261221000000 UTC", Stored(2026, 12, 21, 3, 0)},
      {"20261221000000 BST", Stored(2026, 12, 21, 2, 0)},
      {"20261221000000 cet", Stored(2026, 12, 21, 2, 0)},
      {"20261221120000 EST", Stored(2026, 12, 21, 20, 0)},
      {"20261221120000 MSK", Stored(2026, 12, 21, 12, 0)},
      // Across midnight and the year into the stored zone.
      {"20261231230000 +0000", Stored(2027, 1, 1, 2, 0)},
      {"  20260301 GMT  ", Stored(2026, 3, 1, 3, 0)},
  };
  for (const Case& c : cases) {
    std::string why;
    const std::optional<TDateTime> t = ParseXmltvTime(c.stamp, &why);
    ASSERT_TRUE(t.has_value()) << c.stamp << ": " << why;
    // The stored time that actually came out is printed in the failure message, next to the stamp.
    EXPECT_EQ(*t, c.stored) << c.stamp << " gives " << FormatDateTime("dd.mm.yyyy hh:nn:ss", *t);
  }
}

// A stamp without a zone is read in the process's local zone. Under CET, 12:00 in December is
// 11:00 UTC (14:00 stored), 12:00 in July is CEST, so 10:00 UTC (13:00 stored). A bare July date
// is local midnight, which is 01:00 stored.
TEST(XmltvTimeTest, AStampWithoutAZoneIsLocalTimeWithItsSummerRule) {
  {
    // Central European time by its POSIX rule: +01:00, +02:00 in summer.
    test::ScopedEnv tz("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    // tzset makes the C library take up the TZ value set just above.
    tzset();
    EXPECT_EQ(ParseXmltvTime("20261221120000"), Stored(2026, 12, 21, 14, 0));
    EXPECT_EQ(ParseXmltvTime("20260701120000"), Stored(2026, 7, 1, 13, 0));
    EXPECT_EQ(ParseXmltvTime("20260701"), Stored(2026, 7, 1, 1, 0));
  }
  // ScopedEnv has restored TZ by this point, and tzset again lets later tests see the old zone.
  tzset();
}

// A date must have 8, 10, 12 or 14 digits, so 7, 9 and 15 digits fail on their shape. Hour 25,
// minute 60 and 30 February are not real dates. Years 1899 and 0 are outside the range. In an
// offset, hour 25, five digits or minute 60 are not +hhmm.
TEST(XmltvTimeTest, RefusedStampsSayWhy) {
  struct Case {
    const char* stamp;
    const char* why;
  };
  const Case cases[] = {
      {"", "is not yyyymmdd"},
      {"2026122", "is not yyyymmdd"},
      {"202612211", "is not yyyymmdd"},
      {"202612210630151", "is not yyyymmdd"},
      {"2026-12-21", "is not yyyymmdd"},
      {"20261321", "no real date"},
      {"20260230", "no real date"},
      {"20261221250000 +0000", "no real date"},
      {"20261221126000 +0000", "no real date"},
      {"18991231 +0000", "year outside"},
      {"00000101 +0000", "year outside"},
      {"20261221 XYZ", "zone \"XYZ\" is unknown"},
      {"20261221 +2500", "is not +hhmm"},
      {"20261221 +03000", "is not +hhmm"},
      {"20261221 +0360", "is not +hhmm"},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(ParseXmltvTime(c.stamp, &why).has_value()) << c.stamp;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.stamp << ": " << why;
  }
}

// FormatXmltvTime writes the 14 digits of the stored time followed by " +0300", so parsing the
// stamp gives back the same time.
TEST(XmltvTimeTest, FormatWritesTheStoredZoneAndReadsBack) {
  const TDateTime times[] = {Stored(2026, 12, 21, 6, 30, 15), Stored(1999, 1, 1, 0, 0), Stored(2026, 12, 27, 23, 59, 59)};
  for (TDateTime t : times) {
    const std::string stamp = FormatXmltvTime(t);
    EXPECT_EQ(stamp.substr(14), " +0300");
    EXPECT_EQ(stamp.substr(0, 14), FormatDateTime("yyyymmddhhnnss", t));
    EXPECT_EQ(ParseXmltvTime(stamp), t) << stamp;
  }
  // Rounded to the second.
  EXPECT_EQ(FormatXmltvTime(Stored(2026, 12, 21, 6, 30, 15) + 0.6 / 86400), "20261221063016 +0300");
}

// Offsets are minutes east of UTC, and names compare without regard to case. "CES" is a prefix of
// "CEST" yet is unknown, so a name must match whole.
TEST(XmltvTimeTest, ZoneNamesIgnoreCaseAndUnknownNamesAreNone) {
  EXPECT_EQ(XmltvZoneOffset("CEST"), 120);
  EXPECT_EQ(XmltvZoneOffset("cest"), 120);
  EXPECT_EQ(XmltvZoneOffset("PST"), -480);
  EXPECT_FALSE(XmltvZoneOffset("IST").has_value());
  EXPECT_FALSE(XmltvZoneOffset("CES").has_value());
}

}  // namespace
}  // namespace zlt

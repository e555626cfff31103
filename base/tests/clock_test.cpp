/*
 * Tests that Now follows local wall time under several TZ settings, and the ways a test replaces
 * it: SetNowForTesting, ResetNowForTesting and nested ScopedFixedNow objects that bring back the
 * earlier source when they end. The fixture resets the source after every test so an override
 * cannot leak into the next one. ScopedTz sets TZ for one scope and restores or removes it
 * afterwards. The last test swaps sources while another thread reads.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <thread>

namespace zlt {
namespace {

class ClockTest : public ::testing::Test {
 protected:
  void TearDown() override { ResetNowForTesting(); }
};

// Sets TZ for the test's duration.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    // tzset makes the C library reread TZ; without it, local-time conversion could keep using the
    // previous zone.
    tzset();
  }
  ~ScopedTz() {
    if (old_)
      setenv("TZ", old_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

TEST_F(ClockTest, RealClockIsLocalWallTime) {
  struct Case {
    const char* tz;
    double offsetHours;
  };
  // POSIX zone strings count west-positive: "MSK-3" is UTC+3.
  const Case cases[] = {{"UTC0", 0}, {"MSK-3", 3}, {"EST5", -5}};
  for (const Case& c : cases) {
    ScopedTz tz(c.tz);
    // UTC now plus the offset in days, so MSK-3 adds 3/24 = 0.125; the tolerance allows two
    // seconds between the two clock reads.
    const TDateTime expected = FromUnixSeconds(std::time(nullptr)) + c.offsetHours / 24;
    EXPECT_NEAR(Now(), expected, 2.0 / 86400) << c.tz;
  }
}

TEST_F(ClockTest, OverrideAndReset) {
  const TDateTime fixed = EncodeDateTime(2026, 12, 14, 21, 45, 0);
  SetNowForTesting([fixed] { return fixed; });
  EXPECT_EQ(Now(), fixed);
  int calls = 0;
  SetNowForTesting([&calls] { return 100.0 + ++calls; });
  EXPECT_EQ(Now(), 101.0);
  EXPECT_EQ(Now(), 102.0);
  ResetNowForTesting();
  EXPECT_GT(Now(), EncodeDate(2024, 1, 1));
  SetNowForTesting(nullptr);  // an empty source means the real clock too
  EXPECT_GT(Now(), EncodeDate(2024, 1, 1));
}

TEST_F(ClockTest, ScopedFixedNowNestsAndRestores) {
  SetNowForTesting([] { return 5.0; });
  {
    ScopedFixedNow outer(10.0);
    EXPECT_EQ(Now(), 10.0);
    {
      ScopedFixedNow inner(20.0);
      EXPECT_EQ(Now(), 20.0);
      inner.Set(20.5);
      EXPECT_EQ(Now(), 20.5);
    }
    EXPECT_EQ(Now(), 10.0);
  }
  EXPECT_EQ(Now(), 5.0);
}

TEST_F(ClockTest, SourceCanBeSwappedWhileOtherThreadsRead) {
  ScopedFixedNow fixed(1.0);
  std::atomic<bool> stop{false};
  std::atomic<int> odd{0};
  std::thread reader([&] {
    while (!stop) {
      const TDateTime t = Now();
      // Whichever source is installed at the moment, a read must return one of the two installed
      // values.
      if (t != 1.0 && t != 2.0) ++odd;
    }
  });
  for (int i = 0; i < 2000; ++i) {
    SetNowForTesting([] { return 2.0; });
    fixed.Set(i % 2 ? 1.0 : 2.0);
    SetNowForTesting([] { return 1.0; });
  }
  stop = true;
  reader.join();
  EXPECT_EQ(odd, 0);
}

}  // namespace
}  // namespace zlt

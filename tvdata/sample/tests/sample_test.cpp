// Sample data: the GIF writer refuses what it cannot encode, and the sample
// week has the promised shape. That Qt's reader decodes the pictures is
// checked above the gui line (tools/sample/tests/sample_pictures_test.cpp).
#include "tvdata/sample/gif_writer.h"
#include "tvdata/sample/sample_schedule.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "base/cp1251.h"

namespace zlt::sample {
namespace {

TEST(GifWriter, RefusesBadInput) {
  const std::vector<Rgb> two(2);
  EXPECT_THROW(EncodeGif(0, 1, two, {}), std::invalid_argument);
  EXPECT_THROW(EncodeGif(2, 1, two, {0}), std::invalid_argument);
  EXPECT_THROW(EncodeGif(1, 1, two, {2}), std::invalid_argument);
  EXPECT_THROW(EncodeGif(1, 1, {}, {0}), std::invalid_argument);
}

TEST(SampleSchedule, AWeekIsBackToBackWithRealTexts) {
  const TDateTime monday = EncodeDate(2026, 12, 14);
  const auto week = MakeSampleWeek(1, monday, 27);
  ASSERT_EQ(week.size(), 189u);
  EXPECT_EQ(week.front().begin, monday + EncodeTime(6, 0, 0));
  EXPECT_EQ(week.back().end, monday + 7 + EncodeTime(6, 0, 0));
  int pictures = 0;
  for (size_t i = 0; i < week.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(week[i].begin, week[i].end);
    if (i + 1 < week.size()) {
      EXPECT_EQ(week[i].end, week[i + 1].begin);
    }
    EXPECT_LE(week[i].genre, 14);
    EXPECT_FALSE(week[i].desc.empty());
    if (!week[i].picture.empty()) ++pictures;
  }
  EXPECT_GT(pictures, 0);
  // Deterministic, and channels differ.
  EXPECT_EQ(MakeSampleWeek(1, monday, 27)[40].desc, week[40].desc);
  const SampleChannel a = MakeSampleChannel(0), b = MakeSampleChannel(1);
  EXPECT_NE(a.name, b.name);
  EXPECT_EQ(Cp1251ToUtf8(a.name), "Северный");
}

}  // namespace
}  // namespace zlt::sample

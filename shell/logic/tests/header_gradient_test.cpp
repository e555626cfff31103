// The channel header's gradient bands.
#include "shell/logic/header_gradient.h"

#include <gtest/gtest.h>

namespace zlt {
namespace {

TEST(HeaderGradient, BandsTileTheHeightWithoutGap) {
  const Rgb top{10, 200, 30}, bottom{250, 0, 30};
  // Heights 1 and 19 give fewer rows than bands, so most bands are empty, which the LE check below
  // allows.
  for (int height : {1, 19, 256, 300}) {
    SCOPED_TRACE(height);
    const auto bands = GradientBands(height, top, bottom);
    EXPECT_EQ(bands[0].top, 0);
    EXPECT_EQ(bands[kGradientBands - 1].bottom, height);
    int covered = 0;
    for (int i = 0; i < kGradientBands; ++i) {
      if (i > 0) {
        EXPECT_EQ(bands[size_t(i)].top, bands[size_t(i - 1)].bottom) << i;
      }
      EXPECT_LE(bands[size_t(i)].top, bands[size_t(i)].bottom) << i;
      covered += bands[size_t(i)].bottom - bands[size_t(i)].top;
    }
    // Since each band starts where the previous one ended, the sum equals the height only if none
    // is negative.
    EXPECT_EQ(covered, height);
    EXPECT_EQ(bands[0].colour, top);
    EXPECT_EQ(bands[kGradientBands - 1].colour, bottom);
  }
  // One pixel row: the band whose share rounds to it (i / 256 reaching 0.5).
  EXPECT_EQ(GradientBandAt(127, 1, top, bottom).bottom, 1);
  // Band 126 ends at 127 / 256, under 0.5, so it rounds to 0 and stays empty.
  EXPECT_EQ(GradientBandAt(126, 1, top, bottom).bottom, 0);
  // 31 * 300 / 256 = 36.3 and 32 * 300 / 256 = 37.5: rows 36 and 37.
  EXPECT_EQ(GradientBandAt(31, 300, top, bottom).top, 36);
  // 37.5 rounds up to 38 and the bottom is exclusive, so the band holds rows 36 and 37.
  EXPECT_EQ(GradientBandAt(31, 300, top, bottom).bottom, 38);
  // 128 * 240 / 255 = 120.47, 128 * -200 / 255 = -100.39.
  EXPECT_EQ(GradientBandAt(128, 300, top, bottom).colour, (Rgb{130, 100, 30}));
}

}  // namespace
}  // namespace zlt

// Sample data: the GIF writer's images decode with Qt's reader to the same
// pixels, and the sample week has the promised shape.
#include "tools/sample/gif_writer.h"
#include "tools/sample/sample_schedule.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

#include "base/cp1251.h"

namespace zlt::sample {
namespace {

// Passing "GIF" makes Qt use its GIF reader rather than guess the format; a null image means Qt
// rejected the bytes.
QImage Decode(const std::string& gif) {
  QImage img;
  img.loadFromData(QByteArray(gif.data(), qsizetype(gif.size())), "GIF");
  return img;
}

// Images of every size class: tiny, one colour, noise that fills the LZW
// table past 4096 entries (a clear code mid-stream), a 256-colour palette.
TEST(GifWriter, QtReadsBackEveryPixel) {
  struct Case {
    int w, h, colours;
    bool noise;
  };
  for (const Case& c : {Case{1, 1, 2, false}, Case{7, 3, 3, false}, Case{64, 40, 6, false},
                        Case{200, 150, 16, true}, Case{120, 90, 256, true}}) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " colours " << c.colours);
    std::vector<Rgb> palette;
    // Green is 255 - i, so all 256 possible entries differ and a wrong index shows as a wrong
    // colour; for example, i = 1 gives (37, 254, 11).
    for (int i = 0; i < c.colours; ++i) palette.push_back({uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * 11)});
    std::vector<uint8_t> px(size_t(c.w * c.h));
    uint32_t s = 1;
    for (size_t i = 0; i < px.size(); ++i) {
      // A fixed linear congruential sequence seeded with 1 keeps the noise cases reproducible.
      // Only bits 16 and up are used, because the low bits of such a generator repeat quickly.
      s = s * 1103515245u + 12345u;
      // Without noise, each run of five pixels shares one index: with 3 colours, pixels 0-4 get 0,
      // 5-9 get 1, 10-14 get 2 and pixel 15 gets 0 again.
      px[i] = uint8_t(c.noise ? (s >> 16) % uint32_t(c.colours) : (i / 5) % size_t(c.colours));
    }
    QImage img = Decode(EncodeGif(c.w, c.h, palette, px));
    ASSERT_FALSE(img.isNull());
    ASSERT_EQ(img.width(), c.w);
    ASSERT_EQ(img.height(), c.h);
    // Mismatches are counted rather than asserted pixel by pixel, so a broken image reports one
    // failure instead of thousands.
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        Rgb want = palette[px[size_t(y * c.w + x)]];
        QRgb got = img.pixel(x, y);
        if (qRed(got) != want.r || qGreen(got) != want.g || qBlue(got) != want.b) ++wrong;
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(GifWriter, RefusesBadInput) {
  const std::vector<Rgb> two(2);
  // The cases are a zero width, fewer pixel bytes than 2x1, an index past a two-colour palette,
  // and an empty palette.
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
  // TDateTime counts days as whole units, so + 7 is the next Monday; the week runs from 06:00 to
  // 06:00 with no gaps.
  EXPECT_EQ(week.back().end, monday + 7 + EncodeTime(6, 0, 0));
  int pictures = 0;
  for (size_t i = 0; i < week.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_LT(week[i].begin, week[i].end);
    if (i + 1 < week.size()) EXPECT_EQ(week[i].end, week[i + 1].begin);
    EXPECT_LE(week[i].genre, 14);
    EXPECT_FALSE(week[i].desc.empty());
    if (!week[i].picture.empty()) {
      ++pictures;
      EXPECT_FALSE(Decode(week[i].picture).isNull());
    }
  }
  EXPECT_GT(pictures, 0);
  // Deterministic, and channels differ.
  EXPECT_EQ(MakeSampleWeek(1, monday, 27)[40].desc, week[40].desc);
  const SampleChannel a = MakeSampleChannel(0), b = MakeSampleChannel(1);
  EXPECT_NE(a.name, b.name);
  // Names are held in Windows-1251 and must convert to exactly this UTF-8 text.
  EXPECT_EQ(Cp1251ToUtf8(a.name), "Северный");
  EXPECT_FALSE(Decode(a.logo).isNull());
}

}  // namespace
}  // namespace zlt::sample

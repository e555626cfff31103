// The sample pictures (tvdata/sample) decode with Qt's own GIF reader to
// the pixels written, as the guide will show them. Here, above the gui
// line, because it needs Qt.
#include "tvdata/sample/gif_writer.h"
#include "tvdata/sample/sample_schedule.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>

namespace zlt::sample {
namespace {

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
    for (int i = 0; i < c.colours; ++i) palette.push_back({uint8_t(i * 37), uint8_t(255 - i), uint8_t(i * 11)});
    std::vector<uint8_t> px(size_t(c.w * c.h));
    uint32_t s = 1;
    for (size_t i = 0; i < px.size(); ++i) {
      s = s * 1103515245u + 12345u;
      px[i] = uint8_t(c.noise ? (s >> 16) % uint32_t(c.colours) : (i / 5) % size_t(c.colours));
    }
    QImage img = Decode(EncodeGif(c.w, c.h, palette, px));
    ASSERT_FALSE(img.isNull());
    ASSERT_EQ(img.width(), c.w);
    ASSERT_EQ(img.height(), c.h);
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

TEST(SampleSchedule, QtReadsTheLogoAndEveryPicture) {
  int pictures = 0;
  for (const SampleProgramme& p : MakeSampleWeek(1, EncodeDate(2026, 12, 14), 27)) {
    if (p.picture.empty()) continue;
    ++pictures;
    EXPECT_FALSE(Decode(p.picture).isNull()) << pictures;
  }
  EXPECT_GT(pictures, 0);
  EXPECT_FALSE(Decode(MakeSampleChannel(0).logo).isNull());
}

}  // namespace
}  // namespace zlt::sample

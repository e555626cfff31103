#pragma once
// A skin file's pictures as the windows draw them: a BMP file image cut
// into icons or frames, with one colour of the picture made transparent.
// The guide draws a skin so and the skin editor previews it the same way.

#include <QImage>
#include <QPixmap>
#include <string>
#include <vector>

namespace zlt::qt_support {

// The BMP file image as an image; a null image when it cannot be read.
QImage ImageFromBmp(const std::string& bytes);
// `image` as a BMP file image, as a skin file stores it; empty for a null
// image.
std::string BmpFromImage(const QImage& image);
// `image` cut into `count` pieces of `width` x image height from the left
// (count 0: as many as fit), every pixel of colour `transparent` clear.
std::vector<QPixmap> CutStrip(const QImage& image, int width, int count, QRgb transparent);

}  // namespace zlt::qt_support
